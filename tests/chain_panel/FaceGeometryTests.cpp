// The numbers the module faces draw: worked out by hand from the face rules, at the window's
// content height of 208 with the face at the content's left edge unless a row says otherwise.
#include "views/chain/ModuleFaceGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using Rect = juce::Rectangle<int>;
using RectF = juce::Rectangle<float>;
using namespace FaceGeometry;

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float pi = juce::MathConstants<float>::pi;

void expectNear (RectF actual, RectF expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR (actual.getX(), expected.getX(), tolerance) << actual.toString();
    EXPECT_NEAR (actual.getY(), expected.getY(), tolerance) << actual.toString();
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), tolerance) << actual.toString();
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), tolerance) << actual.toString();
}

bool isFinite (RectF r)
{
    return std::isfinite (r.getX()) && std::isfinite (r.getY()) && std::isfinite (r.getWidth()) && std::isfinite (r.getHeight());
}
} // namespace

// The title sits between the bypass dot (14 px) and the close cross (26 px), 18 px high.
TEST (FaceGeometry, TitleArea)
{
    const std::pair<Rect, Rect> rows[] = {
        { { 0, 0, 166, 208 }, { 26, 10, 102, 18 } },   // every width in use: (x + 26, y + 10, w - 64, 18)
        { { 130, 0, 100, 208 }, { 156, 10, 36, 18 } }, // the narrowest, a Utility after the input strip
        { { 10, 5, 214, 40 }, { 36, 15, 150, 18 } },   // 28 px tall or more: still 18 high
        { { 0, 0, 448, 20 }, { 26, 10, 384, 10 } },    // shorter: what is left under the margin
        { { 0, 0, 30, 208 }, { 18, 10, 0, 18 } },      // too narrow for the close cross
        { { 0, 0, 0, 0 }, { 12, 10, 0, 0 } },
    };
    for (const auto& [face, title] : rows)
        EXPECT_EQ (titleArea (face), title) << face.toString();

    EXPECT_EQ (inputTitleArea ({ 0, 0, 120, 208 }), Rect (12, 10, 96, 18));
    EXPECT_EQ (inputTitleArea ({ 0, 0, 120, 12 }), Rect (12, 10, 96, 2));
    expectNear (frameOf ({ 0, 0, 166, 208 }), { 0.5f, 0.5f, 165.0f, 207.0f });
}

TEST (FaceGeometry, TextsAroundTheControls)
{
    struct Row
    {
        const char* what;
        Rect control;
        LabelPlacement placement;
        Rect caption, value;
    };
    const Row rows[] = {
        { "dynamics knob", { 27, 44, 60, 60 }, dynamicsLabels, { 15, 36, 84, 12 }, { 9, 98, 96, 14 } },
        { "EQ gain slider", { 22, 44, 18, 80 }, eqLabels, { 10, 36, 42, 12 }, { 10, 126, 42, 14 } },
        { "makeup slider", { 202, 49, 18, 128 }, makeupLabels, { 184, 39, 54, 12 }, { 178, 179, 66, 14 } },
        { "Delay knob", { 13, 128, 58, 58 }, echoLabels, { 1, 120, 82, 12 }, { -3, 180, 90, 14 } },
        { "Chorus knob", { 14, 126, 58, 58 }, modulationLabels, { -4, 118, 94, 12 }, { -6, 178, 98, 14 } },
        { "Utility gain", { 21, 48, 58, 58 }, gainLabels, { 7, 38, 86, 12 }, { 3, 100, 94, 14 } },
        { "Utility pan", { 21, 132, 58, 58 }, panLabels, { 7, 122, 86, 12 }, { 3, 182, 94, 14 } },
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ (captionArea (row.control, row.placement), row.caption.toFloat()) << row.what;
        EXPECT_EQ (valueArea (row.control, row.placement), row.value.toFloat()) << row.what;
    }

    // Under the big knobs: the input gain and the Filter's mode 8 px above the knob's bottom,
    // the Saturation's drive 6 px above it.
    EXPECT_EQ (labelUnderKnob ({ 0, 0, 120, 208 }, { 20, 86, 80, 80 }), Rect (12, 158, 96, 16));
    EXPECT_EQ (labelUnderKnob ({ 130, 0, 166, 208 }, { 177, 118, 72, 72 }), Rect (142, 182, 142, 16));
    EXPECT_EQ (driveValueArea ({ 0, 0, 140, 208 }, { 35, 96, 70, 70 }), Rect (28, 160, 84, 16));

    // The guide line runs down the slider's middle, 4 px short of either end.
    const auto guide = guideLine ({ 22, 44, 18, 80 });
    EXPECT_EQ (guide.getStart(), juce::Point<float> (31.0f, 48.0f));
    EXPECT_EQ (guide.getEnd(), juce::Point<float> (31.0f, 120.0f));
}

