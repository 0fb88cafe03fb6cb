/*
 * Checks the reverb, chorus and phaser module states against juce::Reverb, juce::dsp::Chorus and
 * juce::dsp::Phaser run one sample at a time, and pins down their preparation rules. A state is
 * prepared for a rate with prepare. It then takes one sample per process call, with a channel
 * index, a parameter struct, the run's rate and, for the modulation modules, the tempo. The
 * helpers build seeded noise and full-scale sines, step a framework processor on a one-sample
 * block, and measure peak and RMS change over two seconds of a stereo sine. The tests expect a
 * state to pass audio unchanged until it is prepared for the run's rate, and expect reset to clear
 * memory while keeping the preparation.
 */
#include "engine/modules/TimeModules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <vector>

namespace
{
// Every run uses this rate; at 120 bpm one beat lasts 0.5 s, which sets the synced chorus and
// phaser rates below.
constexpr double fs = 44100.0;
constexpr float bpm = 120.0f;

// Uniform noise in [-1, 1): nextFloat gives [0, 1), which is doubled and shifted down by 1. A
// given seed always yields the same buffer, so each test's input repeats exactly.
std::vector<float> noise (int n, int seed)
{
    juce::Random random (seed);
    std::vector<float> v ((size_t) n);

    for (auto& x : v)
        x = random.nextFloat() * 2.0f - 1.0f;

    return v;
}

// Phase is computed in double from the absolute index n, so long runs do not drift; at 1000 Hz one
// cycle spans 44.1 samples.
float fullScaleSine (int n, double hz) { return (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * n / fs); }

// Wraps x as a one-channel, one-sample block processed in place, so the returned value is the
// framework's output for that single step and can be compared with the per-sample modules exactly.
template <typename Processor>
float runOne (Processor& processor, float x)
{
    float* channels[] = { &x };
    juce::dsp::AudioBlock<float> block (channels, 1, 1);
    processor.process (juce::dsp::ProcessContextReplacing<float> (block));
    return x;
}

// Largest output magnitude and RMS difference from the input over two seconds of a full-scale sine.
struct SineRun
{
    float peak = 0.0f;
    double rmsChange = 0.0;
};

// Each sine sample goes to channel 0 and then channel 1, so both channel states advance together.
// The peak covers both channels, and rmsChange averages (y - x)^2 over 2 n values, with n = 88200
// samples.
template <typename State, typename Params>
SineRun runSine (State& state, const Params& p, double hz)
{
    SineRun run;
    const int n = (int) (2.0 * fs);
    double changeSquared = 0.0;

    for (int i = 0; i < n; ++i)
    {
        const float x = fullScaleSine (i, hz);

        for (int c = 0; c < 2; ++c)
        {
            const float y = state.process (c, x, p, fs, bpm);
            run.peak = std::max (run.peak, std::abs (y));
            // The difference is widened to double before squaring, so 176400 small terms do not
            // lose precision in the running sum.
            changeSquared += (double) (y - x) * (y - x);
        }
    }

    run.rmsChange = std::sqrt (changeSquared / (2.0 * n));
    return run;
}

// Settings that make the framework reverb output only its wet signal at full width with freeze
// off, so a test can apply the module's dry/wet mix by hand.
juce::Reverb::Parameters wetOnly (float size, float damping)
{
    juce::Reverb::Parameters p;
    p.roomSize = size;
    p.damping = damping;
    p.wetLevel = 1.0f;
    p.dryLevel = 0.0f;
    p.width = 1.0f;
    p.freezeMode = 0.0f;
    return p;
}
} // namespace

