#pragma once

#include "views/Alerts.h"
#include "views/settings/DeviceLists.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

// The settings dialog's audio device: input and output device, sample rate and buffer
// size. Every choice goes to the device manager at once; the device controller stores
// what the manager then holds. Listens to the manager, not to the settings store.
// Message thread.
class TechnicalSettingsSection final : public juce::Component, public juce::ChangeListener
{
public:
    explicit TechnicalSettingsSection (juce::AudioDeviceManager& manager);
    ~TechnicalSettingsSection() override;

    // Refills and reselects the four boxes from the manager, applying nothing.
    void refreshDeviceLists();
    // Applies the four shown values. A refused set-up puts back the one from before, so
    // that the program keeps its audio, and shows the manager's reason. With no device
    // running, the shown device is opened anew, of the type that lists it.
    void applyDeviceSelection();

    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    juce::ComboBox& getInputBox() noexcept { return inputBox; }
    juce::ComboBox& getOutputBox() noexcept { return outputBox; }
    juce::ComboBox& getSampleRateBox() noexcept { return sampleRateBox; }
    juce::ComboBox& getBufferSizeBox() noexcept { return bufferSizeBox; }

    // How the refusal of a set-up is shown; tests record it instead.
    Alerts alerts;

private:
    std::array<juce::ComboBox*, 4> allBoxes() noexcept { return { &inputBox, &outputBox, &sampleRateBox, &bufferSizeBox }; }
    double chosenSampleRate() const;
    int chosenBufferSize() const;
    juce::String chosenDeviceType() const; // of the chosen output, else input; empty for none

    juce::AudioDeviceManager& deviceManager; // not owned
    juce::ComboBox inputBox, outputBox, sampleRateBox, bufferSizeBox;
    bool updating = false; // refilling: a selection made now is not a choice

    // The open device's own numbers behind the rate and buffer items, from the last refresh:
    // the shown texts are rounded ("22.1 kHz" for 22050 Hz) and never read back.
    juce::Array<double> listedSampleRates;
    juce::Array<int> listedBufferSizes;
    std::vector<DeviceEntry> listedInputs, listedOutputs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TechnicalSettingsSection)
};