// Fills rise from 2 px above a bar's bottom, at most 136 px; a level that is not a finite
// number fills nothing.
TEST (FaceGeometry, MeterFills)
{
    const Rect compressor { 0, 0, 260, 208 };
    const auto bars = meterPair (compressor, MeterTop::underKnobTitle, 0.0f, 0.0f);
    EXPECT_EQ (bars.inputBar, RectF (10, 44, 10, 140));
    EXPECT_EQ (bars.outputBar, RectF (240, 44, 10, 140));

    struct Row
    {
        float level, fillTop, fillHeight;
    };
    const Row rows[] = {
        { 0.0f, 182.0f, 0.0f },     { 0.5f, 114.0f, 68.0f },   { 1.0f, 46.0f, 136.0f }, { 1.7f, 46.0f, 136.0f },
        { -0.3f, 182.0f, 0.0f },    { notANumber, 182.0f, 0.0f }, { infinity, 182.0f, 0.0f }, { -infinity, 182.0f, 0.0f },
    };
    for (const auto& row : rows)
    {
        const auto pair = meterPair (compressor, MeterTop::underKnobTitle, row.level, 0.25f);
        expectNear (pair.inputFill, { 12.0f, row.fillTop, 6.0f, row.fillHeight });
        expectNear (pair.outputFill, { 242.0f, 148.0f, 6.0f, 34.0f });
    }

    // The bar top: under the title band on the Compressor and Noise Gate, 44 px down on the
    // Limiter and Saturation whatever the height.
    EXPECT_EQ (meterPair ({ 0, 0, 260, 40 }, MeterTop::underKnobTitle, 0, 0).inputBar.getY(), 38.0f);
    EXPECT_EQ (meterPair ({ 0, 0, 260, 30 }, MeterTop::underKnobTitle, 0, 0).inputBar.getY(), 28.0f);
    EXPECT_EQ (meterPair ({ 500, 0, 150, 30 }, MeterTop::fixed, 0, 0).inputBar, RectF (510, 44, 10, 140));
    EXPECT_EQ (meterPair ({ 500, 0, 150, 208 }, MeterTop::fixed, 0, 0).outputBar, RectF (630, 44, 10, 140));
}

TEST (FaceGeometry, FilterBoxAndCurve)
{
    EXPECT_EQ (filterBox ({ 0, 0, 166, 208 }), Rect (10, 34, 146, 69)); // 0.33 x 208 = 68.6
    EXPECT_EQ (filterBox ({ 130, 0, 166, 30 }), Rect (140, 20, 146, 10));
    EXPECT_EQ (filterBox ({ 0, 0, 10, 0 }), Rect (10, 10, 0, 0));

    // The three shapes at their ends and middles: 0.12 is the floor, 0.88 the top.
    struct Row
    {
        float position, amount, level;
    };
    const Row rows[] = {
        { 0.0f, -1.0f, 0.88f }, { 0.4f, -1.0f, 0.88f }, { 1.0f, -1.0f, 0.12f }, // low-pass
        { 0.0f, 0.0f, 0.12f },  { 0.5f, 0.0f, 0.88f },  { 1.0f, 0.0f, 0.12f },  // band
        { 0.0f, 1.0f, 0.12f },  { 0.6f, 1.0f, 0.88f },  { 1.0f, 1.0f, 0.88f },  // high-pass
        { 0.0f, -0.5f, 0.5f },  { 0.5f, notANumber, 0.88f },                    // halfway; no number: the band
    };
    for (const auto& row : rows)
        EXPECT_NEAR (filterCurveLevel (row.position, row.amount), row.level, 1e-5f) << row.position << ", " << row.amount;

    // At -0.5 every point lies halfway between the low-pass and the band shapes.
    for (float m = 0.0f; m <= 1.0f; m += 0.05f)
        EXPECT_NEAR (filterCurveLevel (m, -0.5f), 0.5f * (filterCurveLevel (m, -1.0f) + filterCurveLevel (m, 0.0f)), 1e-6f) << m;

    EXPECT_FLOAT_EQ (smoothStep (0.2f, 0.4f, 0.3f), 0.5f);
    EXPECT_FLOAT_EQ (smoothStep (0.2f, 0.4f, 0.1f), 0.0f);
    EXPECT_FLOAT_EQ (smoothStep (0.2f, 0.4f, 0.5f), 1.0f);

    // One point per pixel column, from the box's left edge to its right.
    const Rect box { 10, 34, 146, 69 };
    EXPECT_EQ (filterCurvePoint (box, 0, 0.0f), juce::Point<float> (10.0f, 103.0f - 69.0f * 0.12f));
    EXPECT_EQ (filterCurvePoint (box, 145, 0.0f), juce::Point<float> (155.0f, 103.0f - 69.0f * 0.12f));
    EXPECT_NEAR (filterCurvePoint (box, 73, 0.0f).y, 103.0f - 69.0f * 0.88f, 1e-4f);
    EXPECT_EQ (filterCurvePoint ({ 0, 0, 1, 10 }, 0, -1.0f), juce::Point<float> (0.0f, 10.0f - 8.8f));
}

