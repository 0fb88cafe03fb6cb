/*
 * Stacks the user, export and technical sections at fixed offsets and paints the title and the
 * version above them. The engine goes to the user section and the device manager to the technical
 * one; the export section takes neither.
 */
#include "views/settings/AppSettingsComponent.h"

#include "theme/AppColours.h"
#include "theme/AppTypeface.h"
#include "views/ApplicationInfo.h"
#include "views/settings/SettingsSection.h"

#include <algorithm>

AppSettingsComponent::AppSettingsComponent (juce::AudioDeviceManager& deviceManager, TapeEngine& engine)
    : userSection (engine), technicalSection (deviceManager)
{
    setOpaque (true);
    // A field ended with Return or Escape gives the keyboard back here, where Escape
    // closes the window.
    setWantsKeyboardFocus (true);
    setSize (width, height);
    addAndMakeVisible (userSection);
    addAndMakeVisible (exportSection);
    addAndMakeVisible (technicalSection);
}

juce::String AppSettingsComponent::getVersionText()
{
    // No application object exists in tests and tools that show the dialog on its own.
    if (auto* application = juce::JUCEApplicationBase::getInstance())
        return "v" + application->getApplicationVersion();
    return "v" + juce::String (ApplicationInfo::version);
}

void AppSettingsComponent::resized()
{
    // There are 28 px margins on each side, clamped so a window under 56 px wide gives empty
    // sections rather than negative widths. Each section starts 18 px below the one before: 56 +
    // 252 + 18 = 326, then 326 + 196 + 18 = 540.
    const int sectionWidth = std::max (0, getWidth() - 56);
    userSection.setBounds (28, 56, sectionWidth, 252);
    exportSection.setBounds (28, 326, sectionWidth, 196);
    technicalSection.setBounds (28, 540, sectionWidth, 196);
}

void AppSettingsComponent::paint (juce::Graphics& g)
{
    g.fillAll (AppColours::background);

    g.setColour (AppColours::text);
    g.setFont (makeAppFont (24.0f));
    g.drawText ("Settings", juce::Rectangle<float> (28.0f, 24.0f, 180.0f, 28.0f), juce::Justification::centredLeft,
                false);

    g.setColour (SettingsColours::version);
    g.setFont (makeAppFont (14.0f));
    // At the full 860 px width this is 804 - 62 = 742, so the right-aligned version ends at 832,
    // the sections' right edge.
    const auto versionX = (float) (std::max (0, getWidth() - 56) - 62);
    g.drawText (getVersionText(), juce::Rectangle<float> (versionX, 26.0f, 90.0f, 20.0f),
                juce::Justification::centredRight, false);
}
