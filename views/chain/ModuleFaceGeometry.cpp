/*
 * Turns a face's rectangle, in the content's coordinates, and its parameter values into the
 * rectangles, lines and points the face painters draw. It keeps no state. Every incoming value
 * goes through finiteOrZero or clampShown, so NaN, infinite or out-of-range values still give
 * finite shapes. Widths and heights are floored at zero with std::max, so a face too small for its
 * picture gives empty rectangles rather than negative ones. The Delay, Reverb, Chorus and Phaser
 * pictures count down from pictureBand. The spectrum helpers all work inside the one box
 * spectrumBox returns.
 */
#include "views/chain/ModuleFaceGeometry.h"

#include "views/chain/ChainRanges.h"

#include <algorithm>
#include <cmath>

namespace FaceGeometry
{
namespace
{
// The Chorus's and the Phaser's centre frequency, Hz: the pictures span the modules' range.
constexpr auto lowestCentre = (float) ChainRanges::ChorusCentre.low, highestCentre = (float) ChainRanges::ChorusCentre.high;
// Divisor for mapping a centre frequency to the Chorus's phase offset and the Phaser's row shift.
// The static_asserts below stop the Phaser's picture from using a range its module does not have.
constexpr auto centreSpan = highestCentre - lowestCentre;
static_assert (ChainRanges::PhaserCentre.low == ChainRanges::ChorusCentre.low
               && ChainRanges::PhaserCentre.high == ChainRanges::ChorusCentre.high);
static_assert (ChainRanges::PhaserFeedback.high == ChainRanges::ChorusFeedback.high);
constexpr float pi = juce::MathConstants<float>::pi;

// Half away from zero.
int rounded (double value) noexcept
{
    // std::lround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    return (int) std::lround (value);
}

// The faces of the pictures below count from the body under the title: hc is the height
// without the 10 px margins, y0 the top of the picture band.
struct PictureBand
{
    int hc, y0, below; // below: the height left under the band's top, before the margin
};

PictureBand pictureBand (Rect face) noexcept
{
    // Example: a face 300 high gives hc 280, top 24, y0 = face.y + 24 and below 256. A face 30
    // high gives hc 10, top 10 and below 0, so the pictures shrink to nothing.
    const auto hc = std::max (face.getHeight() - 20, 0);
    const auto top = std::min (hc, 24);
    return { hc, face.getY() + top, hc - top };
}

RectF centredOn (float cx, float cy, float width, float height) noexcept
{
    return { cx - width * 0.5f, cy - height * 0.5f, width, height };
}
} // namespace

float finiteOrZero (float value) noexcept
{
    // std::clamp passes NaN through unchanged, so values are made finite before any clamp.
    return std::isfinite (value) ? value : 0.0f;
}

float clampShown (float value, float low, float high) noexcept
{
    return std::clamp (finiteOrZero (value), low, high);
}

RectF frameOf (Rect face) noexcept
{
    // Shrinking by half a pixel puts the 1-pixel stroke on pixel centres inside the face.
    return face.toFloat().reduced (0.5f);
}

Rect titleArea (Rect face) noexcept
{
    // Example: width 200 gives room 176, a bypass gap of 14 and a close gap of 26, so the title is
    // 136 wide at x + 26. At width 30, room is 6, the bypass takes all of it and the title's width
    // is 0.
    const auto room = std::max (face.getWidth() - 24, 0);
    const auto bypass = std::min (room, 14);
    const auto close = std::min (room - bypass, 26);
    return { face.getX() + 12 + bypass, face.getY() + 10, room - bypass - close,
             std::min (std::max (face.getHeight() - 10, 0), 18) };
}

Rect inputTitleArea (Rect strip) noexcept
{
    return { strip.getX() + 12, strip.getY() + 10, std::max (strip.getWidth() - 24, 0),
             std::min (std::max (strip.getHeight() - 10, 0), 18) };
}

Rect labelUnderKnob (Rect face, Rect knob) noexcept
{
    return { face.getX() + 12, knob.getBottom() - 8, std::max (face.getWidth() - 24, 0), 16 };
}

Rect driveValueArea (Rect face, Rect knob) noexcept
{
    return { face.getX() + 28, knob.getBottom() - 6, std::max (face.getWidth() - 56, 0), 16 };
}

RectF captionArea (Rect knob, LabelPlacement p) noexcept
{
    return Rect (knob.getX() - p.captionOutset, knob.getY() - p.captionRaise, knob.getWidth() + 2 * p.captionOutset, 12).toFloat();
}

RectF valueArea (Rect knob, LabelPlacement p) noexcept
{
    return Rect (knob.getX() - p.valueOutset, knob.getBottom() - p.valueRise, knob.getWidth() + 2 * p.valueOutset, 14).toFloat();
}

juce::Line<float> guideLine (Rect slider) noexcept
{
    // Integer halving keeps x on a whole pixel, so a 9-wide slider gives x + 4. The line stops 4
    // px short of each end.
    const auto x = (float) (slider.getX() + slider.getWidth() / 2);
    return { x, (float) (slider.getY() + 4), x, (float) (slider.getBottom() - 4) };
}

//==============================================================================
MeterPair meterPair (Rect face, MeterTop top, float inputLevel, float outputLevel) noexcept
{
    // The fill is 2 px inside its bar on each side: the fill's x is the bar's x + 2, it is 6 wide
    // in a 10-wide bar, and a full reach of 136 spans from barTop + 2 to barTop + 138 of the
    // 140-high bar.
    constexpr float barWidth = 10, barHeight = 140, fillWidth = 6, fillReach = 136;
    const auto x = (float) face.getX();
    const auto right = (float) face.getRight();
    // When not fixed, a face 46 or more high puts the bars 44 down as well; a shorter face lifts
    // them, so height 40 gives hc 20 and barTop = y + 38.
    const auto barTop = (float) (top == MeterTop::fixed ? face.getY() + 44
                                                        : face.getY() + 18 + std::min (std::max (face.getHeight() - 20, 0), 26));

    const auto fill = [&] (float left, float level)
    {
        // Example: level 0.5 gives a 68-high fill from barTop + 70 to barTop + 138. A level at or
        // below 0, or NaN, gives an empty fill.
        const auto height = fillReach * clampShown (level, 0.0f, 1.0f);
        return RectF (left, barTop + 138.0f - height, fillWidth, height);
    };

    return { { x + 10, barTop, barWidth, barHeight }, { right - 20, barTop, barWidth, barHeight },
             fill (x + 12, inputLevel), fill (right - 18, outputLevel) };
}

//==============================================================================
Rect filterBox (Rect face) noexcept
{
    // The top is 10 px of margin plus up to 24 for the title, like pictureBand. The height is a
    // third of the face, so a face 300 high gives a box 99 high.
    return { face.getX() + 10, face.getY() + 10 + std::min (std::max (face.getHeight() - 20, 0), 24),
             std::max (face.getWidth() - 20, 0), rounded (0.33 * face.getHeight()) };
}

float smoothStep (float edge0, float edge1, float t) noexcept
{
    const auto u = std::clamp ((t - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    // Hermite smoothing 3u² − 2u³ of the clamped position: u = 0.5 gives 0.5, and the slope is
    // flat at both edges.
    return u * u * (3.0f - 2.0f * u);
}

float filterCurveLevel (float position, float amount) noexcept
{
    constexpr float floor = 0.12f, reach = 0.76f;
    const auto m = finiteOrZero (position);
    const auto a = finiteOrZero (amount);
    // Amount −1 gives the low-pass curve, 0 the band-pass and +1 the high-pass, mixing linearly in
    // between. With position 0, amount −1 gives 0.88 of the box height and amount 0 gives 0.12.
    // Each of the three shapes stays between floor and floor + reach.
    const auto lowPass = (1.0f - smoothStep (0.48f, 0.78f, m)) * reach + floor;
    const auto band = smoothStep (0.18f, 0.38f, m) * (1.0f - smoothStep (0.62f, 0.82f, m)) * reach + floor;
    const auto highPass = smoothStep (0.22f, 0.52f, m) * reach + floor;
    return a < 0.0f ? lowPass + (band - lowPass) * (a + 1.0f) : band + (highPass - band) * a;
}

juce::Point<float> filterCurvePoint (Rect box, int column, float amount) noexcept
{
    const auto width = box.getWidth();
    // Column 0 maps to 0 and the last column to 1. A box under 2 wide takes position 0 instead of
    // dividing by zero.
    const auto position = width < 2 ? 0.0f : (float) column / (float) (width - 1);
    const auto height = (float) box.getHeight();
    return { (float) (box.getX() + column), (float) box.getBottom() - height * filterCurveLevel (position, amount) };
}

//==============================================================================
EchoTrail echoTrail (Rect face, float timeMs, float feedback, float mix) noexcept
{
    const auto band = pictureBand (face);
    // Example: below 256 is capped at 84, leaving a 64-high row, so cy = y0 + 48.
    const auto rowHeight = std::max (std::min (band.below, 84) - 20, 0);
    const auto cy = (float) (band.y0 + rowHeight / 2 + 16);

    constexpr auto shortest = (float) ChainRanges::DelayTime.low, longest = (float) ChainRanges::DelayTime.high;
    constexpr auto mostFeedback = (float) ChainRanges::DelayFeedback.high;
    const auto time = clampShown (timeMs, shortest, longest);
    const auto fb = clampShown (feedback, 0.0f, mostFeedback);
    const auto wet = clampShown (mix, 0.0f, 1.0f);
    const auto longer = (time - shortest) / (longest - shortest); // 0 at the shortest time, 1 at the longest

    EchoTrail trail;
    // At the shortest time the trail has 6 echoes spaced 8 apart; at the longest it has 3 spaced
    // 18 apart.
    trail.echoCount = std::clamp (juce::roundToInt (6.0f - 3.0f * longer), 3, maxEchoes); // halves to even
    trail.spacing = 10.0f * longer + 8.0f;

    const auto radius = 9.0f * wet + 7.0f;
    // The radius grows from 7 to 16 with the mix, and sourceX is offset by it, so the source's
    // left edge stays 28 px inside the face at any mix.
    const auto sourceX = (float) face.getX() + 20.0f + radius + 8.0f;
    trail.source = centredOn (sourceX, cy, 2.0f * radius, 2.0f * radius);

    // More feedback: brighter echoes that fade less along the trail.
    const auto f = fb / mostFeedback;
    // With no feedback the first echo's alpha is 0.18 and the last's is 0.0324, raised to 0.05 by
    // the clamp. At the most feedback they are 1.0 and 0.70.
    const auto brightness = 0.82f * f + 0.18f;
    const auto fade = 0.82f - 0.52f * f;
    const auto firstX = sourceX + radius + 14.0f;
    for (int i = 0; i < trail.echoCount; ++i)
    {
        // echoCount is at least 3, so the divisor is never 0. Echoes stand two spacings apart and
        // grow from 12 × 20 to 24 × 44 along the trail.
        const auto k = (float) i / (float) (trail.echoCount - 1);
        trail.alphas[(size_t) i] = std::clamp ((1.0f - k * fade) * brightness, 0.05f, 1.0f);
        trail.echoes[(size_t) i] = centredOn (firstX + 2.0f * (float) i * trail.spacing, cy, 12.0f + 12.0f * k, 20.0f + 24.0f * k);
    }
    return trail;
}

//==============================================================================
ReverbRoom reverbRoom (Rect face, float size, float damping, float mix) noexcept
{
    const auto band = pictureBand (face);
    const auto roomHeight = std::max (std::max (std::min (band.below, 84) - 20, 0) - 20, 0);
    // Example: a face 200 wide gives a room 124 wide.
    const auto roomWidth = std::max (std::max (std::max (face.getWidth() - 20, 0) - 20, 0) - 36, 0);

    ReverbRoom room;
    // Depth runs from 10 to 28 with the size and line thickness from 1 to 3.6 with the damping.
    // The circle's line is 0.4 thinner but never under 1.
    room.depth = juce::roundToInt (18.0f * clampShown (size, 0.0f, 1.0f) + 10.0f);
    room.lineThickness = 2.6f * clampShown (damping, 0.0f, 1.0f) + 1.0f;
    room.circleThickness = std::max (room.lineThickness - 0.4f, 1.0f);

    // dx and dy cap the perspective offset at the room's size, so the front never gets a negative
    // size. When dx equals the depth, the back's left edge lands at face.x + 38.
    const auto dx = std::min (roomWidth, room.depth);
    const auto dy = std::min (roomHeight, room.depth / 2);
    const auto width = roomWidth - dx, height = roomHeight - dy;
    const Rect front { face.getX() + 38 + dx, band.y0 + 26, width, height };
    room.front = front.toFloat();
    room.back = front.translated (-room.depth, room.depth / 2).toFloat();

    const auto centre = (room.front.getCentre() + room.back.getCentre()) * 0.5f;
    // The radius is 5 at no mix. At full mix it is 22 percent of the front's smaller side, so 60
    // gives 13.2.
    const auto radius = (0.22f * (float) std::min (width, height) - 5.0f) * clampShown (mix, 0.0f, 1.0f) + 5.0f;
    room.circle = centredOn (centre.x, centre.y, 2.0f * radius, 2.0f * radius);
    return room;
}

//==============================================================================
ModulationDisplay modulationDisplay (Rect face, int mixKnobX) noexcept
{
    const auto band = pictureBand (face);
    const auto x = face.getX();
    // The display runs from 10 px inside the face's left to 6 px left of the mix knob, inset a
    // further 10 at each end. Example: x 0 and a knob at 200 give a display from 20 to 184.
    return { std::min (x + 10, mixKnobX - 6) + 10, std::max (std::max (mixKnobX - 6 - (x + 10), 0) - 20, 0), band.y0 + 22,
             std::max (std::min (band.below, 82) - 20, 0) };
}

RectF modulationDisc (ModulationDisplay d, float mix) noexcept
{
    // The disc's radius is 8 at no mix and 42 percent of the display's smaller side at full mix.
    const auto radius = (0.42f * (float) std::min (d.height, d.width) - 8.0f) * clampShown (mix, 0.0f, 1.0f) + 8.0f;
    return centredOn ((float) d.left + (float) d.width * 0.5f, (float) d.top + (float) d.height * 0.5f, 2.0f * radius,
                      2.0f * radius);
}

float modulationLineThickness (float feedback) noexcept
{
    // Thickness is 1 px at no feedback, growing 3 px per unit of feedback.
    return 3.0f * clampShown (feedback, 0.0f, (float) ChainRanges::ChorusFeedback.high) + 1.0f;
}

ChorusWaves chorusWaves (ModulationDisplay d, float depth, float centre) noexcept
{
    const auto amount = clampShown (depth, 0.0f, 1.0f);
    ChorusWaves waves;
    // Amplitude runs from 4 to 22 percent of the display height with depth, and the cycle count
    // from 1.2 to 2.2.
    waves.amplitude = (0.22f * (float) d.height - 4.0f) * amount + 4.0f;
    waves.cycles = amount + 1.2f;
    waves.middle = (float) (d.top + d.height / 2);
    waves.left = (float) d.left;
    waves.span = (float) std::max (d.width, 1);
    // The lower wave runs a quarter wave ahead at 200, three quarters at 2000.
    waves.offset = (clampShown (centre, lowestCentre, highestCentre) - lowestCentre) * pi / centreSpan - pi / 2.0f;
    return waves;
}

juce::Point<float> ChorusWaves::point (int wave, int index, float phase) const noexcept
{
    // index 0 is the left end and index waveSegments the right. The upper wave rides 12 above the
    // middle and the lower wave 12 below, half a turn plus offset ahead.
    const auto u = (float) index / (float) waveSegments;
    const auto angle = u * 2.0f * pi * cycles + finiteOrZero (phase);
    if (wave == 0)
        return { left + u * span, middle - 12.0f + amplitude * std::sin (angle) };
    return { left + u * span, middle + 12.0f + amplitude * std::sin (angle + pi + offset) };
}

PhaserLines phaserLines (ModulationDisplay d, float depth, float centre, float phase) noexcept
{
    constexpr float lineLength = 18.0f, swing = 10.0f;
    // The lines spread over 42 to 82 percent of the width with depth, spaced a fifth of the spread
    // apart and centred on the display.
    const auto spread = (0.42f + 0.40f * clampShown (depth, 0.0f, 1.0f)) * (float) d.width;
    const auto step = spread / 5.0f;
    const auto firstX = (float) (d.width / 2 + d.left) - spread / 2.0f;

    PhaserLines lines;
    lines.rowShift = (clampShown (centre, lowestCentre, highestCentre) - lowestCentre) * 12.0f / centreSpan - 6.0f;
    const auto top = (float) (d.top + 12) + lines.rowShift;
    const auto bottom = (float) (d.top + d.height - 28) + lines.rowShift;
    for (int i = 0; i < phaserLineCount; ++i)
    {
        const auto x = firstX + (float) i * step;
        const auto n = swing * std::sin (0.4f * (float) i + finiteOrZero (phase));
        lines.top[(size_t) i] = { x + n, top, x + n, top + lineLength };
        lines.bottom[(size_t) i] = { x - n, bottom, x - n, bottom + lineLength };
    }
    return lines;
}

//==============================================================================
float frequencyToPosition (float frequency, float lowest, float highest) noexcept
{
    // Logarithmic: lowest gives 0 and highest gives 1. For 20 to 20000 Hz, about 632 Hz (the
    // geometric mean) gives 0.5. lowest must be positive and below highest.
    return std::log (std::clamp (frequency, lowest, highest) / lowest) / std::log (highest / lowest);
}

Rect spectrumBox (Rect face) noexcept
{
    // Example: a face 300 high gives hc 280, title 30, rest 238 and labels 18, so the box starts
    // 64 down and is 220 high.
    const auto hc = std::max (face.getHeight() - 20, 0);
    const auto title = std::min (hc, 30);
    const auto rest = std::max (hc - title - 12, 0);
    const auto labels = std::min (rest, 18);
    return { face.getX() + 14, face.getY() + title + 16 + labels, std::max (std::max (face.getWidth() - 24, 0) - 4, 0),
             rest - labels };
}

RectF spectrumLabelArea (Rect box, int index) noexcept
{
    constexpr int width = 34;
    int x = box.getX();
    // The first label is flush with the box's left and the last with its right. Labels in between
    // are centred over their frequency's position across the same 8-px inset span spectrumPoint
    // uses.
    if (index >= spectrumLabelCount - 1)
        x = box.getRight() - width;
    else if (index > 0)
        x = box.getX() + 8
          + rounded ((double) (box.getWidth() - 16)
                     * frequencyToPosition (spectrumLabelFrequencies[(size_t) index], spectrumLowest, spectrumHighest))
          - width / 2;
    return Rect (x, box.getY() - 16, width, 12).toFloat();
}

SpectrumGrid spectrumGrid (Rect box) noexcept
{
    SpectrumGrid grid;
    // Three row lines at the quarters and five column lines at the sixths, inside a 6-px inset.
    // Example: inner height 208 puts the rows 52, 104 and 156 below the inset.
    const auto innerWidth = box.getWidth() - 12, innerHeight = box.getHeight() - 12;
    if (innerWidth > 0)
        for (int i = 1; i <= 3; ++i)
            grid.rows[(size_t) grid.rowCount++] = { box.getX() + 6, box.getY() + 6 + rounded (i * 0.25 * innerHeight), innerWidth, 1 };
    if (innerHeight > 0)
        for (int j = 1; j <= 5; ++j)
            grid.columns[(size_t) grid.columnCount++] = { box.getX() + 6 + rounded (j * innerWidth / 6.0), box.getY() + 6, 1,
                                                          innerHeight };
    return grid;
}

Rect spectrumBypassLine (Rect box) noexcept
{
    const auto width = box.getWidth() - 16;
    // A box 16 or less wide gets an empty line.
    if (width <= 0)
        return {};
    return { box.getX() + 8, box.getY() + box.getHeight() / 2, width, 1 };
}

juce::Point<float> spectrumPoint (Rect box, int band, int bandCount, float level) noexcept
{
    // Band 0 sits at the left inset and the last band at the right. A single band sits at the
    // left. Level 1 reaches 8 px below the box's top, since the floor is 8 above its bottom.
    const auto across = bandCount > 1 ? (float) band / (float) (bandCount - 1) : 0.0f;
    return { (float) box.getX() + 8.0f + across * (float) (box.getWidth() - 16),
             spectrumFloor (box) - clampShown (level, 0.0f, 1.0f) * (float) (box.getHeight() - 16) };
}

float spectrumFloor (Rect box) noexcept
{
    return (float) (box.getBottom() - 8);
}
} // namespace FaceGeometry