// Delay: 6 echoes 16 px apart at 20 ms, 3 echoes 36 px apart at 2000 ms; brighter with more
// feedback; the source circle grows with the mix.
TEST (FaceGeometry, DelayEchoTrail)
{
    const Rect face { 0, 0, 214, 208 };
    struct Row
    {
        float timeMs;
        int echoes;
        float spacing;
    };
    const Row rows[] = { { 20, 6, 8 }, { 2000, 3, 18 }, { 350, 6, 9.6667f }, { 1010, 4, 13 }, // halves to even
                         { 380, 5, 9.8182f }, { 5, 6, 8 }, { 5000, 3, 18 }, { notANumber, 6, 8 } };
    for (const auto& row : rows)
    {
        const auto trail = echoTrail (face, row.timeMs, 0.3f, 0.25f);
        EXPECT_EQ (trail.echoCount, row.echoes) << row.timeMs;
        EXPECT_NEAR (trail.spacing, row.spacing, 1e-3f) << row.timeMs;
        EXPECT_NEAR (trail.echoes[1].getCentreX() - trail.echoes[0].getCentreX(), 2.0f * row.spacing, 1e-3f);
    }

    // No mix and no feedback at 20 ms: the source of radius 7 at 35, 72; echoes from 12 x 20
    // to 24 x 44, fading from 0.18 to the floor.
    const auto quiet = echoTrail (face, 20, 0, 0);
    expectNear (quiet.source, { 28, 65, 14, 14 });
    expectNear (quiet.echoes[0], { 50, 62, 12, 20 });
    expectNear (quiet.echoes[5], { 124, 50, 24, 44 });
    EXPECT_NEAR (quiet.alphas[0], 0.18f, 1e-5f);
    EXPECT_NEAR (quiet.alphas[5], 0.05f, 1e-5f);

    const auto full = echoTrail (face, 20, 0.95f, 1);
    expectNear (full.source, { 28, 56, 32, 32 }); // radius 16 at 44, 72
    EXPECT_NEAR (full.echoes[0].getCentreX(), 74.0f, 1e-4f);
    EXPECT_NEAR (full.alphas[0], 1.0f, 1e-5f);
    EXPECT_NEAR (full.alphas[5], 0.70f, 1e-5f);
    EXPECT_NEAR (echoTrail (face, 20, 2.0f, 1).alphas[5], 0.70f, 1e-5f); // feedback clamped to 0.95

    // A face further along and lower moves the trail with it; a short face raises the row.
    EXPECT_NEAR (echoTrail ({ 300, 10, 214, 208 }, 20, 0, 0).source.getCentre().y, 82.0f, 1e-4f);
    EXPECT_NEAR (echoTrail ({ 300, 0, 214, 208 }, 20, 0, 0).source.getCentre().x, 335.0f, 1e-4f);
    EXPECT_NEAR (echoTrail ({ 0, 0, 214, 30 }, 20, 0, 0).source.getCentre().y, 10.0f + 0.0f + 16.0f, 1e-4f);
}

