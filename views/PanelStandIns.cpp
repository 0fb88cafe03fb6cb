#include "views/PanelStandIns.h"

#include "app/AppColours.h"

EmptyPanel::EmptyPanel (TapeEngine&)
{
    setOpaque (true);
}

void EmptyPanel::paint (juce::Graphics& g)
{
    g.fillAll (AppColours::background);
}

SettingsContentStandIn::SettingsContentStandIn (TapeEngine& engine, juce::AudioDeviceManager&) : EmptyPanel (engine)
{
    setSize (width, height);
}
