#pragma once

#include "views/TapeViewLayout.h"
#include "views/TapeViewState.h"

#include <array>
#include <limits>

class TapeEngine;

// What the tape view shows, region by region, as numbers: a region looks the same in two
// frames when its numbers are equal. The timer repaints only the regions whose numbers
// differ from those last painted, so a view at rest repaints nothing. Message thread.
namespace TapeViewFrame
{
enum Region
{
    counter,
    reels, // with the motion dot
    reverseButton,
    rewindButton,
    playButton,
    markerButton,
    metronomeButton,
    firstLane, // then per lane: its top edge with the loop-marker dots, its controls, its
               // waveform, its bottom edge, its meter
};
inline constexpr int regionsPerLane = 5;
inline constexpr int numRegions = firstLane + regionsPerLane * numTracks;
inline int laneTop (int track) { return firstLane + regionsPerLane * track; }
inline int laneControls (int track) { return laneTop (track) + 1; }
inline int laneWave (int track) { return laneTop (track) + 2; }
inline int laneBottom (int track) { return laneTop (track) + 3; }
inline int laneMeter (int track) { return laneTop (track) + 4; }

using Numbers = std::array<double, 17>;
using Frame = std::array<Numbers, numRegions>;

// A frame that matches nothing: every region differs from it.
Frame unpainted();

struct ViewState
{
    const TapeMotion& motion;
    int selectedTrack;
    bool scrubbing, reverseHeld;
    double visibleSpan;
};

Frame capture (const TapeEngine& engine, const TapeViewLayout& layout, const ViewState& view);

// Where each region draws, edges and the loop-marker dots above a waveform included. No
// region's left or right side runs through a shape: where the renderer's clip cuts a
// shape sideways, its anti-aliased edge pixel can come out a shade different. A cut along
// a pixel row is exact.
std::array<juce::Rectangle<int>, numRegions> areas (const TapeViewLayout& layout);

// A lane and its surroundings (loop-marker dots and outline included) cut into four parts
// that do not overlap: its top edge, its controls, its waveform and its bottom edge. The
// regions of the lane are these parts, the controls' grown by any control that sticks out.
struct LaneParts
{
    juce::Rectangle<int> whole, top, controls, wave, bottom;
};
LaneParts laneParts (const TapeLaneLayout& lane);
// Where a lane's beat grid and loop-marker dots may draw.
juce::Rectangle<int> gridArea (const TapeLaneLayout& lane);
} // namespace TapeViewFrame
