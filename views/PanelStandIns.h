#pragma once

#include "engine/EngineTypes.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

class TapeEngine;

// Empty black panels that hold the place of the mixer, the chain editor and the settings
// dialog until each is built: the main component lays them out and switches them as it
// will the real ones, and each takes the same constructor arguments as the panel it
// stands for, so putting the real one in changes one type name.
class EmptyPanel : public juce::Component
{
public:
    explicit EmptyPanel (TapeEngine&);

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE (EmptyPanel)
};

// Stands for a chain panel: keeps which chain it shows and the input sources it was
// given, as the main component sets them.
class ChainPanelStandIn final : public EmptyPanel
{
public:
    explicit ChainPanelStandIn (TapeEngine&);

    void setTrackIndex (int track); // clamped to 0..3; the panel shows a track chain
    void setSendIndex (int send);   // clamped to 0..2; the panel shows a send chain
    int getTrackIndex() const noexcept { return trackIndex; }
    int getSendIndex() const noexcept { return sendIndex; }
    bool isTrackChain() const noexcept { return showsTrack; }

    void setInputSources (const juce::Array<InputSourceOption>& options) { inputSources = options; }
    const juce::Array<InputSourceOption>& getInputSources() const noexcept { return inputSources; }

private:
    int trackIndex = 0, sendIndex = 0;
    bool showsTrack = true;
    juce::Array<InputSourceOption> inputSources;
};

// Stands for the settings dialog's content, at its size.
class SettingsContentStandIn final : public EmptyPanel
{
public:
    static constexpr int width = 860, height = 784;

    SettingsContentStandIn (TapeEngine&, juce::AudioDeviceManager&);
};