//==============================================================================
TEST (FrameworkModules, PreparationFollowsTheRateOfTheRun)
{
    ReverbState reverb;
    ChorusState chorus;
    PhaserState phaser;

    // Before any prepare, no rate counts as prepared, not even 0.
    for (double rate : { 0.0, 44100.0, 48000.0 })
    {
        EXPECT_FALSE (reverb.isPreparedFor (rate));
        EXPECT_FALSE (chorus.isPreparedFor (rate));
        EXPECT_FALSE (phaser.isPreparedFor (rate));
    }

    reverb.prepare (44100.0);
    chorus.prepare (44100.0);
    phaser.prepare (44100.0);

    // The prepared rate matches within a small tolerance: 0.005 Hz either side still counts, while
    // 0.02 Hz off fails in the next loop.
    for (double rate : { 44100.0, 44100.005, 44099.995 })
    {
        EXPECT_TRUE (reverb.isPreparedFor (rate)) << rate;
        EXPECT_TRUE (chorus.isPreparedFor (rate)) << rate;
        EXPECT_TRUE (phaser.isPreparedFor (rate)) << rate;
    }

    for (double rate : { 44100.02, 44099.98, 48000.0, 0.0 })
    {
        EXPECT_FALSE (reverb.isPreparedFor (rate)) << rate;
        EXPECT_FALSE (chorus.isPreparedFor (rate)) << rate;
        EXPECT_FALSE (phaser.isPreparedFor (rate)) << rate;
    }

    // A reset keeps the preparation: the audio thread cannot prepare again.
    reverb.reset();
    chorus.reset();
    phaser.reset();
    EXPECT_TRUE (reverb.isPreparedFor (44100.0));
    EXPECT_TRUE (chorus.isPreparedFor (44100.0));
    EXPECT_TRUE (phaser.isPreparedFor (44100.0));

    // No rate, no preparation.
    ChorusState unprepared;
    // Zero and negative rates must be ignored, so preparedRate keeps the 0 an unprepared state
    // has.
    unprepared.prepare (0.0);
    unprepared.prepare (-1.0);
    EXPECT_EQ (unprepared.preparedRate, 0.0);
}

TEST (FrameworkModules, UntilPreparedForTheRunTheyPassAudioUnchanged)
{
    ReverbState reverb;
    ChorusState chorus;
    PhaserState phaser;
    ReverbParams rp;
    rp.mix = 1.0f;
    ChorusParams cp;
    cp.mix = 1.0f;
    PhaserParams pp;
    pp.mix = 1.0f;

    // Prepared for another rate (an export at 48 kHz meeting live chains at 44.1 kHz) counts as unprepared.
    ReverbState reverbAt48;
    reverbAt48.prepare (48000.0);

    // 600 samples alternate between channels 0 and 1, so each channel sees 300 of them.
    const auto input = noise (600, 3);

    for (size_t i = 0; i < input.size(); ++i)
    {
        const float x = input[i];
        const int c = (int) (i % 2);
        // Equality is exact even at full mix; the reverb's process takes no tempo argument, unlike
        // chorus and phaser.
        ASSERT_EQ (reverb.process (c, x, rp, fs), x);
        ASSERT_EQ (reverbAt48.process (c, x, rp, fs), x);
        ASSERT_EQ (chorus.process (c, x, cp, fs, bpm), x);
        ASSERT_EQ (phaser.process (c, x, pp, fs, bpm), x);
    }
}

//==============================================================================
TEST (Reverb, MixZeroIsExactlyDryWhileTheReverbRuns)
{
    ReverbState reverb;
    reverb.prepare (fs);
    ReverbParams p;
    p.mix = 0.0f;

    // At mix 0 the output must equal x bit for bit on both channels, yet the reverb keeps running
    // underneath.
    for (float x : noise (4000, 11))
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (reverb.process (c, x, p, fs), x);

    // The tail built up while it was dry.
    p.mix = 1.0f;
    float tail = 0.0f;

    // 100 silent samples at full mix read back the tail built during the dry run; a peak above
    // 1e-3 proves the reverb was processing.
    for (int i = 0; i < 100; ++i)
        tail = std::max (tail, std::abs (reverb.process (0, 0.0f, p, fs)));

    EXPECT_GT (tail, 1.0e-3f);
}

