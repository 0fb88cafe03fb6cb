#include "views/settings/TechnicalSettingsSection.h"

#include "engine/SampleRateText.h"
#include "views/settings/DeviceLists.h"
#include "views/settings/SettingsSection.h"

namespace
{
void addEntries (juce::ComboBox& box, const std::vector<DeviceEntry>& entries)
{
    for (const auto& entry : entries)
        box.addItem (entry.name, entry.itemId);
    for (const auto& entry : entries)
        if (! entry.enabled)
            box.setItemEnabled (entry.itemId, false);
}

// Selects the first entry of that name that can be chosen; a name no entry has is shown
// as the box's text with nothing selected.
void showDeviceName (juce::ComboBox& box, const juce::String& name)
{
    for (int index = 0; index < box.getNumItems(); ++index)
        if (box.getItemText (index) == name && box.isItemEnabled (box.getItemId (index)))
        {
            box.setSelectedId (box.getItemId (index), juce::dontSendNotification);
            return;
        }
    box.setText (name, juce::dontSendNotification);
}

// Selects the item whose value the device runs at; an unlisted value shows as text.
template <typename Value>
void showCurrentValue (juce::ComboBox& box, const juce::Array<Value>& listed, Value current, const juce::String& text)
{
    if (const auto index = listed.indexOf (current); index >= 0)
        box.setSelectedId (index + 1, juce::dontSendNotification);
    else
        box.setText (text, juce::dontSendNotification);
}
} // namespace

TechnicalSettingsSection::TechnicalSettingsSection (juce::AudioDeviceManager& manager) : deviceManager (manager)
{
    deviceManager.addChangeListener (this);

    for (auto* box : allBoxes())
    {
        addAndMakeVisible (*box); // coloured by the look-and-feel
        box->onChange = [this]
        {
            if (! updating)
                applyDeviceSelection();
        };
    }

    DeviceLists::scanAgain (deviceManager);
    refreshDeviceLists();
}

TechnicalSettingsSection::~TechnicalSettingsSection()
{
    deviceManager.removeChangeListener (this);
}

void TechnicalSettingsSection::refreshDeviceLists()
{
    const juce::ScopedValueSetter<bool> refilling (updating, true);

    listedInputs = DeviceLists::entriesOf (deviceManager, true);
    listedOutputs = DeviceLists::entriesOf (deviceManager, false);
    const auto setup = deviceManager.getAudioDeviceSetup();
    const auto running = DeviceLists::isDeviceRunning (deviceManager);

    for (auto* box : allBoxes())
        box->clear (juce::dontSendNotification);
    listedSampleRates.clear();
    listedBufferSizes.clear();

    // A device that does not run is shown by its name with no item chosen: a box reports
    // only a change, and choosing the device must open it again.
    if (! running)
    {
        inputBox.setText (setup.inputDeviceName, juce::dontSendNotification);
        outputBox.setText (setup.outputDeviceName, juce::dontSendNotification);
    }

    inputBox.addItem ("None", DeviceLists::noInputItemId);
    addEntries (inputBox, listedInputs);
    addEntries (outputBox, listedOutputs);

    if (setup.inputDeviceName.isEmpty())
        inputBox.setSelectedId (DeviceLists::noInputItemId, juce::dontSendNotification);
    else if (running)
        showDeviceName (inputBox, setup.inputDeviceName);
    if (running)
        showDeviceName (outputBox, setup.outputDeviceName);

    // A closed device has no rates or buffer sizes of its own (it would show "0 Hz").
    if (auto* device = deviceManager.getCurrentAudioDevice(); device != nullptr && running)
    {
        listedSampleRates = device->getAvailableSampleRates();
        listedBufferSizes = device->getAvailableBufferSizes();
        for (int index = 0; index < listedSampleRates.size(); ++index)
            sampleRateBox.addItem (formatSampleRate (listedSampleRates[index]), index + 1);
        for (int index = 0; index < listedBufferSizes.size(); ++index)
            bufferSizeBox.addItem (DeviceLists::formatBufferSize (listedBufferSizes[index]), index + 1);

        const auto rate = device->getCurrentSampleRate();
        const auto bufferSize = device->getCurrentBufferSizeSamples();
        showCurrentValue (sampleRateBox, listedSampleRates, rate, formatSampleRate (rate));
        showCurrentValue (bufferSizeBox, listedBufferSizes, bufferSize, DeviceLists::formatBufferSize (bufferSize));
    }
}

