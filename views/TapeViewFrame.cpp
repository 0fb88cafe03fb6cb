/*
 * Turns what the tape view would show into numbers for each region, and works out where each
 * region draws. capture reads the engine and the view's state on every tick and writes for each
 * region only what changes its pixels, so equal numbers mean an equal look. areas is worked out
 * once per layout. laneParts gives the strips a lane is cut into, and gridArea gives where its
 * grid may draw. A region's numbers and its area have to cover the same drawing, or a change would
 * repaint too little.
 */
#include "views/TapeViewFrame.h"

#include "theme/AppColours.h"
#include "engine/TapeEngine.h"

#include <algorithm>
#include <cmath>

namespace TapeViewFrame
{
Frame unpainted()
{
    Frame frame;
    for (auto& numbers : frame)
        numbers.fill (std::numeric_limits<double>::quiet_NaN()); // NaN equals nothing
    return frame;
}

Frame capture (const TapeEngine& engine, const TapeViewLayout& layout, const ViewState& view)
{
    // Zero-filled, so any Numbers slots a region leaves unwritten are 0.0 in every frame and
    // always compare equal.
    Frame frame {};
    const auto selected = std::clamp (view.selectedTrack, 0, numTracks - 1);
    const auto selectedColour = (double) AppColours::getTrackColour (selected).getARGB();
    const auto& motion = view.motion;
    const auto rate = engine.getSampleRate();

    // The counter repaints when the hash of its formatted text changes, not on each sample the
    // position moves.
    frame[counter] = { (double) formatCounter (motion.displayPosition, rate).hashCode() };

    const auto playing = engine.isPlaying(), rewinding = engine.isRewinding(), reversing = engine.isReversing();
    const auto tapeMoves = playing || rewinding || reversing || view.scrubbing;
    frame[reels] = { (double) motion.reelAngle, selectedColour, tapeMoves ? 1.0 : 0.0 };

    // An unlit button holds {0, 0}, so a colour change such as a new track selection repaints only
    // the lit buttons.
    const auto button = [&] (bool on, juce::Colour colour) { return Numbers { on ? 1.0 : 0.0, on ? (double) colour.getARGB() : 0.0 }; };
    const auto colour = AppColours::getTrackColour (selected);
    frame[reverseButton] = button (view.reverseHeld || reversing, colour);
    frame[rewindButton] = button (rewinding, colour);
    frame[playButton] = button (playing || engine.isCountingIn(), colour);
    // While the metronome is enabled its colour brightens by up to 0.18 with the click flash, so
    // each flash step repaints it.
    frame[metronomeButton] = button (engine.isMetronomeEnabled(), colour.brighter ((float) motion.clickFlash * 0.18f));
    const auto idle = engine.isIdle();
    // The marker-at-playhead bit counts only while idle, so a marker passing under a moving
    // playhead does not repaint the button.
    frame[markerButton] = { idle ? 1.0 : 0.0, idle && engine.isMarkerAtPlayhead() ? 1.0 : 0.0, selectedColour };

    const auto markerVersion = (double) engine.loopMarkerVersion.load();
    for (int track = 0; track < numTracks; ++track)
    {
        const auto trackColour = (double) AppColours::getTrackColour (track).getARGB();
        const auto recordMode = engine.getRecordMode (track), pending = engine.getPendingRecordMode (track);
        // A pending mode other than off that differs from the current one blinks, with an alpha
        // that follows the last tick's time; otherwise the alpha is fixed at 1.
        const auto waiting = pending != RecordMode::off && pending != recordMode;
        const auto clipped = engine.isClipped (track) ? 1.0 : 0.0;
        // The lane's outline runs through its top, bottom, controls and waveform regions:
        // the selection (its colour and thickness) is in each of them.
        const auto isSelected = track == selected ? 1.0 : 0.0;
        // These are what the grid, the dots and the waveform depend on: position, span, rate,
        // tempo, beats per bar and the loop-marker version. The top region holds the dots, so it
        // takes them too.
        const auto displayed = Numbers { motion.displayPosition, view.visibleSpan, rate, (double) engine.getBpm(),
                                         (double) engine.getBeatsPerBar(), markerVersion };
        frame[(size_t) laneTop (track)] = { trackColour, isSelected, selectedColour, displayed[0], displayed[1],
                                            displayed[2], displayed[3], displayed[4], displayed[5] };
        frame[(size_t) laneControls (track)] = { (double) toInt (recordMode), (double) toInt (pending),
                                                 waiting ? (double) pendingBlinkAlpha (motion.lastTimerTime) : 1.0,
                                                 engine.isSolo (track) ? 1.0 : 0.0, engine.isMuted (track) ? 1.0 : 0.0,
                                                 (double) toInt (engine.getMonitorMode (track)), trackColour, isSelected };
        frame[(size_t) laneWave (track)] = { trackColour, isSelected, selectedColour, displayed[0], displayed[1],
                                             displayed[2], displayed[3], displayed[4], displayed[5],
                                             (double) engine.getTapeLength (track), clipped };
        frame[(size_t) laneBottom (track)] = { trackColour, isSelected, selectedColour };

        const auto meter = layout.lanes[(size_t) track].meter;
        const auto level = std::clamp (engine.getTapeMeter (track), 0.0f, 1.0f);
        // The meter is kept in whole pixel rows: level 0.25 on a 40 px meter gives 10, so a change
        // within one row does not repaint.
        frame[(size_t) laneMeter (track)] = { (double) juce::roundToInt (level * (float) meter.getHeight()), clipped, trackColour };
    }
    return frame;
}

namespace
{
constexpr int edge = 3;      // anti-aliased edges and outlines
constexpr int dotRoom = 16;  // the loop-marker dots sit 10 px above a waveform
constexpr int dotAbove = 10; // a dot's centre above the waveform
constexpr int dotReach = 6;  // a dot's radius and its anti-aliased edge
} // namespace

// The lane cut in rows along its outline's straight top and bottom, the middle rows cut in
// the gap between the controls and the waveform, where no shape runs. In a lane too low for
// a waveform the dots reach below the outline: the middle rows reach down to them.
LaneParts laneParts (const TapeLaneLayout& lane)
{
    const auto& bounds = lane.bounds;
    const auto& wave = lane.wave;
    const auto dotsBottom = wave.getY() - dotAbove + dotReach;
    LaneParts parts;
    // Example: bounds at y 230 and a wave at y 240 put the top at min(230, 224) - 3 = 221, so the
    // dots' room above the wave lies inside.
    parts.whole = bounds.expanded (edge)
                      .withTop (std::min (bounds.getY(), wave.getY() - dotRoom) - edge)
                      .withBottom (std::max ({ bounds.getBottom(), wave.getBottom(), dotsBottom }) + edge);
    // The top part ends just inside the outline's top edge; min keeps middleTop within whole.
    const auto middleTop = std::min (bounds.getY() + edge - 1, parts.whole.getBottom());
    // In a low lane middleBottom is pushed down to the dots' bottom. It is clamped between
    // middleTop and whole's bottom, so no part gets a negative height.
    const auto middleBottom = std::clamp (std::max (bounds.getBottom() - edge + 1, dotsBottom), middleTop, parts.whole.getBottom());
    const auto middle = parts.whole.withTop (middleTop).withBottom (middleBottom);
    // The split between controls and waveform is the middle of the gap: a column ending at 100 and
    // a wave at 112 split at 106.
    const auto split = std::clamp ((lane.controlColumn.getRight() + wave.getX()) / 2, parts.whole.getX(), parts.whole.getRight());
    parts.top = parts.whole.withBottom (middleTop);
    parts.controls = middle.withRight (split);
    parts.wave = middle.withLeft (split);
    parts.bottom = parts.whole.withTop (middleBottom);
    return parts;
}

juce::Rectangle<int> gridArea (const TapeLaneLayout& lane)
{
    // Beat lines reach 1 px past the waveform's sides, the dots their reach beyond that.
    const auto& wave = lane.wave;
    const auto sideways = 1 + dotReach;
    // The top leaves the dots' 16 px of room plus the edge; the bottom covers the wave or, in a
    // lane too low for one, the dots.
    return juce::Rectangle<int>::leftTopRightBottom (wave.getX() - sideways, wave.getY() - dotRoom - edge, wave.getRight() + sideways,
                                                     std::max (wave.getBottom(), wave.getY() - dotAbove + dotReach) + edge);
}

std::array<juce::Rectangle<int>, numRegions> areas (const TapeViewLayout& layout)
{
    std::array<juce::Rectangle<int>, numRegions> result;

    // A fixed rectangle, like the counter's own at {42, 38, 250, 52}, which it surrounds with room
    // for edges.
    result[counter] = { 36, 32, 264, 64 };
    const auto reach = (int) std::ceil (layout.reelRadius) + edge;
    const auto leftReel = layout.leftReelCentre.toInt(), rightReel = layout.rightReelCentre.toInt();
    result[reels] = juce::Rectangle<int> (leftReel.x - reach, leftReel.y - reach, 2 * reach, 2 * reach)
                        .getUnion ({ rightReel.x - reach, rightReel.y - reach, 2 * reach, 2 * reach })
                        .getUnion (juce::Rectangle<int> (layout.headerCentre.x - 10, layout.headerCentre.y - 4, 20, 20).expanded (edge));
    result[reverseButton] = layout.reverseButton.expanded (edge);
    result[rewindButton] = layout.rewindButton.expanded (edge);
    result[playButton] = layout.playButton.expanded (edge);
    result[markerButton] = layout.markerButton.expanded (edge);
    result[metronomeButton] = layout.metronomeButton.expanded (edge);

    for (int track = 0; track < numTracks; ++track)
    {
        const auto& lane = layout.lanes[(size_t) track];
        const auto parts = laneParts (lane);
        result[(size_t) laneTop (track)] = parts.top;
        // Controls can stick out of the controls part, so the region grows to the column and every
        // button, each with its edge; it can then overlap neighbouring parts.
        auto controls = parts.controls.getUnion (lane.controlColumn.expanded (edge));
        for (const auto& button : lane.recordButtons)
            controls = controls.getUnion (button.expanded (edge));
        for (const auto& button : lane.soloMute)
            controls = controls.getUnion (button.expanded (edge));
        result[(size_t) laneControls (track)] = controls;
        result[(size_t) laneWave (track)] = parts.wave;
        result[(size_t) laneBottom (track)] = parts.bottom;
        // 2 px to the right only: the zoom slider begins 2 px further on.
        result[(size_t) laneMeter (track)] = lane.meter.expanded (2, edge);
    }
    return result;
}
} // namespace TapeViewFrame