// Reverb: the back box stands o = 10..28 px left and o / 2 down, lines 1 to 3.6 px thick.
TEST (FaceGeometry, ReverbRoom)
{
    const Rect face { 0, 0, 214, 208 }; // room 138 x 44 before the depth is taken off
    struct Row
    {
        float size, damping;
        int depth;
        RectF front, back;
        float line, circleLine;
    };
    const Row rows[] = {
        { 0, 0, 10, { 48, 50, 128, 39 }, { 38, 55, 128, 39 }, 1.0f, 1.0f },
        { 1, 1, 28, { 66, 50, 110, 30 }, { 38, 64, 110, 30 }, 3.6f, 3.2f },
        { 0.5f, 0.5f, 19, { 57, 50, 119, 35 }, { 38, 59, 119, 35 }, 2.3f, 1.9f },
        { notANumber, 2.0f, 10, { 48, 50, 128, 39 }, { 38, 55, 128, 39 }, 3.6f, 3.2f },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.size);
        const auto room = reverbRoom (face, row.size, row.damping, 0.25f);
        EXPECT_EQ (room.depth, row.depth);
        expectNear (room.front, row.front);
        expectNear (room.back, row.back);
        EXPECT_NEAR (room.lineThickness, row.line, 1e-5f);
        EXPECT_NEAR (room.circleThickness, row.circleLine, 1e-5f);
    }

    // The circle sits between the two boxes' centres and grows with the mix.
    const auto dry = reverbRoom (face, 0, 0, 0);
    expectNear (dry.circle, { 102, 67, 10, 10 });
    const auto wet = reverbRoom (face, 0, 0, 1);
    EXPECT_EQ (wet.circle.getCentre(), juce::Point<float> (107.0f, 72.0f));
    EXPECT_NEAR (wet.circle.getWidth(), 2.0f * 0.22f * 39.0f, 1e-4f);

    // Too short or too narrow: flat boxes, never negative.
    const auto flat = reverbRoom ({ 0, 0, 214, 40 }, 1, 0, 1);
    EXPECT_EQ (flat.front.getHeight(), 0.0f);
    EXPECT_EQ (flat.back.getY(), flat.front.getY() + 14.0f);
    EXPECT_GE (flat.circle.getWidth(), 0.0f);
    const auto narrow = reverbRoom ({ 0, 0, 60, 208 }, 1, 0, 1);
    EXPECT_EQ (narrow.front.getWidth(), 0.0f);
    EXPECT_EQ (narrow.front.getX(), 38.0f);
}

