#include "engine/AudioDeviceController.h"

#include "engine/AppSettings.h"

#include <utility>

AudioDeviceController::AudioDeviceController()
{
    deviceManager.addChangeListener (this);
}

AudioDeviceController::~AudioDeviceController()
{
    deviceManager.removeChangeListener (this);
    shutdown();
    onChange = nullptr;
}

void AudioDeviceController::initialise (juce::AudioIODeviceCallback* engine,
                                        std::function<void()> onChangeCallback)
{
    if (engineCallback != nullptr)
        deviceManager.removeAudioCallback (engineCallback);

    engineCallback = engine;
    onChange = std::move (onChangeCallback);

    // Attached before the device opens, so that the engine hears every start and stop of
    // it: a device that stops during the start (a JACK server shut down) must not leave the
    // engine believing it runs. Attached even without a device, so that a device chosen
    // later in the settings starts the engine.
    if (engineCallback != nullptr)
        deviceManager.addAudioCallback (engineCallback);

    const auto savedState = AppSettings::getInstance().loadAudioDeviceState();

    auto error = deviceManager.initialise (numInputChannelsWanted, numOutputChannelsWanted,
                                           savedState.get(), true, {}, nullptr);

    if (error.isNotEmpty() && savedState != nullptr)
        error = deviceManager.initialise (numInputChannelsWanted, numOutputChannelsWanted,
                                          nullptr, true, {}, nullptr);

    if (error.isNotEmpty())
        return;

    dropSharedLowRateInput();
    saveDeviceState();

    if (onChange)
        onChange();
}

void AudioDeviceController::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &deviceManager)
        return;

    saveDeviceState();

    if (onChange)
        onChange();
}

void AudioDeviceController::saveDeviceState()
{
    // Null until a set-up has been chosen explicitly: then empty text is stored.
    const auto state = deviceManager.createStateXml();
    AppSettings::getInstance().saveAudioDeviceState (state.get());
}

void AudioDeviceController::dropSharedLowRateInput()
{
    const auto previous = deviceManager.getAudioDeviceSetup();
    auto* device = deviceManager.getCurrentAudioDevice();

    const bool applies = previous.inputDeviceName.isNotEmpty()
                      && previous.outputDeviceName.isNotEmpty()
                      && previous.inputDeviceName == previous.outputDeviceName
                      && device != nullptr
                      && device->getCurrentSampleRate() <= sharedInputRateLimit;

    if (! applies)
        return;

    auto outputOnly = previous;
    outputOnly.inputDeviceName = {};

    // A failed reopen leaves no device open: go back to the set-up that worked.
    if (deviceManager.setAudioDeviceSetup (outputOnly, true).isNotEmpty())
        deviceManager.setAudioDeviceSetup (previous, false);
}

void AudioDeviceController::shutdown()
{
    if (engineCallback != nullptr)
        deviceManager.removeAudioCallback (engineCallback);

    engineCallback = nullptr;
    onChange = nullptr;
    deviceManager.closeAudioDevice();
}

juce::StringArray AudioDeviceController::getInputChannelNames() const
{
    if (auto* device = deviceManager.getCurrentAudioDevice())
        return device->getInputChannelNames();

    return {};
}
