/*
 * Checks the filter, EQ, saturation and utility modules against closed-form models computed in
 * double. The one-pole low- and high-pass responses, their crossfade across the amount range and
 * the cookbook peaking band serve as references for complex responses measured with sineResponse,
 * one sample at a time, on freshly made states. The remaining tests drive states with impulses,
 * constants or seeded noise and check clamping, resets, coefficient caching, stability near half
 * the rate and the saturation and gain curves point by point.
 */
#include "engine/modules/ToneModules.h"
#include "SignalMeasure.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <ostream>
#include <random>
#include <vector>

namespace
{
using cd = std::complex<double>;
using signal_measure::sineResponse;
using signal_measure::unitDelay;

// Pole of a one-pole section: k = e^(-2π fc / fs), so a higher cutoff gives a smaller k; 16000 Hz
// at 44100 gives k ≈ 0.102.
double onePoleK (double cutoffHz, double fs) { return std::exp (-2.0 * std::numbers::pi * cutoffHz / fs); }

// y = (1 - k) x + k y[-1]
cd lowPassResponse (double cutoffHz, double f, double fs)
{
    const double k = onePoleK (cutoffHz, fs);
    // H = (1 - k) / (1 - k e^(-jw)); at DC the delay is 1 and H is exactly 1, which is why the DC
    // test expects amount -1 to keep its 0.8 input.
    return (1.0 - k) / (1.0 - k * unitDelay (f, fs));
}

// y = k (y[-1] + x - x[-1])
cd highPassResponse (double cutoffHz, double f, double fs)
{
    const double k = onePoleK (cutoffHz, fs);
    const cd z1 = unitDelay (f, fs);
    // H = k (1 - e^(-jw)) / (1 - k e^(-jw)) has a zero at DC, so a steady input decays to 0
    // through any high-pass stage.
    return k * (1.0 - z1) / (1.0 - k * z1);
}

// Amount runs from -1 (low-pass at 16000 - 15740 = 260 Hz) through 0 (band of a 450 Hz high-pass
// times a 2800 Hz low-pass) to 1 (high-pass at 40 + 5160 = 5200 Hz). For example, -0.5 puts the
// low-pass at 8130 Hz, and 0.3 puts the high-pass at 1588 Hz.
cd filterResponse (double a, double f, double fs)
{
    const cd low = lowPassResponse (16000.0 + 15740.0 * std::min (a, 0.0), f, fs);
    const cd high = highPassResponse (40.0 + 5160.0 * std::max (a, 0.0), f, fs);
    const cd band = highPassResponse (450.0, f, fs) * lowPassResponse (2800.0, f, fs);
    // Linear crossfade: for a < 0 the weight a + 1 moves from pure low at -1 to pure band at 0;
    // for a ≥ 0 the weight a moves from band to pure high at 1. Both branches give the band alone
    // at a = 0.
    return a < 0.0 ? low + (band - low) * (a + 1.0) : band + (high - band) * a;
}

// The cookbook peaking band, in double.
cd peakingResponse (double gainDb, double q, double f0, double f, double fs)
{
    // A is the square root of the linear gain, so at f = f0 the ratio reduces to A², the value
    // dbToGain gives for gainDb.
    const double A = std::pow (10.0, gainDb / 40.0);
    const double w0 = 2.0 * std::numbers::pi * f0 / fs;
    // A larger q makes alpha smaller and the peak narrower.
    const double alpha = std::sin (w0) / (2.0 * q);
    const cd z1 = unitDelay (f, fs);
    const cd z2 = z1 * z1;
    const cd num = (1.0 + alpha * A) - 2.0 * std::cos (w0) * z1 + (1.0 - alpha * A) * z2;
    const cd den = (1.0 + alpha / A) - 2.0 * std::cos (w0) * z1 + (1.0 - alpha / A) * z2;
    return num / den;
}

// 20 dB gives 10; 6 dB gives about 1.995.
double dbToGain (double dB) { return std::pow (10.0, dB / 20.0); }

//==============================================================================
struct FilterCase
{
    float amount;
    int frequencyHz;
    int sampleRate;
};

// GoogleTest calls this to print a case by name when a parameterised test fails.
void PrintTo (const FilterCase& c, std::ostream* os)
{
    *os << "amount " << c.amount << " at " << c.frequencyHz << " Hz, rate " << c.sampleRate;
}

class FilterSineResponse : public ::testing::TestWithParam<FilterCase>
{
};

// Both channels are measured from a fresh, reset state. The tolerance is 1e-4 absolute plus 0.1 %
// of |H|, so responses deep in a stopband are judged mostly by the absolute floor.
TEST_P (FilterSineResponse, MatchesTheOnePoleTransferFunctions)
{
    const auto c = GetParam();

    for (int channel : { 0, 1 })
    {
        FilterState state;
        state.reset();
        const FilterParams params { c.amount };
        // sineResponse lets the filter settle for one second, then projects one further second
        // onto sin and cos.
        const cd measured = sineResponse ([&] (float x) { return state.process (channel, x, params, c.sampleRate); },
                                          c.frequencyHz, c.sampleRate);
        const cd expected = filterResponse (c.amount, c.frequencyHz, c.sampleRate);

        EXPECT_NEAR (std::abs (measured - expected), 0.0, 1.0e-4 + 1.0e-3 * std::abs (expected))
            << "amount " << c.amount << ", " << c.frequencyHz << " Hz at " << c.sampleRate << " Hz, channel "
            << channel << ": measured |H| " << std::abs (measured) << ", expected " << std::abs (expected);
    }
}

// The cases cover the three pure settings and points between them, at frequencies on both sides of
// the cutoffs; amount 1 at 5200 Hz sits exactly on the high-pass corner.
INSTANTIATE_TEST_SUITE_P (LowBandHighAndBetween, FilterSineResponse,
                          ::testing::Values (FilterCase { -1.0f, 100, 44100 }, FilterCase { -1.0f, 1000, 48000 },
                                             FilterCase { -1.0f, 8000, 44100 }, FilterCase { 0.0f, 100, 48000 },
                                             FilterCase { 0.0f, 1000, 44100 }, FilterCase { 0.0f, 10000, 96000 },
                                             FilterCase { 1.0f, 1000, 44100 }, FilterCase { 1.0f, 5200, 48000 },
                                             FilterCase { 1.0f, 15000, 44100 }, FilterCase { -0.5f, 700, 44100 },
                                             FilterCase { 0.3f, 3000, 48000 }, FilterCase { 0.75f, 200, 32000 }));

// 1 kHz lies inside the 450–2800 Hz band, but above the 260 Hz low-pass and below the 5200 Hz
// high-pass.
TEST (FilterModule, OneKilohertzPassesTheBandAndIsCutAtBothEnds)
{
    auto gainAt = [] (float amount) {
        FilterState state;
        return std::abs (sineResponse ([&] (float x) { return state.process (0, x, { amount }, 44100.0); }, 1000, 44100));
    };

    EXPECT_GT (gainAt (0.0f), 0.7);
    EXPECT_LT (gainAt (-1.0f), 0.3);
    EXPECT_LT (gainAt (1.0f), 0.3);
}

// One second of constant 0.8 at 48 kHz: the band and high-pass settings decay to 0, and the 260 Hz
// low-pass settles to its unity DC gain.
TEST (FilterModule, SteadyDcIsBlockedByBandAndHighPassAndKeptByLowPass)
{
    const struct
    {
        float amount;
        float expected;
    } cases[] = { { 0.0f, 0.0f }, { 1.0f, 0.0f }, { -1.0f, 0.8f } };

    for (const auto& c : cases)
    {
        FilterState state;
        float y = 0.0f;
        for (int n = 0; n < 48000; ++n)
            y = state.process (1, 0.8f, { c.amount }, 48000.0);

        EXPECT_NEAR (y, c.expected, 1.0e-5) << "amount " << c.amount;
    }
}

// Each out-of-range call is paired with its clamped counterpart on a separate state, with channel
// -3 as 0 and amount -4 as -1, then channel 5 as 1 and amount 2.5 as 1. Exact equality over 2000
// noise samples means both channels' memories evolve identically.
TEST (FilterModule, ClampsTheAmountAndTheChannel)
{
    FilterState clamped, reference;
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    for (int n = 0; n < 2000; ++n)
    {
        const float x = noise (random);
        EXPECT_EQ (clamped.process (-3, x, { -4.0f }, 44100.0), reference.process (0, x, { -1.0f }, 44100.0));
        EXPECT_EQ (clamped.process (5, x, { 2.5f }, 44100.0), reference.process (1, x, { 1.0f }, 44100.0));
    }
}

TEST (FilterModule, ResetClearsTheMemories)
{
    FilterState used, fresh;
    // 500 samples of a constant fill the memories before the reset, so any value left after it
    // would show up against the fresh state.
    for (int n = 0; n < 500; ++n)
        used.process (0, 0.9f, { -0.2f }, 44100.0);

    used.reset();
    for (int n = 0; n < 100; ++n)
        EXPECT_EQ (used.process (0, 0.25f, { 0.4f }, 44100.0), fresh.process (0, 0.25f, { 0.4f }, 44100.0));
}

//==============================================================================
EqParams flatEq()
{
    EqParams p;
    // One default centre per band; the array holds six entries, so bands.size() must not exceed
    // six.
    const float defaults[] = { 80.0f, 180.0f, 420.0f, 1200.0f, 4200.0f, 9600.0f };
    for (size_t b = 0; b < p.bands.size(); ++b)
        p.bands[b] = { 0.0f, 1.0f, defaults[b] };
    return p;
}

struct EqCase
{
    float gainDb, q, frequencyHz;
    int sampleRate;
};

void PrintTo (const EqCase& c, std::ostream* os)
{
    *os << c.gainDb << " dB, Q " << c.q << ", " << c.frequencyHz << " Hz, rate " << c.sampleRate;
}

class EqBandBoost : public ::testing::TestWithParam<EqCase>
{
};

// Only band 3 is moved; the others stay at 0 dB, so the measured gain at its centre belongs to
// that band alone.
TEST_P (EqBandBoost, GainAtTheBandFrequencyIsTheBandGain)
{
    const auto c = GetParam();
    std::array<EqBandState, numEqBands> bands;
    for (auto& b : bands)
        b.reset();

    EqParams params = flatEq();
    params.bands[3] = { c.gainDb, c.q, c.frequencyHz };

    // The centre frequency is cast to whole Hz because sineResponse needs a whole number of
    // periods in its one-second window; every case here is already whole.
    const cd measured = sineResponse ([&] (float x) { return processEq (bands, 1, x, params, c.sampleRate); },
                                      (int) c.frequencyHz, c.sampleRate);

    // The cookbook peak reaches the full band gain, with no phase shift, at its centre.
    EXPECT_NEAR (std::abs (measured), dbToGain (c.gainDb), 1.0e-3 * dbToGain (c.gainDb));
    // A phase within 1 mrad of zero confirms the measurement sits on the peak itself rather than
    // on a flank.
    EXPECT_NEAR (std::arg (measured), 0.0, 1.0e-3);
}

// The cases span ±18 dB, Q from 0.1 to 10 and rates from 32 kHz to 96 kHz.
INSTANTIATE_TEST_SUITE_P (GainsQsAndRates, EqBandBoost,
                          ::testing::Values (EqCase { 18.0f, 1.0f, 1000.0f, 44100 }, EqCase { -18.0f, 1.0f, 1000.0f, 44100 },
                                             EqCase { -12.0f, 4.0f, 250.0f, 48000 }, EqCase { 6.0f, 0.3f, 5000.0f, 96000 },
                                             EqCase { 9.5f, 10.0f, 12000.0f, 44100 }, EqCase { -3.0f, 0.1f, 60.0f, 32000 }));

// Bands run in series, so the expected response is the product of the six double-precision peaking
// responses. The probe frequencies include the 180, 1200 and 9600 Hz centres and points between
// them.
TEST (EqModule, SixBandsInSeriesFollowTheCookbookCurve)
{
    constexpr int fs = 48000;
    EqParams params;
    params.bands = { EqBandParams { 6.0f, 0.7f, 80.0f }, { -4.0f, 2.0f, 180.0f }, { 3.0f, 1.0f, 420.0f },
                     { -9.0f, 5.0f, 1200.0f }, { 12.0f, 0.5f, 4200.0f }, { -2.0f, 1.5f, 9600.0f } };

    for (int f : { 50, 180, 700, 1200, 3000, 9600, 15000 })
    {
        std::array<EqBandState, numEqBands> bands;
        for (auto& b : bands)
            b.reset();

        const cd measured = sineResponse ([&] (float x) { return processEq (bands, 0, x, params, fs); }, f, fs);

        cd expected = 1.0;
        for (const auto& b : params.bands)
            expected *= peakingResponse (b.gainDb, b.q, b.frequencyHz, f, fs);

        EXPECT_NEAR (std::abs (measured - expected), 0.0, 1.0e-3 * std::abs (expected)) << f << " Hz";
    }
}

// At 0 dB, A = 1 and numerator equals denominator, so each band must return its input bit for bit
// for any random Q, frequency and rate, with the channel alternating each sample.
TEST (EqModule, AllBandsAtZeroDecibelsAreAnExactIdentity)
{
    std::mt19937 random (11);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::uniform_real_distribution<float> qs (0.1f, 10.0f);
    std::uniform_real_distribution<float> frequencies (20.0f, 20000.0f);

    for (double fs : { 44100.0, 48000.0, 96000.0 })
    {
        EqParams params;
        for (auto& b : params.bands)
            b = { 0.0f, qs (random), frequencies (random) };

        std::array<EqBandState, numEqBands> bands;
        for (auto& b : bands)
            b.reset();

        for (int n = 0; n < 4000; ++n)
        {
            const float x = noise (random);
            ASSERT_EQ (processEq (bands, n % 2, x, params, fs), x) << "sample " << n << " at " << fs;
        }
    }
}

TEST (EqModule, CoefficientsAreRemadeOnlyForAMoveOfAtLeastOneThousandth)
{
    EqBandState band;
    band.reset();
    const EqBandParams start { 6.0f, 1.0f, 1000.0f };
    band.process (0, 0.0f, start, 44100.0);
    // A fixed snapshot, while the lambda on the next line reads the band's current coefficients
    // each time it is called.
    const auto before = std::array { band.b0, band.b1, band.b2, band.a1, band.a2 };
    const auto coefficients = [&] { return std::array { band.b0, band.b1, band.b2, band.a1, band.a2 }; };

    // Q and frequency moves of 0.0005 and a gain move of 0.0005 dB all leave the coefficients
    // unchanged.
    band.process (0, 0.0f, { 6.0f, 1.0005f, 1000.0f }, 44100.0);
    band.process (0, 0.0f, { 6.0005f, 1.0f, 1000.0005f }, 44100.0);
    EXPECT_EQ (coefficients(), before);

    // The rate alone does not remake them; a reset does.
    band.process (0, 0.0f, start, 32000.0);
    EXPECT_EQ (coefficients(), before);
    band.reset();
    band.process (0, 0.0f, start, 32000.0);
    EXPECT_NE (coefficients(), before);

    const auto at32k = coefficients();
    // A Q move of 0.002 is large enough to remake them.
    band.process (0, 0.0f, { 6.0f, 1.002f, 1000.0f }, 32000.0);
    EXPECT_NE (coefficients(), at32k);
}

TEST (EqModule, ResetRestoresAnIdentityBandThatRemakesItsCoefficients)
{
    EqBandState band;
    for (int n = 0; n < 100; ++n)
        band.process (1, 0.7f, { 12.0f, 2.0f, 3000.0f }, 48000.0);

    band.reset();
    // After reset the band passes 0.3 through unchanged, so its coefficients are an identity. A
    // remembered frequency of -1 matches no real setting, so the next process call recomputes the
    // coefficients.
    EXPECT_EQ (band.processSample (0.3f, 1), 0.3f);
    EXPECT_EQ (band.rememberedFrequency, -1.0f);

    EqBandState fresh;
    fresh.reset();
    for (int n = 0; n < 100; ++n)
        EXPECT_EQ (band.process (1, 0.5f, { 12.0f, 2.0f, 3000.0f }, 48000.0),
                   fresh.process (1, 0.5f, { 12.0f, 2.0f, 3000.0f }, 48000.0));
}

// Below 40 kHz a band may be set at or above half the rate; it used to make an unstable filter.
TEST (EqModule, BandsNearOrAboveHalfTheRateStayStable)
{
    // From 8 kHz to 32 kHz, several of these frequencies sit at or above half the rate.
    const double rates[] = { 8000.0, 22050.0, 32000.0, 44100.0, 48000.0, 96000.0 };
    const float frequencies[] = { 20.0f, 1000.0f, 3999.0f, 11025.0f, 15000.0f, 16000.0f, 17000.0f, 19900.0f, 20000.0f };

    for (double fs : rates)
        for (float f : frequencies)
            for (float q : { 0.1f, 1.0f, 10.0f })
                for (float g : { -18.0f, 0.5f, 18.0f })
                {
                    EqBandState band;
                    band.updateCoefficients (g, q, f, fs);
                    // Both poles inside the unit circle.
                    EXPECT_LT (std::abs (band.a2), 1.0f) << f << " Hz at " << fs;
                    // With a2 inside (-1, 1), |a1| < 1 + a2 completes the triangle test that
                    // places both roots of z² + a1 z + a2 inside the unit circle.
                    EXPECT_LT (std::abs (band.a1), 1.0f + band.a2) << f << " Hz at " << fs;
                }
}

// At 32 kHz, 16 kHz is exactly half the rate and 20 kHz lies above it. Five seconds of noise per
// setting check every output sample for finiteness and track the peak.
TEST (EqModule, TwentyKilohertzBandAtThirtyTwoKilohertzStaysFiniteAndBounded)
{
    constexpr double fs = 32000.0;
    std::mt19937 random (3);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);