double TechnicalSettingsSection::chosenSampleRate() const
{
    const auto index = sampleRateBox.getSelectedId() - 1;
    return juce::isPositiveAndBelow (index, listedSampleRates.size()) ? listedSampleRates[index] : 0.0;
}

int TechnicalSettingsSection::chosenBufferSize() const
{
    const auto index = bufferSizeBox.getSelectedId() - 1;
    return juce::isPositiveAndBelow (index, listedBufferSizes.size()) ? listedBufferSizes[index] : 0;
}

juce::String TechnicalSettingsSection::chosenDeviceType() const
{
    for (const auto& [box, entries] : { std::pair { &outputBox, &listedOutputs }, std::pair { &inputBox, &listedInputs } })
        for (const auto& entry : *entries)
            if (entry.itemId == box->getSelectedId())
                return entry.typeName;
    return {};
}

void TechnicalSettingsSection::applyDeviceSelection()
{
    const auto before = deviceManager.getAudioDeviceSetup();
    const auto wasRunning = DeviceLists::isDeviceRunning (deviceManager);
    bool typeChanged = false;
    if (! wasRunning)
    {
        // A device that stopped by itself (its JACK server went away) is still the
        // manager's, closed, and a set-up equal to its own changes nothing: closed, the
        // choice opens it anew.
        deviceManager.closeAudioDevice();
        // Nothing runs, so no type is in use: the one that lists the chosen device becomes
        // it (and opens its own default devices).
        if (const auto type = chosenDeviceType(); type.isNotEmpty() && type != deviceManager.getCurrentAudioDeviceType())
        {
            deviceManager.setCurrentAudioDeviceType (type, true);
            typeChanged = true;
        }
    }

    auto setup = deviceManager.getAudioDeviceSetup();
    // After a change of type, a name shown from the type before that this one does not
    // list would only be refused: the new type's default stands in its place.
    const auto* type = deviceManager.getCurrentDeviceTypeObject();
    const auto takes = [&] (const juce::String& name, bool isInput)
    {
        return ! typeChanged || name.isEmpty() || (type != nullptr && type->getDeviceNames (isInput).contains (name));
    };
    const auto input = inputBox.getSelectedId() == DeviceLists::noInputItemId ? juce::String() : inputBox.getText();
    if (takes (input, true))
        setup.inputDeviceName = input;
    if (takes (outputBox.getText(), false))
        setup.outputDeviceName = outputBox.getText();
    // Nothing chosen (no device open, or a value the device does not list): the set-up's
    // own value, which is what the device runs at.
    if (const auto rate = chosenSampleRate(); rate > 0.0)
        setup.sampleRate = rate;
    if (const auto bufferSize = chosenBufferSize(); bufferSize > 0)
        setup.bufferSize = bufferSize;

    const auto error = deviceManager.setAudioDeviceSetup (setup, true);
    if (error.isEmpty())
    {
        // The manager tells only of a set-up that changed; one reopened as it was is news too.
        if (! wasRunning)
            deviceManager.sendChangeMessage();
        return;
    }

    // The manager has closed the device that worked before it found the new one wanting.
    if (wasRunning)
        deviceManager.setAudioDeviceSetup (before, true);
    refreshDeviceLists();
    alerts.show (juce::MessageBoxIconType::WarningIcon, "Audio Device Unsupported", error);
}

void TechnicalSettingsSection::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &deviceManager)
        refreshDeviceLists();
}

void TechnicalSettingsSection::resized()
{
    const auto grid = SettingsSection::layoutBoxGrid (getWidth());
    const auto boxes = allBoxes();
    for (size_t index = 0; index < boxes.size(); ++index)
        boxes[index]->setBounds (grid.boxes[index]);
}

void TechnicalSettingsSection::paint (juce::Graphics& g)
{
    SettingsSection::paintFrame (g, getWidth(), getHeight(), "Technical");
    SettingsSection::paintBoxLabels (g, getWidth(), { "Input Device", "Output Device", "Sample Rate", "Buffer Size" });
}
