// The tape view's drawing: every element from the layout, the view's motion and the
// engine's atomics, on every paint; nothing is cached between paints. An element the clip
// does not reach is skipped: the renderer would clip it all away, but only after building
// its outline and edge table, and a tick repaints a few small regions of a large view.
#include "views/TapeViewPainting.h"

#include "theme/AppColours.h"
#include "theme/AppTypeface.h"
#include "theme/ThemePainting.h"
#include "engine/TapeEngine.h"
#include "views/TapeView.h"
#include "views/TapeWaveform.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
using ThemePainting::roundStroke;

namespace TapeColours = AppColours::Tape;

constexpr float busyMarkerOpacity = 0.4f; // the marker button while the transport moves
constexpr float clickFlashBrightening = 0.18f;
constexpr float waveStrokeThickness = 1.1f;

// What one paint reads of the engine, once.
struct TrackReading
{
    juce::Colour colour;
    RecordMode recordMode = RecordMode::off, pendingMode = RecordMode::off;
    int monitorSegment = 1;
    bool soloed = false, muted = false, clipped = false;
    float tapeMeter = 0.0f;
};

struct EngineReading
{
    bool playing, rewinding, reversing, countingIn, metronome, idle, markerAtPlayhead;
    double sampleRate;
    float bpm;
    int beatsPerBar;
    int64_t markers[maxLoopMarkers];
    int32_t markerCount;
    std::array<TrackReading, numTracks> tracks;

    explicit EngineReading (const TapeEngine& engine)
    {
        playing = engine.isPlaying();
        rewinding = engine.isRewinding();
        reversing = engine.isReversing();
        countingIn = engine.isCountingIn();
        metronome = engine.isMetronomeEnabled();
        idle = engine.isIdle();
        // The engine's own rule for the marker L would add or remove, so the lit button
        // always agrees with it.
        markerAtPlayhead = engine.isMarkerAtPlayhead();
        sampleRate = engine.getSampleRate();
        bpm = engine.getBpm();
        beatsPerBar = std::max (1, engine.getBeatsPerBar());
        markerCount = engine.copyLoopMarkers (markers); // a torn copy shows no markers for one frame

        for (int track = 0; track < numTracks; ++track)
        {
            auto& t = tracks[(size_t) track];
            t.colour = AppColours::getTrackColour (track);
            t.recordMode = engine.getRecordMode (track);
            t.pendingMode = engine.getPendingRecordMode (track);
            t.monitorSegment = toInt (engine.getMonitorMode (track)); // unexpected values read as AUTO
            t.soloed = engine.isSolo (track);
            t.muted = engine.isMuted (track);
            t.clipped = engine.isClipped (track);
            t.tapeMeter = engine.getTapeMeter (track);
        }
    }

    bool isMarker (int64_t beat) const
    {
        return std::binary_search (markers, markers + markerCount, beat);
    }
};

void fillTriangle (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, juce::Point<float> c)
{
    juce::Path path;
    path.addTriangle (a, b, c);
    g.fillPath (path);
}

// Whether the clip reaches anything within `bounds` (a margin for anti-aliased edges added).
bool reaches (juce::Graphics& g, juce::Rectangle<float> bounds)
{
    return g.clipRegionIntersects (bounds.getSmallestIntegerContainer().expanded (2));
}

// Whether the clip reaches the outline of a rounded rectangle, thin as it is: not when the
// clip lies inside the rectangle clear of its straight sides and its corners.
bool reachesOutline (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    const auto clip = g.getClipBounds().toFloat();
    constexpr float margin = 2.0f;
    return reaches (g, area)
        && ! area.reduced (corner + margin, margin).contains (clip)
        && ! area.reduced (margin, corner + margin).contains (clip);
}

void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float fontHeight,
               juce::Justification justification)
{
    g.setFont (makeAppFont (fontHeight));
    g.drawText (text, area, justification, false);
}

