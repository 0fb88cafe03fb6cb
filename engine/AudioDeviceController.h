#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

// Owns the program's one audio device manager: opens the device from the set-up saved
// in the settings, attaches the engine as the device's callback and stores the set-up
// again after every change of the manager. Message thread only.
class AudioDeviceController final : public juce::ChangeListener
{
public:
    static constexpr int numInputChannelsWanted = 16;
    static constexpr int numOutputChannelsWanted = 2;

    // At or below this rate a device used for both input and output is opened output-only.
    static constexpr double sharedInputRateLimit = 24000.0;

    AudioDeviceController();
    ~AudioDeviceController() override;

    // Opens the device and starts the engine; onChangeCallback runs after every device change.
    void initialise (juce::AudioIODeviceCallback* engine, std::function<void()> onChangeCallback);

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void saveDeviceState();
    void dropSharedLowRateInput();

    // Detaches the engine and closes the device; safe to call more than once.
    void shutdown();

    juce::AudioDeviceManager& getDeviceManager() noexcept { return deviceManager; }

    // The open device's input channel names, empty without a device.
    juce::StringArray getInputChannelNames() const;

private:
    juce::AudioDeviceManager deviceManager;
    juce::AudioIODeviceCallback* engineCallback = nullptr;
    std::function<void()> onChange;

    JUCE_DECLARE_NON_COPYABLE (AudioDeviceController)
};
