/*
 * Checks AnalyserState, which returns every sample unchanged while collecting left/right frames
 * into 512-point analyses that set 48 log-spaced band levels. The helpers rebuild the expected
 * levels independently. binsOfBand gives each band's FFT bin range, referenceBands takes a
 * Hann-windowed plain DFT of a mono buffer and keeps each band's peak magnitude, and levelForPeak
 * maps that peak onto 0..1 over -72..0 dB. The tests push frames left then right and read the
 * levels through copyBands. They also check frame pairing, peak hold and decay, reset, and a zero
 * rate.
 */
#include "engine/modules/SpectrumAnalyser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <vector>

namespace
{
// N and numBands must match the analyser's analysis length and band count for the references to
// line up.
constexpr int N = 512;
constexpr int numBands = 48;
using Bands = std::array<float, numBands>;

// Copies all 48 levels through copyBands into a zeroed array.
Bands bandsOf (const AnalyserState& a)
{
    Bands b {};
    a.copyBands (b.data());
    return b;
}

float loudestBand (const AnalyserState& a)
{
    const auto b = bandsOf (a);
    return *std::max_element (b.begin(), b.end());
}

// One frame, left before right.
void pushFrame (AnalyserState& a, float left, float right, double fs)
{
    a.process (0, left, {}, fs);
    a.process (1, right, {}, fs);
}

// A sine with exactly bin cycles per N samples, so it falls on a DFT bin centre; for example, bin
// 10 at 44100 Hz is 10 * 44100 / 512 ≈ 861 Hz.
float binSine (int n, int bin, float amplitude)
{
    return amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * bin * n / N);
}

// N identical stereo frames, exactly one analysis for a fresh analyser.
void pushSineAnalysis (AnalyserState& a, int bin, float amplitude, double fs)
{
    for (int n = 0; n < N; ++n)
        pushFrame (a, binSine (n, bin, amplitude), binSine (n, bin, amplitude), fs);
}

// The band layout: 48 log-spaced bands from 30 Hz to min(fs / 2, 20 kHz), as FFT bins 1..255.
struct BinRange
{
    int first, last;
};

// Band j spans 30 * ratio^(j/48) to 30 * ratio^((j+1)/48) Hz. The low edge is rounded down to a
// bin and the high edge up, so neighbouring bands can share a bin. For example, at 44100 Hz band 0
// spans 30 to about 34.4 Hz, which gives bins 0..1 and becomes first = last = 1.
BinRange binsOfBand (int j, double fs)
{
    // The top frequency is held at 60 Hz or more, so ratio is at least 2; at fs = 100 the top is
    // max(50, 60) = 60 Hz.
    const double ratio = std::max (std::min (fs * 0.5, 20000.0), 60.0) / 30.0;
    const double lo = 30.0 * std::pow (ratio, j / 48.0);
    const double hi = 30.0 * std::pow (ratio, (j + 1) / 48.0);
    int first = (int) std::floor (lo * N / fs);
    // Bin 0 (DC) is never used, and 255 is the highest bin read.
    first = first <= 0 ? 1 : std::min (first, 255);
    int last = (int) std::ceil (hi * N / fs);
    // last is never below first, so each band covers at least one bin.
    last = std::clamp (last, first, 255);
    return { first, last };
}

float levelForPeak (double peakMagnitude)
{
    // The peak is divided by N and floored at 1e-5 before the log, so silence never reaches
    // log10(0). The dB value is floored at -72, and -72..0 dB maps linearly onto 0..1. A
    // full-scale bin-centre sine peaks at N / 2, giving about -6.02 dB and a level of about 0.916.
    const double dB = std::max (20.0 * std::log10 (std::max (peakMagnitude / N, 0.00001)), -72.0);
    return (float) std::clamp ((dB + 72.0) / 72.0, 0.0, 1.0);
}

