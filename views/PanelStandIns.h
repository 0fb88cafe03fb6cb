#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

class TapeEngine;

// Empty black panels that hold the place of the mixer and the settings dialog until each
// is built: the main component lays them out and switches them as it will the real ones,
// and each takes the same constructor arguments as the panel it stands for, so putting
// the real one in changes one type name.
class EmptyPanel : public juce::Component
{
public:
    explicit EmptyPanel (TapeEngine&);

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE (EmptyPanel)
};

// Stands for the settings dialog's content, at its size.
class SettingsContentStandIn final : public EmptyPanel
{
public:
    static constexpr int width = 860, height = 784;

    SettingsContentStandIn (TapeEngine&, juce::AudioDeviceManager&);
};
