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