// Chorus and Phaser: the display left of the mix knob; the disc from 8 px to 0.42 of the
// display; waves of 4 px and 1.2 cycles at no depth; phaser rows shifted -6 to +6.
TEST (FaceGeometry, ModulationDisplayDiscAndWaves)
{
    const Rect face { 0, 0, 290, 208 };
    const auto display = modulationDisplay (face, 217); // the mix knob's left edge
    EXPECT_EQ (display.left, 20);
    EXPECT_EQ (display.width, 181);
    EXPECT_EQ (display.top, 46);
    EXPECT_EQ (display.height, 62);

    const auto moved = modulationDisplay ({ 500, 10, 290, 208 }, 717);
    EXPECT_EQ (moved.left, 520);
    EXPECT_EQ (moved.top, 56);
    const auto squeezed = modulationDisplay ({ 0, 0, 290, 30 }, 5);
    EXPECT_EQ (squeezed.width, 0);
    EXPECT_EQ (squeezed.height, 0);
    EXPECT_EQ (squeezed.left, 9);

    struct DiscRow
    {
        float mix, radius;
    };
    for (const auto& row : { DiscRow { 0.0f, 8.0f }, DiscRow { 1.0f, 0.42f * 62.0f }, DiscRow { 0.5f, 0.5f * (0.42f * 62.0f + 8.0f) },
                             DiscRow { notANumber, 8.0f } })
    {
        const auto disc = modulationDisc (display, row.mix);
        EXPECT_NEAR (disc.getWidth(), 2.0f * row.radius, 1e-4f) << row.mix;
        EXPECT_EQ (disc.getCentre(), juce::Point<float> (110.5f, 77.0f));
    }
    EXPECT_EQ (modulationDisc (squeezed, 0).getWidth(), 16.0f);
    EXPECT_EQ (modulationDisc (squeezed, 1).getWidth(), 0.0f); // shrinks to nothing, never below
    EXPECT_NEAR (modulationLineThickness (0.0f), 1.0f, 1e-6f);
    EXPECT_NEAR (modulationLineThickness (0.95f), 3.85f, 1e-6f);

    struct WaveRow
    {
        float depth, amplitude, cycles;
    };
    for (const auto& row : { WaveRow { 0, 4, 1.2f }, WaveRow { 1, 0.22f * 62, 2.2f }, WaveRow { notANumber, 4, 1.2f } })
    {
        const auto waves = chorusWaves (display, row.depth, 700);
        EXPECT_NEAR (waves.amplitude, row.amplitude, 1e-4f) << row.depth;
        EXPECT_NEAR (waves.cycles, row.cycles, 1e-5f) << row.depth;
    }

    // The upper wave starts at the display's left edge 12 px above its middle and moves with
    // the phase; the lower runs a quarter wave ahead at a centre of 200, three at 2000.
    const auto waves = chorusWaves (display, 0, 200);
    EXPECT_EQ (waves.point (0, 0, 0.0f), juce::Point<float> (20.0f, 65.0f));
    EXPECT_NEAR (waves.point (0, 64, 0.0f).x, 201.0f, 1e-4f);
    EXPECT_NEAR (waves.point (0, 0, pi / 2).y, 65.0f + 4.0f, 1e-4f);
    EXPECT_NEAR (waves.point (1, 0, 0.0f).y, 89.0f + 4.0f * std::sin (pi / 2), 1e-4f);
    EXPECT_NEAR (chorusWaves (display, 0, 2000).point (1, 0, 0.0f).y, 89.0f + 4.0f * std::sin (3 * pi / 2), 1e-4f);
    EXPECT_NEAR (waves.point (0, 16, 0.0f).y, 65.0f + 4.0f * std::sin (0.25f * 2 * pi * 1.2f), 1e-4f);

    // Phaser: six lines spread over 0.42 to 0.82 of the display, rows raised at 200 and
    // lowered at 2000, swinging opposite ways.
    struct LineRow
    {
        float centre, shift;
    };
    for (const auto& row : { LineRow { 200, -6 }, LineRow { 2000, 6 }, LineRow { 1100, 0 } })
    {
        const auto lines = phaserLines (display, 0, row.centre, 0);
        EXPECT_NEAR (lines.rowShift, row.shift, 1e-4f) << row.centre;
        EXPECT_NEAR (lines.top[0].getStartY(), 58.0f + row.shift, 1e-4f);
        EXPECT_NEAR (lines.bottom[0].getStartY(), 80.0f + row.shift, 1e-4f);
        EXPECT_NEAR (lines.top[0].getLength(), 18.0f, 1e-4f);
    }
    const auto still = phaserLines (display, 0, 1100, 0);
    const auto spread = 0.42f * 181.0f;
    EXPECT_NEAR (still.top[0].getStartX(), 110.0f - spread / 2, 1e-3f); // the first line swings 0 at phase 0
    EXPECT_NEAR (still.top[5].getStartX() + still.bottom[5].getStartX(), 2 * (110.0f + spread / 2), 1e-3f);
    EXPECT_NEAR (still.top[5].getStartX() - still.bottom[5].getStartX(), 20.0f * std::sin (2.0f), 1e-3f);
    const auto wide = phaserLines (display, 1, 1100, pi / 2);
    EXPECT_NEAR (wide.top[0].getStartX() - wide.bottom[0].getStartX(), 20.0f, 1e-3f);
    EXPECT_NEAR (wide.bottom[5].getStartX() - wide.bottom[0].getStartX(), 0.82f * 181.0f - 10.0f * (std::sin (2.0f + pi / 2) - 1.0f),
                 1e-3f);
}

