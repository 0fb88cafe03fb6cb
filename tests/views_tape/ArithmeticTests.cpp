// The tape view's arithmetic as tables: counter, span, the timer's steps, scrub and
// wheel, typed fields and the arming toggle.
#include "views/RecordArming.h"
#include "views/TapeViewState.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Sample rate for most rows; 48000 samples make one second of tape.
constexpr double rate = 48000.0;
// One timer interval in seconds, given as a tick's elapsed time and added to the clock between
// ticks.
constexpr double tick = 0.033;
// Lets the blink test sample the alpha at half and whole periods.
constexpr double pi = juce::MathConstants<double>::pi;
} // namespace

// The counter reads minutes:seconds:hundredths and never folds minutes into hours, so 3600 s shows
// 60:00:00 and 754.5 s shows 12:34:50.
TEST (TapeViewArithmetic, CounterTexts)
{
    // Hundredths are cut, not rounded: 59.999 s gives 0:59:99 and not 1:00:00. A negative position
    // shows as zero.
    const struct { double seconds, sampleRate; const char* text; } rows[] = {
        { 0.0, rate, "0:00:00" },
        { 75.5, rate, "1:15:50" },
        { 3600.0, rate, "60:00:00" },
        { 59.999, rate, "0:59:99" },
        { 61.25, 44100.0, "1:01:25" },
        { 754.5, rate, "12:34:50" },
        { -2.0, rate, "0:00:00" },
    };
    // Each row turns seconds into samples at its own rate, so the 61.25 s row at 44100 checks that
    // the rate divides back out.
    for (const auto& row : rows)
        EXPECT_EQ (formatCounter (row.seconds * row.sampleRate, row.sampleRate), row.text) << row.seconds;

    // With the rate raised to 1, 150 samples are 150 s, which reads 2:30:00.
    EXPECT_EQ (formatCounter (150.0, 0.0), "2:30:00"); // a rate below 1 counts as 1
}

// The span is 4 beats at zoom 1, 16 at zoom 0.5 and 64 at zoom 0, so each half step of zoom
// changes the span fourfold. A zoom outside 0 to 1 acts as the nearer end.
TEST (TapeViewArithmetic, VisibleSpanFromZoomAndTempo)
{
    // One beat at 120 bpm is 48000 * 60 / 120 = 24000 samples.
    const double beat = rate * 60.0 / 120.0;
    // At 10 bpm the expected beat is 2 s, which is the beat of 30 bpm, so a tempo that low is
    // treated as 30.
    const struct { double zoom; double bpm; double span; } rows[] = {
        { 1.0, 120.0, 4 * beat },   { 0.5, 120.0, 16 * beat }, { 0.0, 120.0, 64 * beat },
        { 2.0, 120.0, 4 * beat },   { -1.0, 120.0, 64 * beat }, { 1.0, 10.0, 4 * rate * 2.0 },
    };
    for (const auto& row : rows)
        EXPECT_NEAR (visibleSpan (row.zoom, rate, row.bpm), row.span, 1e-6) << row.zoom << " " << row.bpm;
    EXPECT_EQ (visibleSpan (1.0, 0.0, 120.0), 1.0); // never below one sample
}

// tickSeconds returns the difference between the previous and current clock. It gives 0 when the
// clock went back and maxTickSeconds when more than that passed, as 5 s does.
TEST (TapeViewArithmetic, TickTimeIsLimitedAndNeverNegative)
{
    EXPECT_NEAR (tickSeconds (100.0, 100.033), 0.033, 1e-9);
    EXPECT_EQ (tickSeconds (100.0, 99.0), 0.0);
    EXPECT_EQ (tickSeconds (100.0, 105.0), maxTickSeconds);
}

TEST (TapeViewArithmetic, DisplayPositionFollowsTheTransport)
{
    const auto step = rate * tick; // 1584 samples
    // Each row gives the display position before one 0.033 s tick and the expected one after it.
    // The transport's three flags are, in order, playing, rewinding and reversing, as the row
    // labels show.
    const struct
    {
        const char* what;
        TapeTransportReading transport;
        // When true, the engine's position is used as it stands, even while playing.
        bool scrubbing;
        // While playing, the result is the engine position plus one step (48000 + 1584 = 49584),
        // unless the display is already ahead. A lead of 416 samples is kept, but a lead of 2401
        // samples, just over 50 ms, is pulled back.
        double display, expected;
    } rows[] = {
        { "stopped: the engine's position", { 1000.0, rate, false, false, false, 0 }, false, 500.0, 1000.0 },
        { "playing: extrapolated", { 48000.0, rate, true, false, false, 0 }, false, 49000.0, 48000.0 + step },
        { "playing: never back when slightly ahead", { 48000.0, rate, true, false, false, 0 }, false, 50000.0, 50000.0 },
        { "playing: jumps back when 50 ms ahead", { 48000.0, rate, true, false, false, 0 }, false, 48000.0 + step + 2401.0, 48000.0 + step },
        { "rewinding: 12 times play speed", { 96000.0, rate, false, true, false, 0 }, false, 100000.0, 96000.0 - 12.0 * step },
        { "rewinding: not past the display", { 96000.0, rate, false, true, false, 0 }, false, 50000.0, 50000.0 },
        { "rewinding: not below 0", { 1000.0, rate, false, true, false, 0 }, false, 5000.0, 0.0 },
        { "reversing: play speed backwards", { 96000.0, rate, false, false, true, 0 }, false, 100000.0, 96000.0 - step },
        { "scrubbing: the engine's position", { 7000.0, rate, true, false, false, 0 }, true, 90000.0, 7000.0 },
    };
    // Rewinding goes 12 steps back, 96000 - 19008 = 76992, but never further back than the display
    // already is and never below zero. Reversing goes one step back.
    for (const auto& row : rows)
        EXPECT_NEAR (smoothDisplayPosition (row.display, row.transport, row.scrubbing, tick), row.expected, 1e-6) << row.what;
}

