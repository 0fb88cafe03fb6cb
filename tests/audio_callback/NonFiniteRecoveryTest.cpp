// A single bad sample (a non-finite device input, or a mix that overflows) must not leave
// anything behind: effect memories, the heard share of a send and the meters recover as
// soon as the signal is sane again.
#include "EngineRig.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
void monitorInput (TapeEngine& e, int track, int32_t source)
{
    e.setMonitorMode (track, MonitorMode::in);
    e.setInputSource (track, source);
}

double onePoleLowPass (double previous, double x, double cutoffHz, double rate)
{
    const auto k = std::exp (-2.0 * juce::MathConstants<double>::pi * cutoffHz / rate);
    return (1.0 - k) * x + k * previous;
}

double decibelsToGain (double dB) { return std::pow (10.0, dB * 0.05); }
} // namespace

TEST (NonFiniteRecovery, ANonFiniteInputSampleDoesNotSilenceThePreTapeChainForGood)
{
    const float bad[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() };
    for (const auto value : bad)
    {
        SCOPED_TRACE (value);
        constexpr double rate = 48000.0;
        constexpr int block = 512;
        EngineRig rig (rate, block, 2, 2);
        monitorInput (*rig, 0, 0);
        const auto slot = rig->addModule (ChainHandle::track (0), ModuleType::filter);
        ASSERT_EQ (slot, 0);
        rig->setFilterAmount (ChainHandle::track (0), slot, -1.0f); // the 260 Hz low-pass alone

        // One bad sample on the left, then a steady 0.5 on both sides.
        CallbackBuffers first (2, 2, block);
        std::vector<float> left ((size_t) block, 0.5f);
        left[0] = value;
        first.setInputSamples (0, left);
        first.setInput (1, 0.5f);
        first.run (*rig);

        rig.setInput (0, 0.5f);
        rig.setInput (1, 0.5f);
        const auto later = rig.run (4 * block);

        // The bad sample counts as silence; from then on each side is the low-pass of its input.
        double expectedLeft = 0.0, expectedRight = 0.0;
        for (int i = 0; i < 5 * block; ++i)
        {
            expectedLeft = onePoleLowPass (expectedLeft, i == 0 ? 0.0 : 0.5, 260.0, rate);
            expectedRight = onePoleLowPass (expectedRight, 0.5, 260.0, rate);
            const auto heardLeft = i < block ? first.output (0, i) : later[0][(size_t) (i - block)];
            const auto heardRight = i < block ? first.output (1, i) : later[1][(size_t) (i - block)];
            if (i > 0)
            {
                ASSERT_NEAR (heardLeft, expectedLeft, 1.0e-5) << i;
            }
            ASSERT_NEAR (heardRight, expectedRight, 1.0e-5) << i;
        }
    }
}

TEST (NonFiniteRecovery, AnOverflowIntoASendDoesNotBreakItsDelayForGood)
{
    constexpr double rate = 48000.0;
    EngineRig rig (rate, 512, 2, 2);
    monitorInput (*rig, 0, InputSource::monoChannel + 0);
    rig->setVolumeDb (0, 12.0f);
    rig->setSendLevel (0, 0, 1.0f);

    const auto slot = rig->addModule (ChainHandle::send (0), ModuleType::delay);
    ASSERT_EQ (slot, 0);
    rig->setDelaySync (ChainHandle::send (0), slot, false);
    rig->setDelayTime (ChainHandle::send (0), slot, 20.0f); // 960 samples at 48 kHz
    rig->setDelayFeedback (ChainHandle::send (0), slot, 0.0f);
    rig->setDelayMix (ChainHandle::send (0), slot, 1.0f);
    constexpr int delaySamples = 960;

    rig.setInput (0, FLT_MAX); // +12 dB of full float range: the track output overflows
    rig.run (64);

    rig.setInput (0, 0.25f);
    const auto out = rig.run (4 * delaySamples);

    // The track is heard, and after one delay time so is its echo, both at the fader gain.
    const auto track = 0.25 * decibelsToGain (12.0);
    for (int i = delaySamples; i < 4 * delaySamples; ++i)
    {
        ASSERT_NEAR (out[0][(size_t) i], 2.0 * track, 1.0e-5 * track) << i;
        ASSERT_NEAR (out[1][(size_t) i], 2.0 * track, 1.0e-5 * track) << i;
    }
}

TEST (NonFiniteRecovery, AfterAnOverflowASendThatNothingFeedsDoesNotMuteTheDevice)
{
    EngineRig rig (48000.0, 512, 2, 2);
    monitorInput (*rig, 0, InputSource::monoChannel + 0);
    rig->setVolumeDb (0, 12.0f);
    rig->setSendLevel (0, 0, 1.0f);
    monitorInput (*rig, 1, InputSource::monoChannel + 1); // feeds no send

    rig.setInput (0, FLT_MAX);
    rig.setInput (1, 0.25f);
    rig.run (64);

    rig.setInput (0, 0.0f); // track 0 falls silent: nothing feeds SEND 1 any more
    const auto out = rig.run (1024);
    for (int i = 0; i < 1024; ++i)
    {
        ASSERT_EQ (out[0][(size_t) i], 0.25f) << i;
        ASSERT_EQ (out[1][(size_t) i], 0.25f) << i;
    }
}

TEST (NonFiniteRecovery, MetersFallBackAfterAnOverflow)
{
    EngineRig rig (48000.0, 512, 2, 2);

    // Track 0: a Utility at +24 dB whose output overflows.
    monitorInput (*rig, 0, InputSource::monoChannel + 0);
    const auto slot = rig->addModule (ChainHandle::track (0), ModuleType::utility);
    rig->setUtilityGain (ChainHandle::track (0), slot, 24.0f);

    // Track 1: input plus tape overflows before the fader, and the fader overflows again.
    monitorInput (*rig, 1, InputSource::monoChannel + 0);
    rig->setVolumeDb (1, 12.0f);
    rig.putOnTape (1, 0, 512, FLT_MAX, FLT_MAX);

    rig->startTransport();
    rig.setInput (0, FLT_MAX);
    rig.run (512);

    // Silence from here: every meter decays by 0.82 per block from at most the largest float.
    rig.setInput (0, 0.0f);
    constexpr int blocks = 600;
    rig.run (blocks * 512);
    const auto ceiling = (double) FLT_MAX * std::pow (0.82, blocks);
    EXPECT_LE (rig->getSlotInputMeter (ChainHandle::track (0), slot), ceiling);
    EXPECT_LE (rig->getSlotOutputMeter (ChainHandle::track (0), slot), ceiling);
    EXPECT_LE (rig->getTapeMeter (1), ceiling);
    EXPECT_LE (rig->getOutputMeter (1), ceiling);
}
