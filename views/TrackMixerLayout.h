#pragma once

#include "engine/EngineTypes.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

// Every rectangle of the mixer panel, worked out from the size of its viewport alone: the
// controls are placed and the strips painted from the same value. Content coordinates.
struct TrackMixerLayout
{
    struct TrackStrip
    {
        juce::Rectangle<int> area, fader, panKnob;
        int meterX = 0; // D: the meter hangs left of it, the fader sits 6 px right of it
    };

    struct SendStrip
    {
        juce::Rectangle<int> area;
        std::array<juce::Rectangle<int>, numTracks> knobs; // index = track
    };

    struct ExportBlock
    {
        juce::Rectangle<int> area, formatBox, rateBox, depthBox, tailBox, exportButton;
        // The caption cells FORMAT, RATE, DEPTH, TAIL, under the combo boxes.
        std::array<juce::Rectangle<int>, 4> cells;
    };

    juce::Rectangle<int> content; // the scrolled component's bounds (position 0, 0)
    std::array<TrackStrip, numTracks> tracks;
    std::array<SendStrip, numSends> sends;
    ExportBlock exportBlock;
};

// The strips are laid out in one row of this width, centred in a wider viewport and
// scrolled in a narrower one.
inline constexpr int mixerRowWidth = 1044;
inline constexpr int mixerScrollBarThickness = 8;

// The viewport inside a panel of the given size.
juce::Rectangle<int> mixerViewportBounds (int panelWidth, int panelHeight);

// The layout for a viewport of the given size (its whole size, not its visible area). A row
// that scrolls gets the horizontal scroll bar along the viewport's bottom: its strips then
// stand above the bar rather than run under it.
TrackMixerLayout layoutTrackMixer (int viewportWidth, int viewportHeight);