// What one analysis of a fresh analyser should show for a mono buffer: the framework's Hann
// table (normalised to sum 512) and a plain DFT in double.
Bands referenceBands (const std::vector<float>& mono, double fs)
{
    std::array<float, N> window {};
    // With this normalisation a unit sine at a bin centre reaches DFT magnitude N / 2, the
    // main-lobe level used below.
    juce::dsp::WindowingFunction<float>::fillWindowingTables (window.data(), N, juce::dsp::WindowingFunction<float>::hann, true);

    std::array<double, N / 2> magnitude {};

    // Only bins 1..255 are computed, the only ones any band reads.
    for (int k = 1; k < N / 2; ++k)
    {
        std::complex<double> sum = 0.0;

        for (int n = 0; n < N; ++n)
            sum += (double) (mono[(size_t) n] * window[(size_t) n])
                   * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * k * n / N);

        magnitude[(size_t) k] = std::abs (sum);
    }

    Bands b {};

    for (int j = 0; j < numBands; ++j)
    {
        const auto r = binsOfBand (j, fs);
        double peak = 0.0;

        for (int k = r.first; k <= r.last; ++k)
            peak = std::max (peak, magnitude[(size_t) k]);

        b[(size_t) j] = levelForPeak (peak);
    }

    return b;
}
} // namespace

TEST (SpectrumAnalyser, OutputEqualsInputSampleForSample)
{
    AnalyserState a;
    juce::Random random (17);

    for (int i = 0; i < 5 * N; ++i)
    {
        // Channels -1 and 2 must also come back unchanged; only channels 0 and 1 feed the analysis
        // that lights a band.
        for (int channel : { 0, 1, -1, 2 })
        {
            const float x = random.nextFloat() * 4.0f - 2.0f;
            ASSERT_EQ (a.process (channel, x, {}, 44100.0), x);
        }
    }

    ASSERT_GT (loudestBand (a), 0.0f);
}

struct SineCase
{
    double fs;
    int bin;
};

TEST (SpectrumAnalyser, SineLightsTheBandsThatCoverItsBin)
{
    // At fs = 100 the layout narrows to 30..60 Hz, and bin 200 sits at about 39 Hz.
    const SineCase cases[] = { { 44100.0, 10 }, { 44100.0, 200 }, { 48000.0, 3 }, { 22050.0, 100 }, { 96000.0, 40 }, { 100.0, 200 } };
    const float mainLobe = levelForPeak (0.5 * N); // a full-scale sine at a bin centre: -6 dB

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "fs " << c.fs << " bin " << c.bin);

        AnalyserState a;
        pushSineAnalysis (a, c.bin, 1.0f, c.fs);
        const auto bands = bandsOf (a);

        std::vector<float> mono;

        for (int n = 0; n < N; ++n)
            mono.push_back (binSine (n, c.bin, 1.0f));

        const auto expected = referenceBands (mono, c.fs);
        int covering = 0;

        for (int j = 0; j < numBands; ++j)
        {
            EXPECT_NEAR (bands[(size_t) j], expected[(size_t) j], 1.0e-3f) << "band " << j;

            const auto r = binsOfBand (j, c.fs);

            // Covering bands must show the main-lobe level. Bands more than one bin away must stay
            // below the -30 dB leakage mark, and adjacent bands are only compared with the
            // reference.
            if (r.first <= c.bin && c.bin <= r.last)
            {
                ++covering;
                EXPECT_NEAR (bands[(size_t) j], mainLobe, 2.0e-3f) << "band " << j;
            }
            else if (r.last < c.bin - 1 || r.first > c.bin + 1)
            {
                // Beyond the Hann main lobe the leakage is far below -30 dB.
                EXPECT_LT (bands[(size_t) j], levelForPeak (0.5 * N * std::pow (10.0, -30.0 / 20.0))) << "band " << j;
            }
        }

        EXPECT_GT (covering, 0);
    }
}

