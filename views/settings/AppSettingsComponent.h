#pragma once

#include "views/KeyboardBackFromFields.h"
#include "views/settings/ExportSettingsSection.h"
#include "views/settings/TechnicalSettingsSection.h"
#include "views/settings/UserSettingsSection.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

class TapeEngine;

// The content of the settings window: the user, export and technical sections from top
// to bottom under the title and the version. Made anew for each opening, so it shows
// what is stored then. Message thread.
class AppSettingsComponent final : public juce::Component
{
public:
    static constexpr int width = 860, height = 784;

    AppSettingsComponent (juce::AudioDeviceManager& deviceManager, TapeEngine& engine);

    // "v26.1": the running application's version, or outside it the same compiled-in one.
    static juce::String getVersionText();

    void paint (juce::Graphics&) override;
    void resized() override;

    UserSettingsSection& getUserSection() noexcept { return userSection; }
    ExportSettingsSection& getExportSection() noexcept { return exportSection; }
    TechnicalSettingsSection& getTechnicalSection() noexcept { return technicalSection; }

private:
    UserSettingsSection userSection;
    ExportSettingsSection exportSection;
    TechnicalSettingsSection technicalSection;
    KeyboardBackFromFields keyboardBackFromFields { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppSettingsComponent)
};