    for (float gain : { 18.0f, -18.0f })
        for (float f : { 16000.0f, 20000.0f })
        {
            std::array<EqBandState, numEqBands> bands;
            for (auto& b : bands)
                b.reset();
            EqParams params = flatEq();
            params.bands[5] = { gain, 10.0f, f };

            float peak = 0.0f;
            for (int n = 0; n < 5 * 32000; ++n)
            {
                const float y = processEq (bands, 0, noise (random), params, fs);
                ASSERT_TRUE (std::isfinite (y)) << gain << " dB at " << f << " Hz, sample " << n;
                peak = std::max (peak, std::abs (y));
            }

            // Noise of at most 0.5 through an 18 dB peak with Q 10 stays within a few times full scale.
            EXPECT_LT (peak, 8.0f) << gain << " dB at " << f << " Hz";
        }
}

// A 20 kHz band at 32 kHz must act as a peak at 0.45 × 32000 = 14400 Hz, showing the full 12 dB
// (about 3.981×) there.
TEST (EqModule, BandAboveTheLimitPeaksAtFortyFivePercentOfTheRate)
{
    constexpr int fs = 32000;
    std::array<EqBandState, numEqBands> bands;
    for (auto& b : bands)
        b.reset();
    EqParams params = flatEq();
    params.bands[5] = { 12.0f, 2.0f, 20000.0f };

    const int limit = (int) std::lround (0.45 * fs);
    const cd measured = sineResponse ([&] (float x) { return processEq (bands, 0, x, params, fs); }, limit, fs);
    EXPECT_NEAR (std::abs (measured), dbToGain (12.0), 1.0e-3 * dbToGain (12.0));
}