TEST (Reverb, WetPathIsTheFrameworkReverbInMonoPerChannel)
{
    ReverbState reverb;
    reverb.prepare (fs);

    // The reference starts fully wet, as a prepared module does (levels set before the rate).
    juce::Reverb reference;
    reference.reset();
    reference.setParameters (wetOnly (ReverbParams {}.size, ReverbParams {}.damping));
    // The rate is set after the wet-only levels and before the parameters under test, matching the
    // order the module's own preparation is expected to follow.
    reference.setSampleRate (fs);
    reference.setParameters (wetOnly (0.7f, 0.2f));

    ReverbParams p;
    p.size = 0.7f;
    p.damping = 0.2f;
    p.mix = 0.4f;

    const auto input = noise (6000, 5);

    for (size_t i = 0; i < input.size(); ++i)
    {
        // Halfway through, size and damping change for the module and the reference on the same
        // sample, so both must follow the change identically.
        if (i == 3000)
        {
            p.size = 0.3f;
            p.damping = 0.9f;
            reference.setParameters (wetOnly (0.3f, 0.9f));
        }

        const float x = input[i];
        float wet = x;
        // processMono works in place, turning the copy into the framework's wet sample for this
        // step.
        reference.processMono (&wet, 1);

        const float left = reverb.process (0, x, p, fs);
        // The left output must be the linear dry/wet mix; at mix 0.4 that is 0.6 x + 0.4 wet.
        ASSERT_FLOAT_EQ (left, (1.0f - p.mix) * x + p.mix * wet) << "sample " << i;

        // The right channel has its own reverb: silence in, silence out.
        ASSERT_EQ (reverb.process (1, 0.0f, p, fs), 0.0f);
    }
}

TEST (Reverb, AFreshFullyWetReverbLetsNoDrySignalThrough)
{
    // The combs and all-passes delay everything: a fully wet reverb is silent at first.
    ReverbState reverb;
    reverb.prepare (fs);
    ReverbParams p;
    p.mix = 1.0f;

    // Eight samples of a constant 0.5 input must come out as exact zeros at full mix.
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ (reverb.process (0, 0.5f, p, fs), 0.0f) << "sample " << i;
}

TEST (Reverb, ResetEndsTheTailAndPreparingAgainDoesNot)
{
    ReverbState reverb;
    reverb.prepare (fs);
    ReverbParams p;
    p.mix = 1.0f;

    // Feeds 2000 noise samples into channel 0, runs the action, then returns the largest |output|
    // over 200 silent samples at full mix.
    auto tailAfter = [&] (auto action)
    {
        for (float x : noise (2000, 9))
            reverb.process (0, x, p, fs);

        action();

        float tail = 0.0f;

        for (int i = 0; i < 200; ++i)
            tail = std::max (tail, std::abs (reverb.process (0, 0.0f, p, fs)));

        return tail;
    };

    // Preparing again at the same rate must leave the tail ringing, while reset must silence it
    // completely. Both calls share one reverb, so the reset case also clears what the first case
    // left.
    EXPECT_GT (tailAfter ([&] { reverb.prepare (fs); }), 1.0e-3f);
    EXPECT_EQ (tailAfter ([&] { reverb.reset(); }), 0.0f);
}

TEST (Reverb, RatesTooLowForTheFrameworkLeaveItUnpreparedAndDry)
{
    // Each of these rates must leave a fresh state unprepared, and process must then return its
    // input exactly at full mix.
    for (double rate : { 1.0, 100.0, 195.0 })
    {
        ReverbState reverb;
        reverb.prepare (rate);
        EXPECT_FALSE (reverb.isPreparedFor (rate));

        ReverbParams p;
        p.mix = 1.0f;

        for (float x : noise (500, 2))
            ASSERT_EQ (reverb.process (0, x, p, rate), x);
    }

    // At lowestRate itself the state must prepare, and 2000 noise samples on channel 1 must give
    // only finite output.
    ReverbState lowest;
    lowest.prepare (ReverbState::lowestRate);
    ASSERT_TRUE (lowest.isPreparedFor (ReverbState::lowestRate));

    ReverbParams p;
    p.mix = 1.0f;

    for (float x : noise (2000, 4))
        ASSERT_TRUE (std::isfinite (lowest.process (1, x, p, ReverbState::lowestRate)));
}