// Spectrum: the box under the labels, the labels over their frequencies on a log scale from
// 30 Hz to 20 kHz, the grid and the curve's points.
TEST (FaceGeometry, SpectrumBoxLabelsAndCurve)
{
    EXPECT_EQ (spectrumBox ({ 0, 0, 448, 208 }), Rect (14, 64, 420, 128));
    EXPECT_EQ (spectrumBox ({ 300, 0, 448, 200 }), Rect (314, 64, 420, 120)); // above the scroll bar
    EXPECT_EQ (spectrumBox ({ 0, 0, 28, 80 }), Rect (14, 64, 0, 0));
    EXPECT_EQ (spectrumBox ({ 0, 0, 448, 30 }), Rect (14, 26, 420, 0));

    const Rect box { 14, 64, 420, 128 };
    const int labelLefts[] = { 14, 80, 148, 223, 291, 366, 400 };
    for (int i = 0; i < spectrumLabelCount; ++i)
        EXPECT_EQ (spectrumLabelArea (box, i), RectF ((float) labelLefts[i], 48.0f, 34.0f, 12.0f)) << i;
    EXPECT_FLOAT_EQ (frequencyToPosition (30, 30, 20000), 0.0f);
    EXPECT_FLOAT_EQ (frequencyToPosition (20000, 30, 20000), 1.0f);
    EXPECT_FLOAT_EQ (frequencyToPosition (10, 30, 20000), 0.0f);
    EXPECT_NEAR (frequencyToPosition (1000, 30, 20000), std::log (1000.0 / 30.0) / std::log (20000.0 / 30.0), 1e-6);

    const auto grid = spectrumGrid (box);
    ASSERT_EQ (grid.rowCount, 3);
    ASSERT_EQ (grid.columnCount, 5);
    EXPECT_EQ (grid.rows[0], Rect (20, 99, 408, 1));
    EXPECT_EQ (grid.rows[2], Rect (20, 157, 408, 1));
    EXPECT_EQ (grid.columns[0], Rect (88, 70, 1, 116));
    EXPECT_EQ (grid.columns[4], Rect (360, 70, 1, 116));
    EXPECT_EQ (spectrumGrid ({ 14, 64, 420, 0 }).columnCount, 0);
    EXPECT_EQ (spectrumGrid ({ 14, 64, 420, 0 }).rowCount, 3);
    EXPECT_EQ (spectrumGrid ({ 14, 64, 10, 100 }).rowCount, 0);

    EXPECT_EQ (spectrumBypassLine (box), Rect (22, 128, 404, 1));
    EXPECT_TRUE (spectrumBypassLine ({ 14, 64, 16, 100 }).isEmpty());

    // Bands spread evenly by index, 8 px in from the box; zero sits 8 px above its bottom.
    struct Row
    {
        int band;
        float level;
        juce::Point<float> point;
    };
    const Row rows[] = { { 0, 0.0f, { 22, 184 } },  { 47, 1.0f, { 426, 72 } },     { 47, 3.0f, { 426, 72 } },
                         { 0, -1.0f, { 22, 184 } }, { 0, notANumber, { 22, 184 } }, { 0, infinity, { 22, 184 } },
                         { 0, 0.5f, { 22, 128 } } };
    for (const auto& row : rows)
        EXPECT_EQ (spectrumPoint (box, row.band, 48, row.level), row.point) << row.band << " at " << row.level;
    EXPECT_EQ (spectrumFloor (box), 184.0f);
}

// No shape of any face is built from a value that is not a finite number.
TEST (FaceGeometry, ValuesThatAreNotNumbersDrawAsZero)
{
    for (const auto bad : { notANumber, infinity, -infinity })
    {
        const auto trail = echoTrail ({ 0, 0, 214, 208 }, bad, bad, bad);
        EXPECT_TRUE (isFinite (trail.source));
        for (int i = 0; i < trail.echoCount; ++i)
        {
            EXPECT_TRUE (isFinite (trail.echoes[(size_t) i]));
            EXPECT_TRUE (std::isfinite (trail.alphas[(size_t) i]));
        }

        const auto room = reverbRoom ({ 0, 0, 214, 208 }, bad, bad, bad);
        for (const auto& r : { room.front, room.back, room.circle })
            EXPECT_TRUE (isFinite (r));
        EXPECT_TRUE (std::isfinite (room.lineThickness));

        const auto display = modulationDisplay ({ 0, 0, 290, 208 }, 217);
        EXPECT_TRUE (isFinite (modulationDisc (display, bad)));
        EXPECT_TRUE (std::isfinite (modulationLineThickness (bad)));
        const auto waves = chorusWaves (display, bad, bad);
        for (int i = 0; i <= waveSegments; ++i)
            for (int wave = 0; wave < 2; ++wave)
                EXPECT_TRUE (std::isfinite (waves.point (wave, i, bad).y));
        for (const auto& line : phaserLines (display, bad, bad, bad).top)
            EXPECT_TRUE (std::isfinite (line.getStartX()) && std::isfinite (line.getStartY()));

        const auto meters = meterPair ({ 0, 0, 150, 208 }, MeterTop::fixed, bad, bad);
        EXPECT_EQ (meters.inputFill.getHeight(), 0.0f);
        EXPECT_EQ (meters.outputFill.getHeight(), 0.0f);
        EXPECT_TRUE (std::isfinite (filterCurvePoint ({ 10, 34, 146, 69 }, 20, bad).y));
        EXPECT_TRUE (std::isfinite (spectrumPoint ({ 14, 64, 420, 128 }, 3, 48, bad).y));
    }
}