// The angle grows by 0.00018 per sample, so 1584 samples turn it about 0.285. A tick's turn is
// held within 0.45 either way, and the result is wrapped into 0 to two pi, so 6.2 + 0.18 becomes
// about 0.097.
TEST (TapeViewArithmetic, ReelSteps)
{
    const struct { float angle; double samples; float expected; } rows[] = {
        { 0.0f, rate * tick, (float) (rate * tick * 0.00018) },          // steady play: about 0.29 per tick
        { 1.0f, 1.0e6, 1.45f },                                          // rewind: capped at 0.45
        { 0.0f, -1.0e6, juce::MathConstants<float>::twoPi - 0.45f },     // backwards past 0 wraps
        { 6.2f, 1000.0, 6.2f + 0.18f - juce::MathConstants<float>::twoPi }, // past a full turn wraps
        { 2.0f, 0.0, 2.0f },
    };
    for (const auto& row : rows)
        EXPECT_NEAR (advanceReelAngle (row.angle, row.samples), row.expected, 1e-5) << row.angle << " " << row.samples;
}

// fadeClickFlash takes the elapsed time over clickFlashSeconds off the flash. Here 0.07 s halves a
// full flash, which fits a 0.14 s fade, and a result below zero is held at zero.
TEST (TapeViewArithmetic, ClickFlashFadesOverAFewTicks)
{
    EXPECT_NEAR (fadeClickFlash (1.0, 0.07), 0.5, 1e-9);
    EXPECT_EQ (fadeClickFlash (0.2, 0.1), 0.0);

    // A tick that sees clickCounter differ from lastClickCount stores the new count and leaves the
    // flash at exactly 1.
    TapeMotion motion;
    motion.lastTimerTime = 10.0;
    TapeTransportReading transport;
    transport.clickCounter = 5;
    motion = advanceTapeMotion (motion, transport, false, 10.033);
    EXPECT_EQ (motion.clickFlash, 1.0);
    EXPECT_EQ (motion.lastClickCount, 5);

    // At an unchanged count the next four ticks only fade the flash, to 1 - 4 * 0.033 / 0.14,
    // about 0.057. A fifth tick would take it past zero.
    double time = 10.033;
    for (int ticks = 0; ticks < 4; ++ticks)
        motion = advanceTapeMotion (motion, transport, false, time += tick);
    EXPECT_NEAR (motion.clickFlash, 1.0 - 4 * tick / clickFlashSeconds, 1e-9);
    motion = advanceTapeMotion (motion, transport, false, time += tick);
    EXPECT_EQ (motion.clickFlash, 0.0); // about 0.14 s after the click
}

// One playing tick moves the display from 48000 to 49584 and turns the reels by that 1584-sample
// change. It then stores the new display position and clock for the next tick.
TEST (TapeViewArithmetic, ATickTurnsTheReelsByWhatTheDisplayMoved)
{
    TapeMotion motion;
    motion.lastTimerTime = 10.0;
    motion.displayPosition = motion.previousDisplayPosition = 48000.0;
    const TapeTransportReading playing { 48000.0, rate, true, false, false, 0 };

    motion = advanceTapeMotion (motion, playing, false, 10.0 + tick);
    EXPECT_NEAR (motion.displayPosition, 48000.0 + rate * tick, 1e-6);
    EXPECT_NEAR (motion.reelAngle, rate * tick * 0.00018, 1e-5);
    EXPECT_EQ (motion.previousDisplayPosition, motion.displayPosition);
    EXPECT_EQ (motion.lastTimerTime, 10.0 + tick);
}