//==============================================================================
TEST (Chorus, CentreMapsToADelayOfFourToTwentyEightMs)
{
    // Positions from 200 to 2000 map linearly onto 4 to 28 ms and clamp outside that range. For
    // example, 700 gives 4 + 24 * 500 / 1800 = 10.667 ms, while 50 and 9000 clamp to the ends.
    EXPECT_FLOAT_EQ (ChorusState::centreDelayMs (200.0f), 4.0f);
    EXPECT_NEAR (ChorusState::centreDelayMs (700.0f), 10.666667f, 1.0e-5f);
    EXPECT_FLOAT_EQ (ChorusState::centreDelayMs (2000.0f), 28.0f);
    EXPECT_FLOAT_EQ (ChorusState::centreDelayMs (50.0f), 4.0f);
    EXPECT_FLOAT_EQ (ChorusState::centreDelayMs (9000.0f), 28.0f);
}

TEST (Chorus, RunsTheFrameworkChorusOneSampleAtATimeWithTheSyncedRate)
{
    ChorusState chorus;
    chorus.prepare (fs);

    ChorusParams p;
    p.sync = true;
    p.division = 2; // "1/4" at 120 bpm: 2 Hz
    p.depth = 0.6f;
    p.centre = 700.0f;
    p.feedback = 0.4f;
    p.mix = 0.7f;

    // One framework chorus per channel, each prepared for one channel and a one-sample block, set
    // to the synced 2 Hz rate and the same depth, centre delay, feedback and mix.
    std::array<juce::dsp::Chorus<float>, 2> reference;

    for (auto& r : reference)
    {
        r.reset();
        r.prepare ({ fs, 1, 1 });
        r.setRate (2.0f);
        r.setDepth (0.6f);
        r.setCentreDelay (ChorusState::centreDelayMs (700.0f));
        r.setFeedback (0.4f);
        r.setMix (0.7f);
    }

    const auto input = noise (8000, 21);

    for (size_t i = 0; i < input.size(); ++i)
    {
        const float x = input[i];
        ASSERT_EQ (chorus.process (0, x, p, fs, bpm), runOne (reference[0], x)) << "sample " << i;
        // Channel 1 gets -x, so a shared or swapped per-channel state would show up as a mismatch.
        ASSERT_EQ (chorus.process (1, -x, p, fs, bpm), runOne (reference[1], -x)) << "sample " << i;
    }
}

TEST (Phaser, RunsTheFrameworkPhaserOneSampleAtATimeWithTheSyncedRate)
{
    PhaserState phaser;
    phaser.prepare (fs);

    PhaserParams p;
    p.sync = true;
    p.division = 3; // "1/8" at 120 bpm: 4 Hz
    p.depth = 0.9f;
    p.centre = 1200.0f;
    p.feedback = 0.5f;
    p.mix = 0.6f;

    // Same scheme as the chorus: one framework phaser per channel at the synced 4 Hz, stepped one
    // sample at a time.
    std::array<juce::dsp::Phaser<float>, 2> reference;

    for (auto& r : reference)
    {
        r.reset();
        r.prepare ({ fs, 1, 1 });
        r.setRate (4.0f);
        r.setDepth (0.9f);
        r.setCentreFrequency (1200.0f);
        r.setFeedback (0.5f);
        r.setMix (0.6f);
    }

    const auto input = noise (8000, 22);

    for (size_t i = 0; i < input.size(); ++i)
    {
        const float x = input[i];
        ASSERT_EQ (phaser.process (0, x, p, fs, bpm), runOne (reference[0], x)) << "sample " << i;
        ASSERT_EQ (phaser.process (1, -x, p, fs, bpm), runOne (reference[1], -x)) << "sample " << i;
    }
}