//==============================================================================
TEST (SaturationModule, FollowsItsCurveInBothModes)
{
    const float drives[] = { 0.0f, 0.35f, 0.5f, 1.0f };
    const float inputs[] = { -1.5f, -1.0f, -0.5f, -0.01f, 0.0f, 0.01f, 0.25f, 0.5f, 1.0f, 2.0f };

    for (int mode : { 0, 1, 2, 5, -1 })
        for (float drive : drives)
            for (float x : inputs)
            {
                // Drive 0..1 maps to a pre-gain g of 1..8.
                const double g = drive * 7.0 + 1.0;
                const double u = g * x;
                // Mode 1 is tanh normalised by tanh(g), so an input of 1 maps to 1. Modes 0, 2, 5
                // and -1 are all expected to use u / (1 + 0.6 |u|).
                const double expected = mode == 1 ? std::tanh (u) / std::tanh (g) : u / (1.0 + 0.6 * std::abs (u));
                EXPECT_NEAR (processSaturation (x, mode, drive), expected, 1.0e-6)
                    << "mode " << mode << ", drive " << drive << ", input " << x;
            }
}

TEST (SaturationModule, NamedPoints)
{
    // At drive 0, g = 1: 0.5 / (1 + 0.3) and 1 / 1.6 = 0.625.
    EXPECT_FLOAT_EQ (processSaturation (0.5f, 0, 0.0f), 0.5f / 1.3f);
    EXPECT_FLOAT_EQ (processSaturation (1.0f, 0, 0.0f), 0.625f);
    EXPECT_FLOAT_EQ (processSaturation (1.0f, 1, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ (processSaturation (-1.0f, 1, 0.3f), -1.0f);
    EXPECT_EQ (processSaturation (0.0f, 0, 0.7f), 0.0f);
    EXPECT_EQ (processSaturation (0.0f, 1, 0.7f), 0.0f);
}

//==============================================================================
TEST (UtilityModule, GainAndBalance)
{
    // Gains of -100 dB and below give silence, while -99 dB gives 10^(-99/20) ≈ 1.12e-5. A
    // positive balance scales channel 0 by 1 - balance, and a negative one scales channel 1 by 1 +
    // balance; the other channel stays at 1.
    const struct
    {
        float gainDb, balance;
        int channel;
        float expectedFactor;
    } cases[] = {
        { 0.0f, 0.0f, 0, 1.0f },
        { 0.0f, 0.0f, 1, 1.0f },
        { -24.0f, 0.0f, 0, 0.0630957f },
        { 24.0f, 0.0f, 1, 15.848932f },
        { 6.0f, 0.0f, 0, 1.9952623f },
        { -100.0f, 0.0f, 0, 0.0f },
        { -130.0f, 0.0f, 1, 0.0f },
        { -99.0f, 0.0f, 1, 1.1220185e-5f },
        { 0.0f, 0.5f, 0, 0.5f },
        { 0.0f, 0.5f, 1, 1.0f },
        { 0.0f, -0.5f, 1, 0.5f },
        { 0.0f, -0.5f, 0, 1.0f },
        { 0.0f, -1.0f, 1, 0.0f },
        { 0.0f, 1.0f, 0, 0.0f },
        { 0.0f, -3.0f, 1, 0.0f },   // balance clamped to -1
        { -6.0f, 0.25f, 0, 0.5011872f * 0.75f },
        { 0.0f, 0.5f, -2, 0.5f },   // channel below 0 counts as 0
        { 0.0f, -0.5f, 4, 0.5f },   // above 1 as 1
    };

    // The relative tolerance of 1e-6 gets a tiny absolute floor so the muted cases, which expect
    // exactly 0, can pass.
    for (const auto& c : cases)
        for (float x : { 0.8f, -0.3f })
            EXPECT_NEAR (processUtility (c.channel, x, c.gainDb, c.balance), c.expectedFactor * x,
                         1.0e-6f * std::abs (c.expectedFactor * x) + 1.0e-12f)
                << c.gainDb << " dB, balance " << c.balance << ", channel " << c.channel;
}
} // namespace
