/*
 * Tests the delay line, which prepare sizes as a two-channel buffer of ceil(2 × rate) samples.
 * process is called per channel, left before right, as frame does, and both channels share one
 * write position. The tests trace impulses to check the rounded echo time, free or synced to
 * tempo, the feedback decay, a dry mix that still records, channel clamping, a pass-through with
 * no samples, and what prepare and reset keep or clear.
 */
#include "engine/modules/TimeModules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace
{
DelayParams freeDelay (float timeMs, float feedback, float mix)
{
    // Free-running time with the given feedback and mix; the remaining fields keep their defaults.
    DelayParams p;
    p.sync = false;
    p.timeMs = timeMs;
    p.feedback = feedback;
    p.mix = mix;
    return p;
}

// One frame, left before right, as the chains run it.
std::pair<float, float> frame (DelayState& d, float left, float right, const DelayParams& p, double fs,
                               float bpm = 120.0f)
{
    // Channel 0 always runs before channel 1 within a frame.
    const float l = d.process (0, left, p, fs, bpm);
    const float r = d.process (1, right, p, fs, bpm);
    return { l, r };
}
} // namespace

struct EchoCase
{
    double fs;
    bool sync;
    int division;
    float timeMs;
    int expectedDelay; // worked out by hand: time x rate, rounded, at most two seconds less one sample
};

TEST (Delay, FirstEchoLandsOnTheRoundedSample)
{
    // 380 ms × 44100 = 16758; 20.25 ms × 2000 = 40.5, which rounds to 41; 2000 ms × 44100 = 88200
    // exceeds the buffer and becomes 88199.
    const EchoCase cases[] = {
        { 44100.0, false, 2, 380.0f, 16758 },
        { 48000.0, true, 2, 380.0f, 24000 },    // "1/4" at 120 bpm: 500 ms
        { 44100.0, true, 7, 380.0f, 3675 },     // "1/16T" at 120 bpm: 83.33 ms
        { 2000.0, false, 2, 20.25f, 41 },       // 40.5 samples: halves round away from zero
        { 22050.0, false, 2, 30.3f, 668 },      // 668.1 samples
        { 44100.0, false, 2, 2000.0f, 88199 },  // the buffer holds 88200: one sample short
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "fs " << c.fs << " time " << c.timeMs << " sync " << c.sync);

        DelayState d;
        d.prepare (c.fs);
        // The buffer holds two seconds, rounded up: 88200 samples at 44.1 kHz.
        ASSERT_EQ (d.length, (int) std::ceil (2.0 * c.fs));

        DelayParams p = freeDelay (c.timeMs, 0.0f, 1.0f);
        p.sync = c.sync;
        p.division = c.division;

        int leftEchoes = 0, rightEchoes = 0;

        // An impulse of 1 on the left and 0.5 on the right, with no feedback. At mix 1 the dry
        // impulse does not appear, so the only nonzero output must be a single echo at the
        // expected sample. The loop runs one sample past that point.
        for (int n = 0; n <= c.expectedDelay + 1; ++n)
        {
            const auto [l, r] = frame (d, n == 0 ? 1.0f : 0.0f, n == 0 ? 0.5f : 0.0f, p, c.fs);

            if (l != 0.0f)
            {
                ++leftEchoes;
                EXPECT_EQ (n, c.expectedDelay);
                EXPECT_EQ (l, 1.0f);
            }

            if (r != 0.0f)
            {
                ++rightEchoes;
                EXPECT_EQ (n, c.expectedDelay);
                EXPECT_EQ (r, 0.5f);
            }
        }

        EXPECT_EQ (leftEchoes, 1);
        EXPECT_EQ (rightEchoes, 1);
    }
}

TEST (Delay, EchoesDecayByTheFeedbackEachPeriod)
{
    const double fs = 48000.0;
    // 20 ms × 48000 = 960 samples.
    const int period = 960; // 20 ms
    const float feedback = 0.95f;

    DelayState d;
    d.prepare (fs);
    const auto p = freeDelay (20.0f, feedback, 1.0f);

    float expected = 1.0f;

    for (int n = 0; n <= 10 * period; ++n)
    {
        const auto [l, r] = frame (d, n == 0 ? 1.0f : 0.0f, 0.0f, p, fs);
        EXPECT_EQ (r, 0.0f);

        if (n > 0 && n % period == 0)
        {
            EXPECT_NEAR (l, expected, 1e-6f) << "echo " << n / period;
            // Echo k has amplitude 0.95^(k-1): 1, then 0.95, then about 0.9025, checked through
            // the tenth echo.
            expected *= feedback;
        }
        else
        {
            ASSERT_EQ (l, 0.0f) << "at sample " << n;
        }
    }
}

