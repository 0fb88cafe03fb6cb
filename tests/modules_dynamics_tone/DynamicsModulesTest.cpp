/*
 * Tests the compressor, noise gate and limiter states, which each process one sample of one
 * channel per call with the parameters and sample rate passed in. The compressor is checked
 * against a hard-knee curve computed here, against exponential attack and release times, and for
 * its fade-in from a fresh state, channel clamping and reset, with tolerances taken from how far a
 * float one-pole can stall short of its target. The gate and limiter share a typed contract suite
 * built on traits: audio passes unchanged unless the state was prepared for the rate given,
 * re-preparing at the same rate keeps memories, reset keeps the rate, and channels clamp. Each is
 * then driven sample by sample and compared with the framework's own gate or limiter run over one
 * whole block.
 */
#include "engine/modules/DynamicsModules.h"
#include "SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <ostream>
#include <random>
#include <vector>

namespace
{
// The 1e-6 offset and the floor keep silence finite: x = 0 gives 20 * log10(1e-6) = -120 dB, and x
// = 1 gives about 0 dB.
double levelDb (double x) { return std::max (20.0 * std::log10 (std::abs (x) + 0.000001), -120.0); }

// Static gain of the hard-knee curve for a sample x.
double staticGain (double x, double thresholdDb, double ratio)
{
    const double level = levelDb (x);
    if (level <= thresholdDb)
        return 1.0;
    // The level above threshold is divided by the ratio, and the gain in dB is the new level minus
    // the old. For x = 1, threshold -18 and ratio 4: 18 / 4 - 18 = -13.5 dB, a gain of about
    // 0.211. A ratio below 1 is raised to 1, which gives no reduction.
    const double reduction = (level - thresholdDb) / std::max (ratio, 1.0) + thresholdDb - level;
    return std::pow (10.0, reduction / 20.0);
}

// The float one-pole stops moving once a step, (1 - k) times the distance, rounds away:
// within about tau units in the last place of its target.
double stallBound (double target, double tauSamples)
{
    // Each step moves by about 1/tau of the distance, and a float step vanishes once that is below
    // about one epsilon of the target. For tau 480 and target 1 the stall is about 480 * 1.19e-7,
    // or 5.7e-5.
    return tauSamples * std::numeric_limits<float>::epsilon() * std::abs (target);
}

// The state is not reset here, so successive calls chain phases: settle on one level, then step to
// another.
float runConstant (CompressorState& state, int channel, float x, const CompressorParams& p, double fs, long samples)
{
    float y = 0.0f;
    for (long n = 0; n < samples; ++n)
        y = state.process (channel, x, p, fs);
    return y;
}

//==============================================================================
struct CurveCase
{
    float thresholdDb, ratio, makeupDb, input;
};

void PrintTo (const CurveCase& c, std::ostream* os)
{
    *os << "threshold " << c.thresholdDb << " dB, ratio " << c.ratio << ", makeup " << c.makeupDb << " dB, input "
        << c.input;
}

class CompressorStaticCurve : public ::testing::TestWithParam<CurveCase>
{
};

TEST_P (CompressorStaticCurve, SteadyGainOfAConstantFollowsTheCurve)
{
    const auto c = GetParam();
    // Fields run threshold, ratio, attack ms, release ms, makeup dB. A 1 ms attack and 10 ms
    // release settle well within the 48000 samples run.
    const CompressorParams p { c.thresholdDb, c.ratio, 1.0f, 10.0f, c.makeupDb };

    for (int channel : { 0, 1 })
    {
        CompressorState state;
        state.reset();
        const float y = runConstant (state, channel, c.input, p, 48000.0, 48000);
        const double gain = staticGain (c.input, c.thresholdDb, c.ratio);
        const double expected = c.input * gain * std::pow (10.0, c.makeupDb / 20.0);
        // The tolerance is the stall of a 480-sample one-pole (the 10 ms release at 48 kHz)
        // relative to the gain, plus 1e-6 relative, scaled to the expected output.
        EXPECT_NEAR (y, expected, (stallBound (gain, 480.0) / gain + 1.0e-6) * std::abs (expected))
            << "threshold " << c.thresholdDb << ", ratio " << c.ratio << ", input " << c.input;
    }
}

INSTANTIATE_TEST_SUITE_P (AboveAndBelowThreshold, CompressorStaticCurve,
                          ::testing::Values (CurveCase { -18.0f, 4.0f, 0.0f, 1.0f },   // settles near 0.211
                                             CurveCase { -18.0f, 4.0f, 0.0f, -1.0f },
                                             CurveCase { -18.0f, 4.0f, 6.0f, 0.05f },  // below: makeup only
                                             CurveCase { -30.0f, 2.0f, 3.0f, 0.5f },
                                             CurveCase { -6.0f, 20.0f, 0.0f, -0.9f },
                                             CurveCase { -60.0f, 10.0f, 24.0f, 0.01f },
                                             CurveCase { -40.0f, 1.0f, 0.0f, 0.8f },   // ratio 1: no reduction
                                             CurveCase { 0.0f, 8.0f, 12.0f, 0.7f },    // threshold at full scale
                                             CurveCase { -12.0f, 0.5f, 0.0f, 0.9f })); // ratio below 1 acts as 1

TEST (CompressorModule, SettlesAtTheCurveForTheNamedCase)
{
    CompressorState state;
    state.reset();
    const float y = runConstant (state, 0, 1.0f, {}, 44100.0, 44100);
    // The -13.5 dB expected is that same curve point. The stall bound uses a 120 ms release at
    // 44.1 kHz, a time constant of 5292 samples.
    const double expected = std::pow (10.0, -13.5 / 20.0);
    EXPECT_NEAR (y, expected, stallBound (expected, 0.120 * 44100.0));
    EXPECT_NEAR (y, 0.211, 0.001);
}

TEST (CompressorModule, SineBelowThresholdPassesWithTheMakeupGain)
{
    CompressorState state;
    state.reset();
    const CompressorParams p { -18.0f, 4.0f, 10.0f, 120.0f, 6.0f };
    // A 0.1 peak sits 2 dB under the -18 dB threshold, so only the 6 dB makeup (about 1.995)
    // applies. A phase near zero shows the output is a pure gain with no delay.
    const auto response = signal_measure::sineResponse ([&] (float x) { return state.process (1, x, p, 44100.0); },
                                                        440, 44100, 2.0, 0.1); // 0.1 peak is -20 dB
    const double makeup = std::pow (10.0, 6.0 / 20.0);
    EXPECT_NEAR (std::abs (response), makeup, makeup * (stallBound (1.0, 0.120 * 44100.0) + 1.0e-6));
    EXPECT_NEAR (std::arg (response), 0.0, 1.0e-6);
}

struct BallisticsCase
{
    float attackMs, releaseMs;
    double sampleRate;
};

void PrintTo (const BallisticsCase& c, std::ostream* os)
{
    *os << "attack " << c.attackMs << " ms, release " << c.releaseMs << " ms, rate " << c.sampleRate;
}

class CompressorBallistics : public ::testing::TestWithParam<BallisticsCase>
{
};

// One time constant after a step the gain has covered 1 - 1/e of the way to its target.
TEST_P (CompressorBallistics, GainCoversOneMinusOneOverEAfterOneTimeConstant)
{
    const auto c = GetParam();
    const CompressorParams p { -18.0f, 4.0f, c.attackMs, c.releaseMs, 0.0f };
    // Time constants are in samples and floored at 1: the last case, 0.1 ms at 5000 Hz, gives 0.5,
    // which becomes 1.
    const double attackTau = std::max (c.attackMs * 0.001 * c.sampleRate, 1.0);
    const double releaseTau = std::max (c.releaseMs * 0.001 * c.sampleRate, 1.0);
    const long attackSamples = std::lround (attackTau);
    const long releaseSamples = std::lround (releaseTau);
    // The step must last exactly one time constant for the 1 - 1/e target to hold, so every case
    // is chosen to give a whole number of samples.
    ASSERT_NEAR ((double) attackSamples, attackTau, 1.0e-6) << "cases use a whole number of samples";
    ASSERT_NEAR ((double) releaseSamples, releaseTau, 1.0e-6);

    const float quiet = 0.01f, loud = 1.0f;
    const double compressed = staticGain (loud, p.thresholdDb, p.ratio);
    // About 0.632.
    const double oneMinusInvE = 1.0 - std::exp (-1.0);

    CompressorState state;
    state.reset();
    // Settle near unity, then step up: the gain falls with the attack time.
    const double before = runConstant (state, 0, quiet, p, c.sampleRate, 30 * releaseSamples) / quiet;
    // The state settled near unity on the quiet level, so this loud step runs for exactly one
    // attack constant.
    const double attacked = runConstant (state, 0, loud, p, c.sampleRate, attackSamples) / loud;
    // Rounding of the float recursion accumulates over the tau steps.
    EXPECT_NEAR (attacked, before + (compressed - before) * oneMinusInvE, 1.0e-4 + attackTau * 1.0e-8)
        << "attack " << c.attackMs << " ms";

    // Settle at the compressed gain, then step down: the gain rises with the release time.
    const double held = runConstant (state, 0, loud, p, c.sampleRate, 30 * attackSamples) / loud;
    // After settling on the loud level for 30 attack constants, the quiet step runs for exactly
    // one release constant.
    const double released = runConstant (state, 0, quiet, p, c.sampleRate, releaseSamples) / quiet;
    EXPECT_NEAR (released, held + (1.0 - held) * oneMinusInvE, 1.0e-4 + releaseTau * 1.0e-8)
        << "release " << c.releaseMs << " ms";
    // These two checks confirm that each step began from a settled gain, which the 1 - 1/e checks
    // above depend on.
    EXPECT_NEAR (before, 1.0, stallBound (1.0, releaseTau));
    EXPECT_NEAR (held, compressed, stallBound (compressed, attackTau) + 1.0e-6);
}

INSTANTIATE_TEST_SUITE_P (TimesAndRates, CompressorBallistics,
                          ::testing::Values (BallisticsCase { 10.0f, 120.0f, 48000.0 },
                                             BallisticsCase { 20.0f, 200.0f, 44100.0 },
                                             BallisticsCase { 100.0f, 1000.0f, 48000.0 },
                                             BallisticsCase { 0.1f, 10.0f, 10000.0 },   // one-sample constant
                                             BallisticsCase { 0.1f, 10.0f, 5000.0 }));  // below one sample: floored at 1

TEST (CompressorModule, FreshStateFadesInWithTheReleaseTime)
{
    CompressorState state;
    state.reset();
    const CompressorParams p; // defaults: release 120 ms
    // k = exp(-1 / 5292), so 1 - k is about 1.89e-4. After reset the gain starts at 0 and its
    // first step toward unity gives an output of about 1.89e-5 for a 0.1 input.
    const double k = std::exp (-1.0 / (0.120 * 44100.0));

    EXPECT_NEAR (state.process (0, 0.1f, p, 44100.0), 0.1 * (1.0 - k), 0.1 * (1.0 - k) * 1.0e-3);
    EXPECT_NEAR (0.1 * (1.0 - k), 0.1 * 0.00019, 0.1 * 0.000005);

    // 5291 more samples make 5292 in all, one release constant. The output is then 0.1 * (1 -
    // 1/e), about 0.0632.
    const float afterReleaseTime = runConstant (state, 0, 0.1f, p, 44100.0, 5291);
    EXPECT_NEAR (afterReleaseTime, 0.1 * (1.0 - std::exp (-1.0)), 1.0e-5);
}

TEST (CompressorModule, ChannelsAreIndependentAndOutOfRangeChannelsClamp)
{
    // The fields are threshold -30, ratio 10, attack 1 ms, release 50 ms. The -30 dB threshold
    // makes the 0.9 left channel compress hard.
    const CompressorParams p { -30.0f, 10.0f, 1.0f, 50.0f, 0.0f };
    CompressorState clamped, reference;
    clamped.reset();
    reference.reset();

    float right = 0.0f;
    for (int n = 0; n < 44100; ++n)
    {
        // A full-scale alternation at the Nyquist rate keeps the left level high on every sample.
        const float loud = (n % 2 == 0) ? 0.9f : -0.9f;
        // Channel -4 must act as channel 0 and channel 7 as channel 1: each output must equal the
        // reference state's exactly.
        const float left = clamped.process (-4, loud, p, 44100.0);
        right = clamped.process (7, 0.01f, p, 44100.0);
        ASSERT_EQ (left, reference.process (0, loud, p, 44100.0));
        ASSERT_EQ (right, reference.process (1, 0.01f, p, 44100.0));
    }

    // -40 dB on the right stays below the threshold whatever the left does.
    EXPECT_NEAR (right, 0.01f, 0.01 * stallBound (1.0, 0.050 * 44100.0));
}

TEST (CompressorModule, ResetSilencesTheNextSample)
{
    CompressorState state;
    const CompressorParams p;
    runConstant (state, 1, 0.05f, p, 48000.0, 48000);
    state.reset();
    // smoothedGain is reset to zero on both channels, so the next output is only the first small
    // step of the gain back from zero.
    EXPECT_EQ (state.smoothedGain[0], 0.0f);
    EXPECT_EQ (state.smoothedGain[1], 0.0f);
    EXPECT_LT (std::abs (state.process (1, 0.05f, p, 48000.0)), 0.05f * 0.001f);
}

//==============================================================================
// The framework states share one contract; these traits let one typed suite check both.
struct GateTraits
{
    using State = NoiseGateState;
    using Params = NoiseGateParams;
    // The fields run threshold, ratio, attack ms, release ms, the same order as the framework
    // gate's setters in the match test below.
    static Params params() { return { -18.0f, 4.0f, 10.0f, 120.0f }; }
};

struct LimiterTraits
{
    using State = LimiterState;
    using Params = LimiterParams;
    // The fields are threshold dB and release ms.
    static Params params() { return { -12.0f, 80.0f }; }
};

std::vector<float> testSignal (int length, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> signal ((size_t) length);
    for (int n = 0; n < length; ++n)
    {
        // Loud and quiet stretches so both the open and the closed behaviour are exercised.
        const float envelope = (n / 2000) % 2 == 0 ? 1.5f : 0.005f;
        // The fixed seed makes the signal repeatable, so two states fed the same seed can be
        // compared sample for sample. The 1.5 stretches exceed full scale and the 0.005 stretches
        // sit near -46 dB.
        signal[(size_t) n] = envelope * noise (random);
    }
    return signal;
}

template <typename Traits>
class FrameworkModuleContract : public ::testing::Test
{
};

using FrameworkModules = ::testing::Types<GateTraits, LimiterTraits>;
TYPED_TEST_SUITE (FrameworkModuleContract, FrameworkModules);

TYPED_TEST (FrameworkModuleContract, UnpreparedOrWrongRatePassesAudioUnchanged)
{
    typename TypeParam::State state;
    const auto p = TypeParam::params();
    const auto signal = testSignal (500, 1);

    // An unprepared state and one prepared at 48 kHz but called at 44.1 kHz must both return each
    // input exactly.
    EXPECT_FALSE (state.isPreparedFor (44100.0));
    for (float x : signal)
        EXPECT_EQ (state.process (0, x, p, 44100.0), x);

    state.prepare (48000.0);
    for (float x : signal)
        EXPECT_EQ (state.process (1, x, p, 44100.0), x);
}

TYPED_TEST (FrameworkModuleContract, PreparedRateMatchesWithinOneHundredthOfAHertz)
{
    typename TypeParam::State state;
    // A rate of zero is stored but never counts as prepared.
    state.prepare (0.0);
    EXPECT_EQ (state.preparedRate, 0.0);
    EXPECT_FALSE (state.isPreparedFor (0.0));

    state.prepare (44100.0);
    EXPECT_TRUE (state.isPreparedFor (44100.0));
    // The match window is 0.01 Hz: 44100.005 is inside it and 44100.02 is not.
    EXPECT_TRUE (state.isPreparedFor (44100.005));
    EXPECT_FALSE (state.isPreparedFor (44100.02));
    EXPECT_FALSE (state.isPreparedFor (48000.0));

    state.prepare (48000.0);
    EXPECT_TRUE (state.isPreparedFor (48000.0));
    EXPECT_FALSE (state.isPreparedFor (44100.0));
}

TYPED_TEST (FrameworkModuleContract, PreparingAgainForTheSameRateTouchesNothing)
{
    typename TypeParam::State a, b;
    a.prepare (44100.0);
    b.prepare (44100.0);
    const auto p = TypeParam::params();
    const auto signal = testSignal (8000, 2);

    for (size_t n = 0; n < signal.size(); ++n)
    {
        // 44100.004 is within 0.01 Hz of the prepared rate, so this prepare must leave the
        // memories alone and the outputs must stay equal to b's.
        if (n == 3000)
            a.prepare (44100.004);
        ASSERT_EQ (a.process ((int) n % 2, signal[n], p, 44100.0), b.process ((int) n % 2, signal[n], p, 44100.0))
            << "sample " << n;
    }
}

TYPED_TEST (FrameworkModuleContract, ResetClearsMemoriesAndKeepsTheRate)
{
    typename TypeParam::State used, fresh;
    used.prepare (48000.0);
    fresh.prepare (48000.0);
    const auto p = TypeParam::params();
    const auto warmUp = testSignal (5000, 3);
    const auto signal = testSignal (5000, 4);

    for (float x : warmUp)
    {
        used.process (0, x, p, 48000.0);
        used.process (1, -x, p, 48000.0);
        // The twin sees the same settings on silence, so only the audio memories differ.
        fresh.process (0, 0.0f, p, 48000.0);
        fresh.process (1, 0.0f, p, 48000.0);
    }

    // The fresh twin saw the same parameters on silence, so after reset the two states may differ
    // only if reset left audio memory behind.
    used.reset();
    EXPECT_TRUE (used.isPreparedFor (48000.0));

    for (size_t n = 0; n < signal.size(); ++n)
        ASSERT_EQ (used.process ((int) n % 2, signal[n], p, 48000.0), fresh.process ((int) n % 2, signal[n], p, 48000.0))
            << "sample " << n;
}

TYPED_TEST (FrameworkModuleContract, ChannelsAreIndependentAndOutOfRangeChannelsClamp)
{
    typename TypeParam::State together, leftOnly, rightOnly;
    for (auto* s : { &together, &leftOnly, &rightOnly })
        s->prepare (44100.0);
    const auto p = TypeParam::params();
    const auto left = testSignal (6000, 5);
    const auto right = testSignal (6000, 6);

    for (size_t n = 0; n < left.size(); ++n)
    {
        // Channels -1 and 2 must clamp to 0 and 1. The right signal is scaled by 0.01 so the two
        // channels sit at very different levels.
        ASSERT_EQ (together.process (-1, left[n], p, 44100.0), leftOnly.process (0, left[n], p, 44100.0));
        ASSERT_EQ (together.process (2, right[n] * 0.01f, p, 44100.0), rightOnly.process (1, right[n] * 0.01f, p, 44100.0));
    }
}

//==============================================================================
// A framework gate or limiter for one channel, run over a whole block as the framework intends.
template <typename Processor>
std::vector<float> runFrameworkBlock (Processor& processor, std::vector<float> samples)
{
    // The processor works in place on this copy through a one-channel block, and the processed
    // copy is returned.
    float* channels[] = { samples.data() };
    juce::dsp::AudioBlock<float> block (channels, 1, samples.size());
    processor.process (juce::dsp::ProcessContextReplacing<float> (block));
    return samples;
}

TEST (NoiseGateModule, OneSampleDriveMatchesTheFrameworkGate)
{
    constexpr double fs = 44100.0;
    const auto first = testSignal (9000, 7);
    const auto second = testSignal (9000, 8);

    juce::dsp::NoiseGate<float> reference;
    // The spec holds rate, maximum block size and channel count. The block size is the whole
    // signal, so each run is a single block.
    reference.prepare ({ fs, (juce::uint32) first.size(), 1 });
    reference.setThreshold (-18.0f);
    reference.setRatio (4.0f);
    reference.setAttack (10.0f);
    reference.setRelease (120.0f);
    const auto expectedFirst = runFrameworkBlock (reference, first);
    // The parameters change between the two blocks. The per-sample state must follow the same
    // change when it receives the new parameters on the next call.
    reference.setThreshold (-40.0f);
    reference.setRatio (10.0f);
    reference.setAttack (2.0f);
    reference.setRelease (300.0f);
    const auto expectedSecond = runFrameworkBlock (reference, second);

    NoiseGateState state;
    state.prepare (fs);
    for (size_t n = 0; n < first.size(); ++n)
        ASSERT_EQ (state.process (1, first[n], { -18.0f, 4.0f, 10.0f, 120.0f }, fs), expectedFirst[n]) << n;
    for (size_t n = 0; n < second.size(); ++n)
        ASSERT_EQ (state.process (1, second[n], { -40.0f, 10.0f, 2.0f, 300.0f }, fs), expectedSecond[n]) << n;
}

TEST (NoiseGateModule, PassesALoudToneAndCutsAQuietOne)
{
    constexpr int fs = 44100;
    const NoiseGateParams p { -18.0f, 4.0f, 10.0f, 120.0f };

    for (int channel : { 0, 1 })
    {
        NoiseGateState loud, quiet;
        loud.prepare (fs);
        quiet.prepare (fs);

        // A -6 dB sine lies above the -18 dB threshold and must pass at unity. A -40 dB sine lies
        // below it and must come out under 0.01 of its level.
        const double minus6dB = std::pow (10.0, -6.0 / 20.0);
        const double minus40dB = std::pow (10.0, -40.0 / 20.0);
        const auto passed = signal_measure::sineResponse ([&] (float x) { return loud.process (channel, x, p, fs); },
                                                          500, fs, 1.0, minus6dB);
        const auto cut = signal_measure::sineResponse ([&] (float x) { return quiet.process (channel, x, p, fs); },
                                                       500, fs, 1.0, minus40dB);

        EXPECT_NEAR (std::abs (passed), 1.0, 1.0e-5);
        EXPECT_LT (std::abs (cut), 0.01); // more than 40 dB further down
    }
}

TEST (NoiseGateModule, ALoudLeftChannelDoesNotOpenTheRight)
{
    constexpr double fs = 48000.0;
    NoiseGateState state;
    state.prepare (fs);
    const NoiseGateParams p { -18.0f, 4.0f, 10.0f, 120.0f };

    double rightIn = 0.0, rightOut = 0.0;
    for (int n = 0; n < 48000; ++n)
    {
        // Both channels share one phase: 0.9 on the left and 0.01 (-40 dB) on the right.
        const double phase = 2.0 * std::numbers::pi * 300.0 * n / fs;
        state.process (0, (float) (0.9 * std::sin (phase)), p, fs);
        const float quiet = (float) (0.01 * std::sin (phase));
        const float out = state.process (1, quiet, p, fs);
        // Only the second half is measured, after the gate has had half a second to settle.
        if (n >= 24000)
        {
            rightIn += std::abs (quiet);
            rightOut += std::abs (out);
        }
    }

    EXPECT_LT (rightOut, 0.01 * rightIn);
}

//==============================================================================
TEST (LimiterModule, NeverExceedsFullScale)
{
    constexpr double fs = 44100.0;
    std::mt19937 random (9);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    // Thirty-two combinations, with drives up to 100 (+40 dB). The peak is taken over a sine on
    // channel 0 and noise on channel 1.
    for (float threshold : { 0.0f, -6.0f, -20.0f, -60.0f })
        for (float amplitude : { 0.5f, 1.0f, 4.0f, 100.0f })
            for (float release : { 10.0f, 1000.0f })
            {
                LimiterState state;
                state.prepare (fs);
                float peak = 0.0f;
                for (int n = 0; n < 20000; ++n)
                {
                    const float sine = amplitude * (float) std::sin (2.0 * std::numbers::pi * 220.0 * n / fs);
                    peak = std::max (peak, std::abs (state.process (0, sine, { threshold, release }, fs)));
                    peak = std::max (peak, std::abs (state.process (1, amplitude * noise (random), { threshold, release }, fs)));
                }
                EXPECT_LE (peak, 1.0f) << threshold << " dB, amplitude " << amplitude << ", release " << release;
            }
}

TEST (LimiterModule, OneSampleDriveMatchesTheFrameworkLimiter)
{
    constexpr double fs = 48000.0;
    const auto first = testSignal (9000, 10);
    const auto second = testSignal (9000, 11);

    juce::dsp::Limiter<float> reference;
    reference.prepare ({ fs, (juce::uint32) first.size(), 1 });
    reference.setThreshold (-6.0f);
    reference.setRelease (120.0f);
    const auto expectedFirst = runFrameworkBlock (reference, first);
    reference.setThreshold (-24.0f);
    reference.setRelease (40.0f);
    const auto expectedSecond = runFrameworkBlock (reference, second);

    LimiterState state;
    state.prepare (fs);
    for (size_t n = 0; n < first.size(); ++n)
        ASSERT_FLOAT_EQ (state.process (0, first[n], { -6.0f, 120.0f }, fs), expectedFirst[n]) << n;
    for (size_t n = 0; n < second.size(); ++n)
        ASSERT_FLOAT_EQ (state.process (0, second[n], { -24.0f, 40.0f }, fs), expectedSecond[n]) << n;
}

TEST (LimiterModule, PushesParametersOnlyWhenTheyMoveByOneTenThousandth)
{
    constexpr double fs = 44100.0;
    const auto signal = testSignal (12000, 12);
    LimiterState steady, tiny, small;
    for (auto* s : { &steady, &tiny, &small })
        s->prepare (fs);

    bool smallChangeShows = false;
    for (size_t n = 0; n < signal.size(); ++n)
    {
        const bool later = n >= 4000;
        const float x = signal[n] * 0.3f;
        const float reference = steady.process (0, x, { -10.0f, 100.0f }, fs);
        // A 5e-5 change in threshold and release is under the 1e-4 step, so it must not reach the
        // limiter and outputs stay exactly equal.
        ASSERT_EQ (tiny.process (0, x, { later ? -10.00005f : -10.0f, later ? 100.00005f : 100.0f }, fs), reference) << n;
        // A 2e-4 threshold change is over the step, so at least one output after sample 4000 must
        // differ.
        smallChangeShows |= small.process (0, x, { later ? -10.0002f : -10.0f, 100.0f }, fs) != reference;
    }

    EXPECT_TRUE (smallChangeShows);
}
} // namespace
