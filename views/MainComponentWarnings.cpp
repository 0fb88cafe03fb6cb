// What the main component warns about: a close that would lose the take no export kept,
// an audio device that is missing or went away, and a device at another rate than the tape.
#include "views/MainComponent.h"

#include "engine/SampleRateText.h"

const juce::String MainComponent::quitQuestionTitle = "Quit Without Exporting?";
const juce::String MainComponent::quitQuestionMessage
    = "The recording on the tape is not saved: the tape lives only while the program runs, "
      "and quitting now loses it.\n\n"
      "To keep it, choose Cancel and export the mix with Export in the MIXER tab.";

namespace
{
const juce::String noDeviceTitle = "No Audio Device";
const juce::String noDeviceMessage
    = "No audio device could be opened, so nothing can be recorded or played.\n\n"
      "Connect an audio interface or start the JACK server, then choose the device in the "
      "settings (the gear button beside the tabs).";

const juce::String deviceStoppedTitle = "Audio Device Stopped";

juce::String deviceStoppedMessage (const juce::String& deviceName)
{
    return "The audio device \"" + deviceName + "\" stopped, so nothing is recorded or played now. "
         + "The tape is kept.\n\n"
         + "Once the device is back (a JACK server running again), choose it again in the settings "
         + "(the gear button beside the tabs).";
}

const juce::String rateChangedTitle = "Sample Rate Changed";

juce::String rateChangedMessage (double tapeRate, double deviceRate)
{
    return "The tape was recorded at " + formatSampleRate (tapeRate) + ", and the audio device now runs at "
         + formatSampleRate (deviceRate) + ": playback is off speed until the device runs at "
         + formatSampleRate (tapeRate) + " again (choose it in the settings, the gear button beside the tabs). "
         + "Exports still sound as recorded.\n\n"
         + "Until then no track can be armed to record onto this tape; erasing still works, and a tape erased "
         + "to silence takes the device's rate.";
}
} // namespace

void MainComponent::requestClose (std::function<void()> close)
{
    if (askingToClose)
        return;

    if (shuttingDown || ! engine.hasUnexportedRecording())
    {
        close();
        return;
    }

    askingToClose = true;
    // Return answers Cancel: a Return pressed out of habit must not lose the take.
    alerts.ask (quitQuestionTitle, quitQuestionMessage, "Quit", Alerts::ReturnKey::cancels,
                [safeThis = juce::Component::SafePointer<MainComponent> (this), close = std::move (close)] (bool quit)
    {
        if (safeThis == nullptr)
            return;

        safeThis->askingToClose = false;
        if (quit)
            close();
        else
            safeThis->giveFocusBack();
    });
}

void MainComponent::showNoAudioDevice()
{
    alerts.show (juce::MessageBoxIconType::WarningIcon, noDeviceTitle, noDeviceMessage);
}

void MainComponent::watchAudioDevice()
{
    // A stop the program asks for (a device chosen in the settings, the shut-down) runs on
    // this thread and ends with a running device or none: only a device that is still
    // there but no longer runs the engine stopped by itself.
    auto* device = deviceController.getDeviceManager().getCurrentAudioDevice();
    if (shuttingDown || device == nullptr || engine.isDeviceRunning())
    {
        deviceLost = false;
        if (! shuttingDown)
            watchTapeRate();
        return;
    }

    // Nothing moves the tape now: the transport must not look as if it ran.
    if (! engine.isIdle())
        engine.stopTransport();

    if (! deviceLost)
    {
        deviceLost = true;
        alerts.show (juce::MessageBoxIconType::WarningIcon, deviceStoppedTitle, deviceStoppedMessage (device->getName()));
    }
}

void MainComponent::watchTapeRate()
{
    // Told once when the device comes to run at another rate than the tape, and again at
    // each arming refused for it.
    const auto refusals = engine.getRefusedArmings();
    const auto refused = refusals != refusedArmingsSeen;
    refusedArmingsSeen = refusals;
    const auto differs = engine.isDeviceRunning() && engine.isTapeAtAnotherRate();
    if (refused || (differs && ! rateChangeTold))
        alerts.show (juce::MessageBoxIconType::WarningIcon, rateChangedTitle,
                     rateChangedMessage (engine.getTapeSampleRate(), engine.getSampleRate()));
    rateChangeTold = differs;
}