TEST (Chorus, ChangesAFullScaleSineWithoutExceedingFullScale)
{
    // Without feedback the wet path is an interpolated delay and the mix is linear, so the output
    // can never leave full scale.
    struct Case
    {
        const char* name;
        ChorusParams params;
    };

    // gentle keeps the default mix and depth with feedback off; wetOnly and synced are copied from
    // it, so none of the three cases has feedback.
    ChorusParams gentle;
    gentle.feedback = 0.0f;
    ChorusParams wetOnly = gentle;
    wetOnly.mix = 1.0f;
    wetOnly.depth = 1.0f;
    wetOnly.centre = 200.0f;
    ChorusParams synced = gentle;
    synced.sync = true;
    synced.division = 7;
    synced.mix = 0.7f;
    synced.centre = 2000.0f;

    for (const auto& c : { Case { "mix 0.5", gentle }, Case { "wet only, deep and short", wetOnly },
                           Case { "synced 1/16T, long", synced } })
    {
        for (double hz : { 220.0, 1000.0, 5000.0 })
        {
            ChorusState chorus;
            chorus.prepare (fs);
            // Each case and frequency gets a fresh chorus. The peak must stay at or below 1, and
            // the RMS change must exceed 0.05, so the output differs measurably from the input.
            const auto run = runSine (chorus, c.params, hz);
            EXPECT_LE (run.peak, 1.0f) << c.name << " at " << hz << " Hz";
            EXPECT_GT (run.rmsChange, 0.05) << c.name << " at " << hz << " Hz";
        }
    }
}

TEST (Chorus, FeedbackRaisesThePeakNoFurtherThanItsLoopGain)
{
    // Feedback fb around a delay that never amplifies gives a wet peak of at most 1 / (1 - fb); with
    // the linear mix that bounds the output by (1 - mix) + mix / (1 - fb), which exceeds full scale.
    struct Case
    {
        float feedback, mix;
    };

    for (const auto& c : { Case { 0.3f, 0.5f }, Case { 0.6f, 0.5f }, Case { 0.95f, 1.0f } })
    {
        ChorusParams p;
        p.feedback = c.feedback;
        p.mix = c.mix;
        // Worked bounds: feedback 0.6 with mix 0.5 gives 0.5 + 0.5 / 0.4 = 1.75, and feedback 0.95
        // with mix 1 gives 20.
        const float bound = (1.0f - c.mix) + c.mix / (1.0f - c.feedback);

        for (double hz : { 220.0, 1000.0, 5000.0 })
        {
            ChorusState chorus;
            chorus.prepare (fs);
            const auto run = runSine (chorus, p, hz);
            // The factor 1.0001 leaves room for float rounding at the bound.
            EXPECT_LE (run.peak, bound * 1.0001f) << "feedback " << c.feedback << " at " << hz << " Hz";
            EXPECT_TRUE (std::isfinite (run.peak));
        }
    }
}

TEST (Phaser, StandingStillItShapesAFullScaleSineAsItsAllPassStagesGive)
{
    // Depth 0 holds the six first-order all-pass stages at the centre frequency. Each turns the phase
    // by -2 atan (tan (pi f / fs) / tan (pi fc / fs)); with mix m and no feedback the steady gain is
    // |(1 - m) + m e^(i phi)|, a notch at the centre for m = 0.5, never above full scale.
    const float centre = 700.0f;

    for (float mix : { 0.5f, 1.0f })
    {
        for (double hz : { 150.0, 400.0, 700.0, 1500.0, 6000.0 })
        {
            PhaserState phaser;
            phaser.prepare (fs);
            PhaserParams p;
            p.depth = 0.0f;
            p.feedback = 0.0f;
            p.mix = mix;
            p.centre = centre;

            const double pi = juce::MathConstants<double>::pi;
            // Six stages of -2 atan(...) each give -12 atan(...). At hz = centre the tan ratio is
            // 1, so phi = -12 * pi / 4 = -3 pi and e^(i phi) = -1. Mix 0.5 then gives |0.5 - 0.5|
            // = 0, the notch, and mix 1 gives gain 1.
            const double phi = -12.0 * std::atan (std::tan (pi * hz / fs) / std::tan (pi * centre / fs));
            const double gain = std::abs (std::complex<double> (1.0 - mix) + (double) mix * std::polar (1.0, phi));

            // Half a second to let the framework's depth smoothing settle (while it glides the stages
            // move and the output may briefly pass full scale), then measure.
            float settledPeak = 0.0f;
            const int settle = (int) (0.5 * fs);

            // Only samples from the second half second feed settledPeak.
            for (int i = 0; i < 2 * settle; ++i)
            {
                const float y = phaser.process (0, fullScaleSine (i, hz), p, fs, bpm);

                if (i >= settle)
                    settledPeak = std::max (settledPeak, std::abs (y));
            }

            EXPECT_NEAR (settledPeak, gain, 0.01) << "mix " << mix << " at " << hz << " Hz";
            EXPECT_LE (settledPeak, 1.0f) << "mix " << mix << " at " << hz << " Hz";
        }
    }
}