TEST (SpectrumAnalyser, LevelsMapMinus72To0DbOntoZeroToOne)
{
    // Peak amplitude A at a bin centre shows as 20 log10 (A / 2) dB.
    struct Case
    {
        float amplitude;
        float expected;
    };

    // Amplitude 2 * 10^(-36/20) shows as -36 dB, halfway up the scale; 2 * 10^(-80/20) falls below
    // the -72 dB floor and must read 0.
    const Case cases[] = {
        { 1.0f, (float) ((72.0 + 20.0 * std::log10 (0.5)) / 72.0) },
        { (float) (2.0 * std::pow (10.0, -36.0 / 20.0)), 0.5f },
        { (float) (2.0 * std::pow (10.0, -80.0 / 20.0)), 0.0f }, // below the floor
        { 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        AnalyserState a;
        pushSineAnalysis (a, 24, c.amplitude, 44100.0);
        const auto bands = bandsOf (a);
        const float loudest = *std::max_element (bands.begin(), bands.end());
        EXPECT_NEAR (loudest, c.expected, 1.0e-3f) << "amplitude " << c.amplitude;

        if (c.expected == 0.0f)
        {
            for (float b : bands)
                EXPECT_EQ (b, 0.0f);
        }
    }
}

TEST (SpectrumAnalyser, BandsHoldTheirPeakAndFallByTheDecayPerAnalysis)
{
    const double fs = 44100.0;
    AnalyserState a;
    pushSineAnalysis (a, 40, 1.0f, fs);
    auto expected = bandsOf (a);

    for (int analysis = 1; analysis <= 30; ++analysis)
    {
        // 511 silent frames change nothing; the 512th runs the analysis.
        for (int n = 0; n < N - 1; ++n)
            pushFrame (a, 0.0f, 0.0f, fs);

        // Bands change only when an analysis runs, so after 511 more frames they still hold the
        // previous values.
        ASSERT_EQ (bandsOf (a), expected) << "analysis " << analysis;
        pushFrame (a, 0.0f, 0.0f, fs);

        for (auto& e : expected)
            e *= 0.86f;

        const auto bands = bandsOf (a);

        for (int j = 0; j < numBands; ++j)
            ASSERT_FLOAT_EQ (bands[(size_t) j], expected[(size_t) j]) << "analysis " << analysis << " band " << j;
    }

    // A new peak shows at once.
    pushSineAnalysis (a, 40, 1.0f, fs);
    EXPECT_NEAR (loudestBand (a), levelForPeak (0.5 * N), 2.0e-3f);
}

TEST (SpectrumAnalyser, PairsEachRightSampleWithItsOwnLeftSample)
{
    const double fs = 44100.0;

    // Left and right cancel in the mono sum only when each frame is paired correctly.
    AnalyserState cancelling;

    for (int n = 0; n < 4 * N; ++n)
    {
        const float x = binSine (n, 30, 1.0f);
        pushFrame (cancelling, x, -x, fs);

        // A right sample without a left one is dropped.
        if (n % 5 == 0)
            cancelling.process (1, 1.0f, {}, fs);
    }

    for (float b : bandsOf (cancelling))
        EXPECT_EQ (b, 0.0f);

    // Only one channel: nothing is collected.
    AnalyserState rightOnly, leftOnly;

    // One channel alone never completes a frame, so even 4 N samples produce no analysis.
    for (int n = 0; n < 4 * N; ++n)
    {
        rightOnly.process (1, binSine (n, 30, 1.0f), {}, fs);
        leftOnly.process (0, binSine (n, 30, 1.0f), {}, fs);
    }

    for (float b : bandsOf (rightOnly))
        EXPECT_EQ (b, 0.0f);

    for (float b : bandsOf (leftOnly))
        EXPECT_EQ (b, 0.0f);
}

TEST (SpectrumAnalyser, ResetClearsBandsAndTheHalfCollectedBuffer)
{
    const double fs = 48000.0;
    AnalyserState a;
    pushSineAnalysis (a, 12, 1.0f, fs);
    ASSERT_GT (loudestBand (a), 0.9f);

    for (int n = 0; n < N - 1; ++n)
        pushFrame (a, 0.5f, 0.5f, fs);

    // This left sample is still waiting for its right partner when reset runs.
    a.process (0, 1.0f, {}, fs); // a pending left sample
    a.reset();

    for (float b : bandsOf (a))
        EXPECT_EQ (b, 0.0f);

    // The write index restarted: 511 frames are not yet an analysis, and the stale left sample is gone.
    a.process (1, 1.0f, {}, fs);

    for (int n = 0; n < N - 1; ++n)
        pushFrame (a, binSine (n, 12, 1.0f), binSine (n, 12, 1.0f), fs);

    for (float b : bandsOf (a))
        EXPECT_EQ (b, 0.0f);

    // The 512th frame completes a single clean bin-12 sine, which shows at the main-lobe level.
    pushFrame (a, binSine (N - 1, 12, 1.0f), binSine (N - 1, 12, 1.0f), fs);
    EXPECT_NEAR (loudestBand (a), levelForPeak (0.5 * N), 2.0e-3f);
}

TEST (SpectrumAnalyser, NoRateNoAnalysis)
{
    AnalyserState a;
    // With a rate of 0, a full analysis' worth of frames must leave every band at 0.
    pushSineAnalysis (a, 20, 1.0f, 0.0);

    for (float b : bandsOf (a))
        EXPECT_EQ (b, 0.0f);

    // Indices -1 and 48, just outside the 48 bands, must read 0.
    EXPECT_EQ (a.getBand (-1), 0.0f);
    EXPECT_EQ (a.getBand (48), 0.0f);
}