TEST (Delay, MixZeroIsDryButTheBufferStillFills)
{
    const double fs = 5000.0;
    const int delay = 100; // 20 ms
    DelayState d;
    d.prepare (fs);

    juce::Random random (7);
    std::vector<std::pair<float, float>> input;

    for (int n = 0; n < delay; ++n)
    {
        const float l = random.nextFloat() * 2.0f - 1.0f;
        const float r = random.nextFloat() * 2.0f - 1.0f;
        input.emplace_back (l, r);

        // At mix 0 the output equals the input exactly, yet each sample is still written to the
        // line.
        const auto [outL, outR] = frame (d, l, r, freeDelay (20.0f, 0.0f, 0.0f), fs);
        ASSERT_EQ (outL, l);
        ASSERT_EQ (outR, r);
    }

    // Turning the mix up plays what was stored while it was dry.
    for (int n = 0; n < delay; ++n)
    {
        // Silent input with mix 1 then replays the stored noise in order, 100 samples (20 ms at 5
        // kHz) later.
        const auto [outL, outR] = frame (d, 0.0f, 0.0f, freeDelay (20.0f, 0.0f, 1.0f), fs);
        EXPECT_EQ (outL, input[(size_t) n].first);
        EXPECT_EQ (outR, input[(size_t) n].second);
    }
}

TEST (Delay, ChannelsKeepTheirOwnLinesAndShareTheWritePosition)
{
    const double fs = 5000.0;
    const int delay = 100;
    DelayState d;
    d.prepare (fs);
    const auto p = freeDelay (20.0f, 0.0f, 1.0f);

    for (int n = 0; n < 2 * delay; ++n)
    {
        // Channels outside 0..1 count as the nearest one.
        const float l = d.process (-1, n == 0 ? 1.0f : 0.0f, p, fs, 120.0f);
        // An impulse on the right at n = 7 emerges at 107 and the left one at 100, so each channel
        // has its own line with the same delay.
        const float r = d.process (3, n == 7 ? 1.0f : 0.0f, p, fs, 120.0f);
        EXPECT_EQ (l, n == delay ? 1.0f : 0.0f) << n;
        EXPECT_EQ (r, n == delay + 7 ? 1.0f : 0.0f) << n;
    }
}

TEST (Delay, WithoutSamplesItPassesAudioUnchanged)
{
    DelayState d;
    // Zero and negative rates leave an empty buffer. process then returns its input unchanged,
    // even with feedback 0.95 and mix 1.
    d.prepare (0.0);
    d.prepare (-44100.0);
    ASSERT_EQ (d.buffer.getNumSamples(), 0);

    d.reset();

    for (float x : { 0.25f, -1.0f, 0.0f, 3.5f })
    {
        EXPECT_EQ (d.process (0, x, freeDelay (20.0f, 0.95f, 1.0f), 44100.0, 120.0f), x);
        EXPECT_EQ (d.process (1, x, freeDelay (20.0f, 0.95f, 1.0f), 44100.0, 120.0f), x);
    }
}

TEST (Delay, PreparingForTheSameSizeLeavesTheRunningLineAlone)
{
    const double fs = 5000.0;
    const int delay = 100;
    DelayState d;
    d.prepare (fs);
    const float* storage = d.buffer.getReadPointer (0);
    const auto p = freeDelay (20.0f, 0.0f, 1.0f);

    for (int n = 0; n < 2 * delay; ++n)
    {
        // A second prepare at the same rate, in the middle of the run, keeps both the storage and
        // its contents: the impulse written at n = 3 still emerges at 103.
        if (n == delay / 2)
            d.prepare (fs); // e.g. a Delay added again while this one still runs

        const auto [l, r] = frame (d, n == 3 ? 1.0f : 0.0f, 0.0f, p, fs);
        EXPECT_EQ (l, n == delay + 3 ? 1.0f : 0.0f) << n;
        EXPECT_EQ (r, 0.0f);
    }

    EXPECT_EQ (d.buffer.getReadPointer (0), storage);

    // Another size is a new, clear line.
    d.prepare (8000.0);
    EXPECT_EQ (d.length, 16000);
    EXPECT_EQ (d.buffer.getNumSamples(), 16000);
    EXPECT_EQ (d.buffer.getNumChannels(), 2);
    EXPECT_EQ (d.writePosition, 0);

    for (int n = 0; n < 16000; ++n)
        ASSERT_EQ (d.buffer.getSample (0, n), 0.0f);
}

TEST (Delay, ResetSilencesTheLineAndKeepsItsSize)
{
    const double fs = 5000.0;
    DelayState d;
    d.prepare (fs);
    const auto p = freeDelay (20.0f, 0.9f, 1.0f);

    // 150 frames with feedback 0.9 leave echoes circulating in the line before the reset.
    for (int n = 0; n < 150; ++n)
        frame (d, n < 10 ? 1.0f : 0.0f, n < 10 ? -1.0f : 0.0f, p, fs);

    d.reset();
    EXPECT_EQ (d.writePosition, 0);
    EXPECT_EQ (d.length, 10000);
    EXPECT_EQ (d.buffer.getNumSamples(), 10000);

    // 1000 silent frames all produce exactly 0, so no stored echo survives the reset.
    for (int n = 0; n < 1000; ++n)
    {
        const auto [l, r] = frame (d, 0.0f, 0.0f, p, fs);
        ASSERT_EQ (l, 0.0f);
        ASSERT_EQ (r, 0.0f);
    }
}