// The full content width scrubs a quarter span, 96000 samples, so 1024 px gives 93.75 samples per
// pixel. Dragging right moves the tape back and dragging left moves it forward.
TEST (TapeViewArithmetic, ScrubMovesAQuarterSpanAcrossTheContentWidth)
{
    const double span = 384000.0;
    const struct { double start; float fromX, toX; int width; double expected; } rows[] = {
        { 96000.0, 500.0f, 500.0f, 1024, 96000.0 },
        { 96000.0, 500.0f, 1524.0f, 1024, 0.0 },              // full width to the right: back a quarter span
        { 96000.0, 1524.0f, 500.0f, 1024, 192000.0 },         // to the left: forward
        { 96000.0, 500.0f, 510.25f, 1024, 96000.0 - 10.25 * 93.75 }, // unrounded x
        { 1000.0, 500.0f, 900.0f, 1024, 0.0 },                // never before the tape's start
        { 96000.0, 500.0f, 400.0f, 0, 96000.0 },              // no width: the tape stays put
    };
    // The position is clamped at the tape's start, and the isfinite check also covers the row with
    // zero width.
    for (const auto& row : rows)
    {
        const auto position = scrubPosition (row.start, row.fromX, row.toX, span, row.width);
        EXPECT_TRUE (std::isfinite (position));
        EXPECT_NEAR (position, row.expected, 1e-6) << row.fromX << " -> " << row.toX << " width " << row.width;
    }
}

// wheelStep takes whichever delta is larger in size, prefers the vertical one on a tie, and gives
// no step when both are tiny.
TEST (TapeViewArithmetic, WheelSteps)
{
    auto wheel = [] (float dx, float dy)
    {
        juce::MouseWheelDetails details {};
        details.deltaX = dx;
        details.deltaY = dy;
        return details;
    };
    EXPECT_EQ (wheelStep (wheel (0.0f, 1.0f)), 1.0f);
    EXPECT_EQ (wheelStep (wheel (-0.5f, 0.2f)), -0.5f); // the larger delta wins
    EXPECT_EQ (wheelStep (wheel (0.3f, -0.3f)), -0.3f); // ties go to the vertical one
    EXPECT_FALSE (wheelStep (wheel (0.00005f, -0.00005f)));

    // Each wheel step changes zoom by 0.12, held within 0 to 1. It moves the position by 0.12 of
    // the span, 46080 of 384000 samples: back for a positive step, forward for a negative one, and
    // never below zero.
    EXPECT_NEAR (zoomAfterWheel (0.5, 1.0f), 0.62, 1e-9);
    EXPECT_EQ (zoomAfterWheel (0.95, 1.0f), 1.0);
    EXPECT_EQ (zoomAfterWheel (0.05, -1.0f), 0.0);

    EXPECT_NEAR (positionAfterWheel (96000.0, 1.0f, 384000.0), 96000.0 - 46080.0, 1e-6);
    EXPECT_NEAR (positionAfterWheel (96000.0, -0.5f, 384000.0), 96000.0 + 23040.0, 1e-6);
    EXPECT_EQ (positionAfterWheel (1000.0, 1.0f, 384000.0), 0.0);
}

// Only digit characters count, so letters, spaces and a minus sign are skipped. Text with no
// digits gives no value, and too many digits saturate at the largest int.
TEST (TapeViewArithmetic, TypedFieldDigits)
{
    const struct { const char* text; std::optional<int> value; } rows[] = {
        { "999", 999 }, { "5", 5 }, { "0", 0 }, { "", std::nullopt }, { "abc", std::nullopt },
        { "1a2", 12 }, { " 96 ", 96 }, { "-40", 40 }, { "99999999999999", std::numeric_limits<int>::max() },
    };
    for (const auto& row : rows)
        EXPECT_EQ (parseFieldDigits (row.text), row.value) << row.text;

    // The tempo is shown rounded to a whole number.
    EXPECT_EQ (formatTempoField (120.0f), "120");
    EXPECT_EQ (formatTempoField (96.5f), "97"); // halves away from zero
    EXPECT_EQ (formatTempoField (96.49f), "96");
}

// The pressed mode becomes the result, except that it gives off when it equals the pending mode.
// With nothing pending, it also gives off when it equals the armed mode.
TEST (TapeViewArithmetic, RecordModeToggle)
{
    using M = RecordMode;
    const struct { M pressed, recordMode, pending, result; } rows[] = {
        { M::overdub, M::off, M::off, M::overdub },         // arm
        { M::overdub, M::overdub, M::off, M::off },         // armed: disarm
        { M::replace, M::overdub, M::off, M::replace },     // switch modes
        { M::overdub, M::replace, M::overdub, M::off },     // pending overdub: disarm at once
        { M::replace, M::overdub, M::replace, M::off },     // the blinking button disarms
        { M::erase, M::overdub, M::replace, M::erase },     // another pending mode: ask for this one
        { M::overdub, M::overdub, M::replace, M::overdub }, // armed, something else pending: ask again
    };
    for (const auto& row : rows)
        EXPECT_EQ (toggledRecordMode (row.pressed, row.recordMode, row.pending), row.result)
            << toInt (row.pressed) << " " << toInt (row.recordMode) << " " << toInt (row.pending);
}

// The alpha swings between 0.35 and 0.75: lowest at time 0 and highest half a period later.
TEST (TapeViewArithmetic, PendingBlink)
{
    EXPECT_NEAR (pendingBlinkAlpha (0.0), 0.35f, 1e-6);
    EXPECT_NEAR (pendingBlinkAlpha (pi / 14.0), 0.75f, 1e-6);
    EXPECT_NEAR (pendingBlinkAlpha (pi / 7.0), 0.35f, 1e-5); // period pi / 7 s
}
