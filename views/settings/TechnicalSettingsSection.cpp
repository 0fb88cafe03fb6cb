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

    refreshDeviceLists();
}

TechnicalSettingsSection::~TechnicalSettingsSection()
{
    deviceManager.removeChangeListener (this);
}

void TechnicalSettingsSection::refreshDeviceLists()
{
    const juce::ScopedValueSetter<bool> refilling (updating, true);

    const auto inputs = DeviceLists::entriesOf (deviceManager, true);
    const auto outputs = DeviceLists::entriesOf (deviceManager, false);
    const auto setup = deviceManager.getAudioDeviceSetup();

    for (auto* box : allBoxes())
        box->clear (juce::dontSendNotification);
    listedSampleRates.clear();
    listedBufferSizes.clear();

    inputBox.addItem ("None", DeviceLists::noInputItemId);
    addEntries (inputBox, inputs);
    addEntries (outputBox, outputs);

    if (setup.inputDeviceName.isEmpty())
        inputBox.setSelectedId (DeviceLists::noInputItemId, juce::dontSendNotification);
    else
        showDeviceName (inputBox, setup.inputDeviceName);
    showDeviceName (outputBox, setup.outputDeviceName);

    if (auto* device = deviceManager.getCurrentAudioDevice())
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

void TechnicalSettingsSection::applyDeviceSelection()
{
    const auto before = deviceManager.getAudioDeviceSetup();
    auto setup = before;
    setup.inputDeviceName = inputBox.getSelectedId() == DeviceLists::noInputItemId ? juce::String() : inputBox.getText();
    setup.outputDeviceName = outputBox.getText();
    // Nothing chosen (no device open, or a value the device does not list): the set-up's
    // own value, which is what the device runs at.
    if (const auto rate = chosenSampleRate(); rate > 0.0)
        setup.sampleRate = rate;
    if (const auto bufferSize = chosenBufferSize(); bufferSize > 0)
        setup.bufferSize = bufferSize;

    const auto error = deviceManager.setAudioDeviceSetup (setup, true);
    if (error.isEmpty())
        return;

    // The manager has closed the device that worked before it found the new one wanting.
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
