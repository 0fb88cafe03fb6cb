#pragma once

#include "views/TrackMixerLayout.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

// What the mixer panel draws behind its controls, and the texts it shows.

// A fader's level: "-6.5 dB".
juce::String formatFaderLevel (double db);
// A pan knob's position: "C" near the middle, else "L0.50" or "R1.00".
juce::String formatPan (double pan);
// A send knob's level as a whole percentage: "37%".
juce::String formatSendLevel (double level);
// How far a meter bar reaches down its 106 px track for a level (full scale at 1).
int meterBarHeight (float level);

// Where a track strip's meter bar can draw, rounding included: what a tick repaints when
// the bar's height changed.
juce::Rectangle<int> meterBarArea (const TrackMixerLayout::TrackStrip& strip);

struct TrackStripLook
{
    juce::Colour colour;
    float meterLevel = 0.0f;
    double faderDb = 0.0;
    double pan = 0.0;
};

void paintMixerFrame (juce::Graphics& g, int width, int height);
void paintTrackStrip (juce::Graphics& g, const TrackMixerLayout::TrackStrip& strip, const TrackStripLook& look);
void paintSendStrip (juce::Graphics& g, const TrackMixerLayout::SendStrip& strip, int send,
                     const std::array<double, numTracks>& levels);
// `values`: what the FORMAT, RATE, DEPTH and TAIL cells show.
void paintExportBlock (juce::Graphics& g, const TrackMixerLayout::ExportBlock& block,
                       const std::array<juce::String, 4>& values);
