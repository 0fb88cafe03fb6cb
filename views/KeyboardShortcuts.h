#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// What a key press asks of the main component. Space and the arrows are matched on the
// key code, letters and digits on the lower-cased character, so Caps Lock changes nothing.
enum class ShortcutAction
{
    none, // not a shortcut: the key goes on to the focused control
    playStop,
    previousMarker,
    previousBeat,
    nextMarker,
    nextBeat,
    selectTrackAbove,
    selectTrackBelow,
    showPanel,
    toggleSolo,
    toggleMute,
    toggleMetronome,
    toggleLoopMarker,
    armOverdub,
    armReplace,
    armErase
};

struct Shortcut
{
    ShortcutAction action = ShortcutAction::none;
    int panel = -1; // showPanel: 0..4

    bool operator== (const Shortcut&) const = default;
};

Shortcut findShortcut (const juce::KeyPress& key);

// Holding one of these keys would flip its state back and forth with every repeat:
// Space, S, M, T, L, R, Shift+R and E.
bool togglesState (ShortcutAction action) noexcept;

// Where stepping one beat from a position lands: the first whole sample of the next or
// previous beat. Previous from the first sample of a beat goes to the beat before, from
// inside a beat to that beat's start; never below 0. Rates below 1 count as 1 and tempos
// below 30 BPM as 30.
double adjacentBeatPosition (double playhead, double sampleRate, double bpm, bool next) noexcept;

// The 16 lines the help button shows under "Keyboard Shortcuts".
juce::String getKeyboardHelpText();

// Tells a key's first press from the presses auto-repeat adds while it is held: JUCE
// reports both alike, with no release in between. A key counts as released once a key
// went up and it is no longer down. Exact where the window system sends releases only
// for keys that really went up (useDetectableAutoRepeat); elsewhere a repeat handled late
// can read as a release.
class KeyRepeatFilter
{
public:
    using KeyIsDown = std::function<bool (int keyCode)>;

    explicit KeyRepeatFilter (KeyIsDown keyIsDown = &juce::KeyPress::isKeyCurrentlyDown);

    // True when this key was pressed before and has not been released since; otherwise
    // it is remembered as held. Letters are one key whatever the Shift key does.
    bool isRepeat (int keyCode);

    // Some key went up: forgets the held keys that are up now.
    void keysReleased();

    // The keyboard went to another window, whose releases are not seen here.
    void forgetAll() { heldKeys.clear(); }

private:
    KeyIsDown keyIsDown;
    juce::Array<int> heldKeys;
};
