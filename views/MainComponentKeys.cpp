// The keyboard: one handler that sees every key pressed inside the main component before
// the focused control does, and what each shortcut does.
#include "views/MainComponent.h"

#include "views/RecordArming.h"
#include "views/TransportActions.h"

#include <algorithm>

bool MainComponent::keyPressed (const juce::KeyPress& key)
{
    return keyPressed (key, this);
}

bool MainComponent::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // A text being typed keeps every key.
    if (dynamic_cast<juce::TextEditor*> (getCurrentlyFocusedComponent()) != nullptr)
        return false;

    const auto shortcut = findShortcut (key);
    if (shortcut.action == ShortcutAction::none)
        return false;

    // Held down, a toggling key would flip its state with every auto-repeat: only its
    // first press acts, the repeats are used up.
    if (togglesState (shortcut.action) && keyRepeats.isRepeat (key.getKeyCode()))
        return true;

    using A = ShortcutAction;
    switch (shortcut.action)
    {
        case A::playStop:         togglePlayStop(); break;
        case A::previousMarker:   locateAdjacentMarker (false); break;
        case A::previousBeat:     locateAdjacentBeat (false); break;
        // Used also when no marker lies ahead, so the key never reaches a focused control
        // (a combo box would step to its next item).
        case A::nextMarker:       locateAdjacentMarker (true); break;
        case A::nextBeat:         locateAdjacentBeat (true); break;
        case A::selectTrackAbove: selectAdjacentTrack (-1); break;
        case A::selectTrackBelow: selectAdjacentTrack (1); break;
        case A::showPanel:        showPanel (shortcut.panel); break;
        case A::toggleSolo:       toggleSoloSelected(); break;
        case A::toggleMute:       toggleMuteSelected(); break;
        case A::toggleMetronome:
            TransportActions::toggleMetronome (engine);
            repaint();
            break;
        case A::toggleLoopMarker:
            engine.toggleMarkerAtPlayhead();
            repaint();
            break;
        case A::armOverdub:       armSelectedTrack (toInt (RecordMode::overdub)); break;
        case A::armReplace:       armSelectedTrack (toInt (RecordMode::replace)); break;
        case A::armErase:         armSelectedTrack (toInt (RecordMode::erase)); break;
        case A::none:             return false;
    }
    return true;
}

bool MainComponent::keyStateChanged (bool isKeyDown)
{
    return keyStateChanged (isKeyDown, this);
}

bool MainComponent::keyStateChanged (bool isKeyDown, juce::Component*)
{
    if (! isKeyDown)
        keyRepeats.keysReleased();
    return false;
}

void MainComponent::focusGained (FocusChangeType)
{
    focusWantedBack = false;
}

// Releases made while the keyboard is elsewhere never reach this component.
void MainComponent::focusLost (FocusChangeType)
{
    if (! hasKeyboardFocus (true))
        keyRepeats.forgetAll();
}

void MainComponent::focusOfChildComponentChanged (FocusChangeType)
{
    if (! hasKeyboardFocus (true))
        keyRepeats.forgetAll();
    else if (focusWantedBack)
        grabKeyboardFocus();
}

//==============================================================================
void MainComponent::togglePlayStop()
{
    TransportActions::togglePlayStop (engine);
    repaint();
}

void MainComponent::armSelectedTrack (int recordMode)
{
    toggleRecordMode (engine, tapeView.getSelectedTrack(), static_cast<RecordMode> (recordMode));
    repaint();
}

void MainComponent::selectAdjacentTrack (int delta)
{
    tapeView.setSelectedTrack (tapeView.getSelectedTrack() + delta);
    repaint();
}

void MainComponent::locateAdjacentBeat (bool next)
{
    engine.locate (adjacentBeatPosition (engine.getPlayhead(), engine.getSampleRate(), engine.getBpm(), next));
    repaint();
}

void MainComponent::locateAdjacentMarker (bool next)
{
    double target = 0.0;
    if (! engine.findAdjacentMarker (next, engine.getPlayhead(), target))
    {
        if (next)
            return;
        target = 0.0;
    }
    engine.locate (std::max (target, 0.0));
    repaint();
}

void MainComponent::toggleSoloSelected()
{
    TransportActions::toggleSolo (engine, tapeView.getSelectedTrack());
    repaint();
}

void MainComponent::toggleMuteSelected()
{
    TransportActions::toggleMute (engine, tapeView.getSelectedTrack());
    repaint();
}

void MainComponent::showKeyboardHelp()
{
    juce::AlertWindow::showMessageBoxAsync (
        juce::MessageBoxIconType::InfoIcon, "Keyboard Shortcuts", getKeyboardHelpText(), {}, nullptr,
        juce::ModalCallbackFunction::create ([safeThis = juce::Component::SafePointer<MainComponent> (this)] (int)
        {
            if (safeThis != nullptr)
                safeThis->giveFocusBack();
        }));
}
