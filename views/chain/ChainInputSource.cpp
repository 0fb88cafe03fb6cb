#include "views/chain/ChainPanel.h"

// The PRE-TAPE input strip's source: the box shows the track's input, and the panel's own menu
// sets it. A box item and a menu item have the id code + 1, so that id 0 keeps its meaning
// of "nothing selected".

namespace
{
int itemIdFor (int32_t code) noexcept { return code + 1; }

// An option the box and the menu can show: a text to show and an id JUCE can take.
bool isOffered (const InputSourceOption& option) noexcept
{
    return option.label.isNotEmpty() && itemIdFor (option.code) != 0;
}

bool isDeviceInput (int32_t code) noexcept
{
    const auto kind = InputSource::kindOf (code);
    return kind == InputSource::stereoPair || kind == InputSource::monoChannel;
}
} // namespace

void ChainPanel::setInputSources (const juce::Array<InputSourceOption>& options)
{
    if (&options != &inputSourceOptions)
        inputSourceOptions = options;

    inputSourceBox.clear (juce::dontSendNotification);
    for (const auto& option : inputSourceOptions)
        if (isOffered (option))
            inputSourceBox.addItem (option.label, itemIdFor (option.code));

    inputSourceBox.setEnabled (! inputSourceOptions.isEmpty());
    refreshFromEngine();
}

bool ChainPanel::isOwnOutput (int32_t code) const noexcept
{
    return InputSource::kindOf (code) == InputSource::trackOutput && InputSource::indexOf (code) == trackIndex;
}

// The box shows the stored source. A source the box does not hold (the device changed) gives
// way only to a device input the box holds: falling back to another track's output or the
// master would have the track record playback once a device with inputs came back. With no
// such input the stored source stays, and the box shows nothing.
void ChainPanel::refreshInputStrip()
{
    inputGainKnob.setValue (engine.getInputGain (trackIndex), juce::dontSendNotification);

    if (inputSourceBox.getNumItems() == 0)
        return;

    inputSourceBox.setSelectedId (itemIdFor (engine.getInputSource (trackIndex)), juce::dontSendNotification);
    if (inputSourceBox.getSelectedId() != 0)
        return;

    for (const auto& option : inputSourceOptions)
    {
        if (isDeviceInput (option.code) && inputSourceBox.indexOfItemId (itemIdFor (option.code)) >= 0)
        {
            inputSourceBox.setSelectedId (itemIdFor (option.code), juce::dontSendNotification);
            engine.setInputSource (trackIndex, option.code);
            return;
        }
    }
}

juce::PopupMenu ChainPanel::buildInputSourceMenu (const juce::Array<InputSourceOption>& options, int track,
                                                         int32_t currentCode)
{
    const auto ownOutput = InputSource::trackOutput + track;

    juce::PopupMenu menu;
    for (const auto& option : options)
        if (isOffered (option))
            menu.addItem (itemIdFor (option.code), option.label, option.code != ownOutput, option.code == currentCode);
    return menu;
}

void ChainPanel::showInputSourceMenu()
{
    if (! isTrackChain() || inputSourceOptions.isEmpty())
        return;

    buildInputSourceMenu (inputSourceOptions, trackIndex, engine.getInputSource (trackIndex))
        .showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&inputSourceBox),
                        [panel = juce::Component::SafePointer<ChainPanel> (this)] (int result)
                        { inputSourceMenuFinished (panel, result); });
}

// The choice reaches the engine through the box's own change callback, at once.
void ChainPanel::inputSourceMenuFinished (juce::Component::SafePointer<ChainPanel> panel, int result)
{
    if (panel == nullptr || result <= 0)
        return;
    panel->inputSourceBox.setSelectedId (result, juce::sendNotificationSync);
}

// The box's change callback, however the box changed (the menu, or JUCE's own keyboard and
// wheel stepping): the track's own output is refused and the box goes back to the stored source.
void ChainPanel::inputSourceChosen()
{
    const auto itemId = inputSourceBox.getSelectedId();
    if (itemId <= 0 || ! isTrackChain())
        return;

    const auto code = itemId - 1;
    if (isOwnOutput (code))
    {
        inputSourceBox.setSelectedId (itemIdFor (engine.getInputSource (trackIndex)), juce::dontSendNotification);
        return;
    }
    engine.setInputSource (trackIndex, code);
}

//==============================================================================
ChainPanel::InputSourceComboBox::InputSourceComboBox (ChainPanel& panel) : juce::ComboBox (juce::String()), owner (panel) {}

// JUCE's own mouseDown would count a list as open from then on and ignore every later click.
// A click on a disabled box does nothing.
void ChainPanel::InputSourceComboBox::mouseDown (const juce::MouseEvent&)
{
    if (isEnabled())
        owner.showInputSourceMenu();
}

// Return opens the menu directly: JUCE's route would first mark its own list as open and then
// wait for a list that never comes, ignoring every later Return.
bool ChainPanel::InputSourceComboBox::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::returnKey)
    {
        showPopup();
        return true;
    }
    return juce::ComboBox::keyPressed (key);
}

// Every other road JUCE has into its list (accessibility's press and show-menu) ends here.
void ChainPanel::InputSourceComboBox::showPopup()
{
    if (isEnabled())
        owner.showInputSourceMenu();
}
