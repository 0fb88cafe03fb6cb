#pragma once

#include "views/ExportChoices.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The settings dialog's export defaults: format, sample rate, bit depth and tail, the same
// four choices the mixer's export block shows. Both store through the settings store and
// reload on its change message, so each follows the other. Message thread.
class ExportSettingsSection final : public juce::Component, public juce::ChangeListener
{
public:
    ExportSettingsSection();
    ~ExportSettingsSection() override;

    // A pick in one box stores that choice alone.
    void storeExportChoice (ExportChoice changed);
    void loadExportSettings();

    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    ExportChoices::Boxes getBoxes() noexcept { return { formatBox, rateBox, depthBox, tailBox }; }

private:
    juce::ComboBox formatBox, rateBox, depthBox, tailBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportSettingsSection)
};
