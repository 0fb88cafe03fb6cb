/*
 * Turns key presses into the main component's shortcut actions, tells which actions flip state,
 * finds beat steps from the playhead and filters out auto-repeated presses. findShortcut first
 * matches Space and the arrows on the key code, then digits and letters on the lower-cased
 * character. KeyRepeatFilter keeps a list of held keys: isRepeat adds to it, and keysReleased
 * prunes it by asking the keyIsDown function about each entry.
 */
#include "views/KeyboardShortcuts.h"

#include "engine/EngineTypes.h"

#include <algorithm>
#include <cmath>

Shortcut findShortcut (const juce::KeyPress& key)
{
    using A = ShortcutAction;
    const auto code = key.getKeyCode();
    const auto modifiers = key.getModifiers();
    const auto shift = modifiers.isShiftDown();

    // Space and the arrows ignore modifiers, except that Shift makes Left and Right step by marker
    // instead of by beat.
    if (code == juce::KeyPress::spaceKey) return { A::playStop };
    if (code == juce::KeyPress::leftKey)  return { shift ? A::previousMarker : A::previousBeat };
    if (code == juce::KeyPress::rightKey) return { shift ? A::nextMarker : A::nextBeat };
    if (code == juce::KeyPress::upKey)    return { A::selectTrackAbove };
    if (code == juce::KeyPress::downKey)  return { A::selectTrackBelow };

    // With Ctrl held the window system types a control character; the key code still
    // names the letter.
    const auto typed = key.getTextCharacter();
    // A control character below space, as Ctrl+S types, falls back to the key code, which is then
    // lower-cased, so Ctrl+S still reads as 's'.
    const auto character = juce::CharacterFunctions::toLowerCase (typed >= ' ' ? typed : (juce::juce_wchar) code);
    if (character >= '1' && character <= '5')
    {
        const auto modified = shift || modifiers.isCtrlDown() || modifiers.isAltDown();
        // Digit 3 gives panel 2. Holding Shift, Ctrl or Alt makes a digit no shortcut at all.
        return modified ? Shortcut {} : Shortcut { A::showPanel, (int) (character - '1') };
    }

    switch (character)
    {
        // S and M act with or without Shift, Shift turns R into replace, and T, L and E are no
        // shortcut while Shift is held.
        case 's': return { A::toggleSolo };
        case 'm': return { A::toggleMute };
        case 'r': return { shift ? A::armReplace : A::armOverdub };
        case 't': return shift ? Shortcut {} : Shortcut { A::toggleMetronome };
        case 'l': return shift ? Shortcut {} : Shortcut { A::toggleLoopMarker };
        case 'e': return shift ? Shortcut {} : Shortcut { A::armErase };
        default:  return {};
    }
}

bool togglesState (ShortcutAction action) noexcept
{
    using A = ShortcutAction;
    switch (action)
    {
        case A::playStop:
        case A::toggleSolo:
        case A::toggleMute:
        case A::toggleMetronome:
        case A::toggleLoopMarker:
        case A::armOverdub:
        case A::armReplace:
        case A::armErase:
            return true;
        default:
            return false;
    }
}

double adjacentBeatPosition (double playhead, double sampleRate, double bpm, bool next) noexcept
{
    // On whole samples, as the engine takes a locate: the target is the first sample of a
    // beat, and from there the beat found is that beat, never the one before.
    const auto position = (int64_t) (playhead > 0.0 ? playhead : 0.0);
    const auto beat = beatOfSample (position, sampleRate, bpm);
    if (next)
        return (double) firstSampleOfBeat (beat + 1, sampleRate, bpm);

    const auto beatStart = firstSampleOfBeat (beat, sampleRate, bpm);
    // A position equal to beatStart already sits on a beat's first sample, so the step goes back
    // to the start of the beat before.
    return (double) (position > beatStart ? beatStart : firstSampleOfBeat (beat - 1, sampleRate, bpm));
}

juce::String getKeyboardHelpText()
{
    return juce::StringArray { "Space: Play / Stop",
                               "1: Open PRE-TAPE",
                               "2: Open MIXER",
                               "3: Open SEND 1",
                               "4: Open SEND 2",
                               "5: Open SEND 3",
                               "Left / Right: Previous / Next beat",
                               "Shift + Left / Right: Previous / Next loop marker",
                               "T: Toggle metronome",
                               "L: Add / Remove loop marker",
                               "Up / Down: Select track above / below",
                               "S: Solo selected track",
                               "M: Mute selected track",
                               "R: Arm selected track for overdub",
                               "Shift + R: Arm selected track for replace",
                               "E: Arm selected track for erase" }
        .joinIntoString ("\n");
}

KeyRepeatFilter::KeyRepeatFilter (KeyIsDown isDown) : keyIsDown (std::move (isDown)) {}

bool KeyRepeatFilter::isRepeat (int keyCode)
{
    // Letters are kept lower-cased, so 'A' and 'a' count as one key even if Shift changes during a
    // hold; other codes are kept as they are.
    const auto key = juce::CharacterFunctions::isLetter ((juce::juce_wchar) keyCode)
                         ? (int) juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) keyCode)
                         : keyCode;
    if (heldKeys.contains (key))
        return true;
    heldKeys.add (key);
    return false;
}

void KeyRepeatFilter::keysReleased()
{
    // Only keys the keyIsDown function still reports as down are kept, so releasing one key does
    // not free others that are still held.
    heldKeys.removeIf ([this] (int key) { return ! keyIsDown (key); });
}
