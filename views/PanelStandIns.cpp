#include "views/PanelStandIns.h"

#include "app/AppColours.h"

#include <algorithm>

EmptyPanel::EmptyPanel (TapeEngine&)
{
    setOpaque (true);
}

void EmptyPanel::paint (juce::Graphics& g)
{
    g.fillAll (AppColours::background);
}

ChainPanelStandIn::ChainPanelStandIn (TapeEngine& engine) : EmptyPanel (engine) {}

void ChainPanelStandIn::setTrackIndex (int track)
{
    trackIndex = std::clamp (track, 0, numTracks - 1);
    showsTrack = true;
}

void ChainPanelStandIn::setSendIndex (int send)
{
    sendIndex = std::clamp (send, 0, numSends - 1);
    showsTrack = false;
}

SettingsContentStandIn::SettingsContentStandIn (TapeEngine& engine, juce::AudioDeviceManager&) : EmptyPanel (engine)
{
    setSize (width, height);
}