//==============================================================================
void paintHeader (juce::Graphics& g, const TapeViewLayout& layout, const TapeMotion& motion, const EngineReading& engine,
                  juce::Colour selected, bool scrubbing, juce::Rectangle<int> counterRegion, juce::Rectangle<int> reelsRegion)
{
    if (reachesOutline (g, layout.frameArea.toFloat(), ThemePainting::panelFrameCorner))
        ThemePainting::paintPanelFrame (g, layout.frameArea, TapeColours::frame);

    if (g.clipRegionIntersects (counterRegion))
    {
        g.setColour (AppColours::white);
        drawText (g, formatCounter (motion.displayPosition, engine.sampleRate), layout.counter.toFloat(), 60.0f,
                  juce::Justification::centredLeft);
    }

    // Room for the glyphs, which may reach past their boxes.
    constexpr float captionFontHeight = 20.0f;
    const auto bpmCaption = layout.bpmCaption.toFloat(), beatCaption = layout.beatsPerBarCaption.toFloat();
    if (reaches (g, bpmCaption.getUnion (beatCaption).expanded (captionFontHeight)))
    {
        g.setColour (TapeColours::caption);
        drawText (g, "BPM", bpmCaption, captionFontHeight, juce::Justification::centredLeft);
        drawText (g, "/4", beatCaption, captionFontHeight, juce::Justification::centredLeft);
    }

    const auto radius = layout.reelRadius;
    if (g.clipRegionIntersects (reelsRegion))
    {
        g.setColour (selected.withAlpha (TapeColours::reelAlpha));
        for (const auto centre : { layout.leftReelCentre, layout.rightReelCentre })
            g.strokePath (TapePainting::createReelPath (centre, radius, motion.reelAngle),
                          juce::PathStrokeType (2.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    const auto centre = layout.headerCentre.toFloat();
    const auto tape = TapePainting::createTapePath (layout.leftReelCentre, layout.rightReelCentre, radius, centre.x,
                                                    layout.tapeHeadY, (float) layout.lanesTop + 6.0f);
    if (reaches (g, tape.getBounds()))
    {
        g.setColour (TapeColours::tape);
        g.strokePath (tape, roundStroke (2.0f));
    }

    g.setColour (AppColours::white);
    g.drawLine (centre.x - 5.0f, layout.tapeHeadY, centre.x + 5.0f, layout.tapeHeadY, 1.5f);
    g.fillRoundedRectangle (centre.x - 7.0f, centre.y + 82.0f, 14.0f, 11.0f, 3.5f);

    const auto tapeMoves = engine.playing || engine.rewinding || engine.reversing || scrubbing;
    g.setColour (tapeMoves ? selected : TapeColours::idleDot);
    g.fillEllipse (centre.x - 10.0f, centre.y - 4.0f, 20.0f, 20.0f);
}

void paintTransport (juce::Graphics& g, const TapeViewLayout& layout, const TapeMotion& motion,
                     const EngineReading& engine, juce::Colour selected, bool reverseHeld)
{
    using TapePainting::drawTransportButton;
    const auto W = (float) layout.contentWidth;

    const auto reverseOn = reverseHeld || engine.reversing;
    const auto rewindOn = engine.rewinding;
    const auto playOn = engine.playing || engine.countingIn;
    const auto metronomeOn = engine.metronome;
    const auto markerOn = engine.idle && engine.markerAtPlayhead;
    const auto markerOpacity = engine.idle ? 1.0f : busyMarkerOpacity;

    drawTransportButton (g, layout.reverseButton.toFloat(), reverseOn, selected);
    drawTransportButton (g, layout.rewindButton.toFloat(), rewindOn, selected);
    drawTransportButton (g, layout.playButton.toFloat(), playOn, selected);
    drawTransportButton (g, layout.metronomeButton.toFloat(), metronomeOn,
                         selected.brighter ((float) motion.clickFlash * clickFlashBrightening));
    g.saveState();
    g.setOpacity (markerOpacity);
    drawTransportButton (g, layout.markerButton.toFloat(), markerOn, selected);
    g.restoreState();

    const auto iconColour = [] (bool on) { return on ? AppColours::background : AppColours::white; };

    g.setColour (iconColour (reverseOn));
    const auto reverseX = W - 210.0f;
    fillTriangle (g, { reverseX + 44, 58 }, { reverseX + 20, 70 }, { reverseX + 44, 82 });

    g.setColour (iconColour (rewindOn));
    g.fillPath (TapePainting::createRewindIcon ({ W - 116, 56, 28, 28 }));

    g.setColour (iconColour (playOn));
    const auto playX = W - 58.0f;
    fillTriangle (g, { playX + 22, 56 }, { playX + 42, 70 }, { playX + 22, 84 });

    g.setColour (iconColour (metronomeOn));
    g.strokePath (TapePainting::createMetronomeIcon ({ W - 41, 131, 30, 34 }), roundStroke (1.9f));

    g.setColour (iconColour (markerOn).withAlpha (markerOpacity));
    g.strokePath (TapePainting::createMarkerIcon ({ W - 116, 131, 28, 34 }), roundStroke (1.8f));
}

//==============================================================================
void paintRecordButtons (juce::Graphics& g, const TapeLaneLayout& lane, const TrackReading& track, double blinkTime)
{
    static constexpr RecordMode modes[] = { RecordMode::overdub, RecordMode::replace, RecordMode::erase };
    for (size_t k = 0; k < 3; ++k)
    {
        const auto mode = modes[k];
        const auto area = lane.recordButtons[k].toFloat();
        const auto lit = track.recordMode == mode || track.pendingMode == mode;
        const auto waiting = track.pendingMode == mode && track.recordMode != mode;
        const auto alpha = waiting ? pendingBlinkAlpha (blinkTime) : 1.0f;
        const auto corner = std::min (0.35f * area.getHeight(), 9.0f);

        g.setColour (lit ? track.colour.withAlpha (alpha) : AppColours::background);
        g.fillRoundedRectangle (area, corner);
        g.setColour (lit ? track.colour.withAlpha (alpha) : TapeColours::controlOutline);
        g.drawRoundedRectangle (area, corner, 1.0f);

        const auto icon = area.reduced (std::max (4.0f, 0.3f * area.getWidth()));
        g.setColour (lit ? AppColours::background : AppColours::white);
        if (mode == RecordMode::overdub)
        {
            g.fillEllipse (icon);
        }
        else if (mode == RecordMode::replace)
        {
            g.fillRect (icon);
        }
        else
        {
            juce::Path cross;
            cross.startNewSubPath (icon.getTopLeft());
            cross.lineTo (icon.getBottomRight());
            cross.startNewSubPath (icon.getTopRight());
            cross.lineTo (icon.getBottomLeft());
            g.strokePath (cross, roundStroke (1.8f));
        }
    }
}

void paintSoloMute (juce::Graphics& g, const TapeLaneLayout& lane, const TrackReading& track)
{
    const bool on[] = { track.soloed, track.muted };
    const char* const letters[] = { "S", "M" };
    for (size_t k = 0; k < 2; ++k)
    {
        const auto area = lane.soloMute[k].toFloat();
        const auto corner = std::min (0.35f * area.getHeight(), 9.0f);
        g.setColour (on[k] ? track.colour : AppColours::background);
        g.fillRoundedRectangle (area, corner);
        g.setColour (on[k] ? track.colour : TapeColours::controlOutline);
        g.drawRoundedRectangle (area, corner, 1.0f);
        g.setColour (on[k] ? AppColours::background : AppColours::white);
        drawText (g, letters[k], area, std::clamp (0.46f * area.getHeight(), 8.0f, 12.0f), juce::Justification::centred);
    }
}

void paintMonitorSelector (juce::Graphics& g, const TapeViewLayout& layout, const TapeLaneLayout& lane,
                           const TrackReading& track)
{
    const auto m = (float) layout.monitorStripHeight;
    const auto strip = lane.monitorStrip.toFloat();
    const auto corner = std::min (0.45f * m, 8.0f);

    g.setColour (AppColours::background);
    g.fillRoundedRectangle (strip, corner);
    g.saveState();
    g.reduceClipRegion (lane.monitorSegments[(size_t) track.monitorSegment]);
    g.setColour (track.colour);
    g.fillRoundedRectangle (strip, corner);
    g.restoreState();
    g.setColour (TapeColours::controlOutline);
    g.drawRoundedRectangle (strip, corner, 1.0f);

    const auto third = lane.controlColumn.getWidth() / 3;
    const auto inset = std::min (0.18f * m, 3.0f);
    g.setColour (TapeColours::divider);
    for (int k = 1; k < 3; ++k)
    {
        const auto x = (float) (lane.controlColumn.getX() + k * third);
        g.drawLine (x, strip.getY() + inset, x, strip.getBottom() - inset, 1.0f);
    }

    static const char* const names[] = { "IN", "AUTO", "OFF" };
    for (int k = 0; k < 3; ++k)
    {
        g.setColour (k == track.monitorSegment ? AppColours::background : AppColours::white);
        drawText (g, names[k], lane.monitorSegments[(size_t) k].toFloat(), std::clamp (0.56f * m, 7.0f, 10.0f),
                  juce::Justification::centred);
    }
}

// Where the tape under a lane's waveform starts: the display position sits on the playhead.
struct WaveWindow
{
    double start, span, samplesPerPixel;
};

WaveWindow waveWindow (const TapeViewLayout& layout, const TapeLaneLayout& lane, double displayPosition, double span)
{
    const auto wave = lane.wave;
    const auto width = (double) std::max (1, wave.getWidth());
    const auto fromLeftToPlayhead = (double) (layout.headerCentre.x - wave.getX());
    return { displayPosition - fromLeftToPlayhead / width * span, span, span / width };
}

void paintWaveform (juce::Graphics& g, const TapeEngine& engine, int trackIndex, const TapeLaneLayout& lane,
                    const TrackReading& track, const WaveWindow& window, bool selected)
{
    const auto wave = lane.wave;
    const auto x0 = (float) wave.getX();
    const auto centreY = (float) (wave.getY() + wave.getHeight() / 2);
    const auto half = (float) wave.getHeight() * 0.5f;

    g.setColour (TapeColours::centreLine);
    g.drawLine (x0, centreY, x0 + (float) wave.getWidth(), centreY, 1.0f);

    // Each column's stroke from its lowest to its highest sample, 1.1 px wide: filled as a
    // bar rather than stroked as one path per lane, which cost the software renderer more
    // than everything else in the view together (edge tables with thousands of edges).
    g.setColour ((track.clipped ? AppColours::clip : track.colour).withAlpha (selected ? TapeColours::selectedWaveAlpha : TapeColours::otherWaveAlpha));
    constexpr float halfStroke = waveStrokeThickness / 2.0f;
    for (int p = 0; p < wave.getWidth(); ++p)
    {
        const auto from = (int64_t) std::floor (window.start + p * window.samplesPerPixel);
        const auto to = (int64_t) std::ceil (window.start + (p + 1) * window.samplesPerPixel);
        const auto range = getWaveMinMax (engine, trackIndex, from, to);
        if (range.min == range.max)
            continue; // silence, a constant value, or no tape here
        const auto x = x0 + (float) p + 0.5f;
        const auto top = centreY - half * range.max;
        const auto length = half * (range.max - range.min);
        g.fillRect (juce::Rectangle<float> (x - halfStroke, top - halfStroke, waveStrokeThickness, length + waveStrokeThickness));
    }
}

void paintGrid (juce::Graphics& g, const TapeLaneLayout& lane, const EngineReading& engine, const WaveWindow& window)
{
    const auto wave = lane.wave;
    const auto beatLength = samplesPerBeat (engine.sampleRate, engine.bpm);
    const auto firstBeat = (int64_t) std::floor (window.start / beatLength) - 1;
    const auto lastBeat = (int64_t) std::ceil ((window.start + window.span) / beatLength) + 1;

    for (auto beat = std::max<int64_t> (firstBeat, 0); beat <= lastBeat; ++beat)
    {
        const auto x = (float) (wave.getX() + ((double) beat * beatLength - window.start) / window.samplesPerPixel);
        if (x < (float) wave.getX() - 1.0f || x > (float) wave.getRight() + 1.0f)
            continue;

        const auto barLine = beat % engine.beatsPerBar == 0;
        g.setColour (barLine ? TapeColours::barLine : TapeColours::beatLine);
        g.drawLine (x, (float) wave.getY(), x, (float) wave.getBottom(), barLine ? 1.2f : 0.8f);

        if (engine.isMarker (beat))
        {
            const auto radius = barLine ? 4.5f : 4.0f;
            g.setColour (AppColours::white);
            g.fillEllipse (x - radius, (float) wave.getY() - 10.0f - radius, 2.0f * radius, 2.0f * radius);
        }
    }
}

void paintMeter (juce::Graphics& g, const TapeLaneLayout& lane, const TrackReading& track)
{
    const auto meter = lane.meter;
    g.setColour (TapeColours::meterBackground);
    g.fillRoundedRectangle (meter.toFloat(), 4.0f);

    const auto level = track.tapeMeter > 0.0f ? std::min (track.tapeMeter, 1.0f) : 0.0f;
    const auto filled = juce::roundToInt (level * (float) meter.getHeight());
    g.setColour (track.clipped ? AppColours::clip : track.colour);
    g.fillRoundedRectangle (meter.withTop (meter.getBottom() - filled).toFloat(), 4.0f);
}
// The playhead runs down through every lane's regions and the gaps between them. It is
// drawn through one band of rows at a time, cut at the regions' top and bottom edges, so
// that within a band the clip is one rectangle or nothing: against a clip of many
// rectangles the renderer cuts the line's edge table by each gap in turn, which cost more
// than all the rest of a frame of moving tape. A cut along a pixel row leaves the same pixels.
void paintPlayhead (juce::Graphics& g, const TapeViewLayout& layout,
                    const std::array<juce::Rectangle<int>, TapeViewFrame::numRegions>& regions)
{
    constexpr float thickness = 1.8f;
    const auto x = (float) layout.headerCentre.x;
    const juce::Line<float> line (x, (float) layout.lanesTop + 8.0f, x, (float) (layout.lanesTop + layout.lanesHeight) - 8.0f);
    const auto column = juce::Rectangle<float> (line.getStart(), line.getEnd()).expanded (thickness, 1.0f).getSmallestIntegerContainer();
    if (! g.clipRegionIntersects (column))
        return;

    std::array<int, 2 * TapeViewFrame::numRegions + 2> cuts {};
    size_t count = 0;
    cuts[count++] = column.getY();
    cuts[count++] = column.getBottom();
    for (const auto& region : regions)
        if (region.intersects (column))
            for (const auto y : { region.getY(), region.getBottom() })
                cuts[count++] = std::clamp (y, column.getY(), column.getBottom());
    std::sort (cuts.begin(), cuts.begin() + (long) count);

    for (size_t k = 1; k < count; ++k)
    {
        const auto band = column.withTop (cuts[k - 1]).withBottom (cuts[k]);
        if (band.isEmpty() || ! g.clipRegionIntersects (band))
            continue;
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (band);
        g.drawLine (line, thickness);
    }
}
} // namespace

//==============================================================================
void TapeView::paint (juce::Graphics& g)
{
    // What this paint shows, for the timer to compare with: a region only partly inside the
    // clip is left to the next tick.
    static const auto unpainted = TapeViewFrame::unpainted();
    const auto frame = captureFrame();
    const auto clip = g.getClipBounds();
    for (size_t region = 0; region < frame.size(); ++region)
        if (g.clipRegionIntersects (regionAreas[region]))
            painted[region] = clip.contains (regionAreas[region]) ? frame[region] : unpainted[region];

    const EngineReading reading (engine);
    const auto selected = std::clamp (selectedTrack, 0, numTracks - 1);
    const auto selectedColour = reading.tracks[(size_t) selected].colour;
    const auto region = [this] (int index) { return regionAreas[(size_t) index]; };

    g.fillAll (AppColours::background);
    paintHeader (g, layout, motion, reading, selectedColour, laneDragActive, region (TapeViewFrame::counter),
                 region (TapeViewFrame::reels));
    // Each icon lies on its button, each button within its region.
    using namespace TapeViewFrame;
    if (g.clipRegionIntersects (region (reverseButton).getUnion (region (rewindButton)).getUnion (region (playButton))
                                    .getUnion (region (markerButton)).getUnion (region (metronomeButton))))
        paintTransport (g, layout, motion, reading, selectedColour, reverseHeld);

    const auto span = getVisibleSpan();
    for (int track = 0; track < numTracks; ++track)
    {
        const auto& lane = layout.lanes[(size_t) track];
        const auto& trackReading = reading.tracks[(size_t) track];

        const auto paintLane = [&]
        {
            constexpr float laneCorner = 12.0f;
            if (reachesOutline (g, lane.bounds.toFloat(), laneCorner))
            {
                g.setColour (track == selected ? trackReading.colour : TapeColours::laneOutline);
                g.drawRoundedRectangle (lane.bounds.toFloat(), laneCorner, track == selected ? 1.25f : 1.0f);
            }

            if (g.clipRegionIntersects (region (laneControls (track))))
            {
                paintRecordButtons (g, lane, trackReading, motion.lastTimerTime);
                paintSoloMute (g, lane, trackReading);
                paintMonitorSelector (g, layout, lane, trackReading);
            }

            // The waveform is the costly part; the grid's loop-marker dots sit on the lane's top.
            const auto window = waveWindow (layout, lane, motion.displayPosition, span);
            if (g.clipRegionIntersects (lane.wave.expanded (1)))
                paintWaveform (g, engine, track, lane, trackReading, window, track == selected);
            if (g.clipRegionIntersects (gridArea (lane)))
                paintGrid (g, lane, reading, window);
        };

        // The lane painted part by part, the clip cut down to each, then whatever of it lies
        // outside them. The renderer builds each shape's edge table over the bounds of the
        // whole clip and then cuts it, row by row, at every gap in the clip: for the grid
        // lines of a frame of moving tape, clipped to the lanes, the counter and the reels,
        // that cost more than all the rest. The parts do not overlap, and none cuts a shape
        // sideways, so every pixel is painted once, as in one pass.
        const auto parts = laneParts (lane);
        for (const auto& part : { parts.top, parts.controls, parts.wave, parts.bottom })
        {
            if (! g.clipRegionIntersects (part))
                continue;
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (part);
            paintLane();
        }
        {
            juce::Graphics::ScopedSaveState state (g);
            g.excludeClipRegion (parts.whole);
            if (! g.isClipEmpty())
                paintLane();
        }
        paintMeter (g, lane, trackReading);
    }

    g.setColour (selectedColour);
    paintPlayhead (g, layout, regionAreas);
}

//==============================================================================
namespace TapePainting
{
juce::Path createReelPath (juce::Point<float> centre, float radius, float angle)
{
    juce::Path reel;
    reel.addEllipse (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
    const auto hub = 0.18f * radius;
    reel.addEllipse (centre.x - hub, centre.y - hub, 2.0f * hub, 2.0f * hub);
    for (int k = 0; k < 3; ++k)
    {
        const auto a = angle + (float) k * juce::MathConstants<float>::twoPi / 3.0f;
        const juce::Point<float> direction (std::cos (a), std::sin (a));
        reel.startNewSubPath (centre + direction * (0.22f * radius));
        reel.lineTo (centre + direction * (0.78f * radius));
    }
    return reel;
}

juce::Path createTapePath (juce::Point<float> leftReel, juce::Point<float> rightReel, float radius, float centreX,
                           float headY, float bottomY)
{
    juce::Path tape;
    tape.startNewSubPath (leftReel.x + 0.82f * radius, leftReel.y + 0.06f * radius + 50.0f);
    tape.lineTo (centreX - 36.0f, headY);
    tape.lineTo (centreX - 7.0f, headY);
    tape.startNewSubPath (centreX + 7.0f, headY);
    tape.lineTo (centreX + 36.0f, headY);
    tape.lineTo (rightReel.x - 0.82f * radius, rightReel.y + 0.06f * radius + 50.0f);
    tape.startNewSubPath (centreX, headY + 1.0f);
    tape.lineTo (centreX, bottomY);
    return tape;
}

juce::Path createRewindIcon (juce::Rectangle<float> area)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    juce::Path icon;
    icon.addTriangle (x + w / 2, y, x, y + h / 2, x + w / 2, y + h);
    icon.addTriangle (x + w, y, x + w / 2, y + h / 2, x + w, y + h);
    return icon;
}

juce::Path createMetronomeIcon (juce::Rectangle<float> area)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    juce::Path icon;
    icon.startNewSubPath (x + 0.22f * w, y + 0.86f * h);
    icon.lineTo (x + 0.78f * w, y + 0.86f * h);
    icon.lineTo (x + 0.62f * w, y + 0.2f * h + 4.0f);
    icon.lineTo (x + 0.38f * w, y + 0.2f * h + 4.0f);
    icon.closeSubPath();
    icon.addEllipse (x + 0.5f * w - 2.0f, y + 0.2f * h - 4.0f, 4.0f, 4.0f);
    icon.startNewSubPath (x + 0.38f * w + 2.0f, y + 0.2f * h + 1.0f);
    icon.lineTo (x + 0.62f * w - 2.0f, y + 0.2f * h + 1.0f);
    return icon;
}

juce::Path createMarkerIcon (juce::Rectangle<float> area)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto d = 0.52f * std::min (w, h);
    juce::Path icon;
    icon.addEllipse (x + 0.5f * w - d / 2.0f, y + 0.14f * h, d, d);
    icon.startNewSubPath (x + 0.5f * w, y + 0.14f * h + d + 2.0f);
    icon.lineTo (x + 0.5f * w, y + h - 2.0f);
    return icon;
}

void drawTransportButton (juce::Graphics& g, juce::Rectangle<float> area, bool on, juce::Colour colour)
{
    constexpr float corner = 12.0f;
    g.setColour (on ? colour : AppColours::background);
    g.fillRoundedRectangle (area, corner);
    g.setColour (on ? colour : TapeColours::buttonOutline);
    g.drawRoundedRectangle (area, corner, 1.2f);
}
} // namespace TapePainting