TEST (Phaser, MovingCentreSweepsTheNotchAcrossASine)
{
    // A moving phaser turns a steady sine into one whose level rises and falls with the sweep; one
    // that stands still leaves the level constant. (A moving all-pass chain can briefly pass full
    // scale, so no full-scale bound holds here.)
    struct Case
    {
        const char* name;
        bool sync;
        int division;
        float rateHz, depth;
        bool moves;
    };

    // The first case runs free at 0.5 Hz; the second syncs "1/4" at 120 bpm for 2 Hz; the third
    // has depth 0, so its stages hold still.
    const Case cases[] = {
        { "defaults", false, 2, 0.5f, 0.8f, true },
        { "synced 1/4 at 120", true, 2, 0.5f, 0.8f, true },
        { "standing still", false, 2, 0.5f, 0.0f, false },
    };

    for (const auto& c : cases)
    {
        PhaserState phaser;
        phaser.prepare (fs);
        PhaserParams p;
        p.sync = c.sync;
        p.division = c.division;
        p.rateHz = c.rateHz;
        p.depth = c.depth;
        p.feedback = 0.0f;

        // RMS over 20 ms windows, after half a second of settling, for two seconds.
        const int window = (int) (0.02 * fs);
        const int settle = (int) (0.5 * fs);
        double lowest = 1.0e9, highest = 0.0, sum = 0.0;

        for (int i = 0; i < settle + (int) (2.0 * fs); ++i)
        {
            const float y = phaser.process (0, fullScaleSine (i, 1000.0), p, fs, bpm);
            ASSERT_TRUE (std::isfinite (y));

            if (i < settle)
                continue;

            sum += (double) y * y;

            // Each time a full window of measured samples has been summed, its RMS updates the
            // extremes and the sum restarts.
            if ((i - settle + 1) % window == 0)
            {
                const double rms = std::sqrt (sum / window);
                lowest = std::min (lowest, rms);
                highest = std::max (highest, rms);
                sum = 0.0;
            }
        }

        // With a sweep, the loudest 20 ms window must be more than twice the quietest; standing
        // still, all windows must agree within 1 %.
        if (c.moves)
            EXPECT_GT (highest, 2.0 * lowest) << c.name;
        else
            EXPECT_LT (highest, 1.01 * lowest) << c.name;
    }
}

TEST (ModulationModules, ResetClearsTheirMemories)
{
    // Both modules run on default parameters with 3000 noise samples per channel. After reset,
    // silence must give exact zeros on both channels, so no delay line or filter memory survives.
    ChorusState chorus;
    chorus.prepare (fs);
    PhaserState phaser;
    phaser.prepare (fs);
    ChorusParams cp;
    PhaserParams pp;

    for (float x : noise (3000, 13))
        for (int c = 0; c < 2; ++c)
        {
            chorus.process (c, x, cp, fs, bpm);
            phaser.process (c, x, pp, fs, bpm);
        }

    chorus.reset();
    phaser.reset();

    for (int i = 0; i < 3000; ++i)
        for (int c = 0; c < 2; ++c)
        {
            ASSERT_EQ (chorus.process (c, 0.0f, cp, fs, bpm), 0.0f);
            ASSERT_EQ (phaser.process (c, 0.0f, pp, fs, bpm), 0.0f);
        }
}
