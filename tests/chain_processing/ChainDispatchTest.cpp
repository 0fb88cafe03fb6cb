// processModuleSample hands each module type its own state and the slot's parameters in
// the right places: every type, run through a chain slot, matches the same module run on
// a state of its own with the same settings. Also the two chain orders and odd types.
#include "chain_processing/ChainRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using MT = ModuleType;
// At 48 kHz, 9600 frames are 200 ms. The module is tested at track 1, slot 2.
constexpr double rate = 48000.0;
constexpr int track = 1, slot = 2;

// A test signal with some of everything: two tones, a little noise, loud and quiet parts.
float signal (int frame, int channel)
{
    const auto t = (double) frame / rate;
    // The envelope switches every 9600 frames: loud at 0.9, then quiet at 0.01.
    const auto envelope = (frame / 9600) % 2 == 0 ? 0.9 : 0.01; // 200 ms loud, 200 ms quiet
    // The fractional part of this scaled sine gives a value in [0, 1). Centring it by -0.5 and
    // scaling it by 0.05 makes small noise.
    const auto noise = std::sin (12.9898 * frame + 78.233 * channel) * 43758.5453;
    // 220 Hz on the left, 330 Hz on the right, plus 3100 Hz on both channels, all shaped by the
    // envelope.
    return (float) (envelope * (0.6 * std::sin (2.0 * M_PI * (220.0 + 110.0 * channel) * t) + 0.3 * std::sin (2.0 * M_PI * 3100.0 * t))
                    + 0.05 * (noise - std::floor (noise) - 0.5));
}

// Runs `frames` frames through the reference (left then right each frame) and returns them.
using Reference = std::function<float (int channel, float x)>;

// One module type, with a function to set the slot's parameters and a function to build a matching
// standalone reference.
struct DispatchCase
{
    const char* name;
    MT type;
    std::function<void (TapeEngine&)> setParameters;
    // Each reference owns a fresh state through a shared_ptr, so copies of the returned function
    // share that one state.
    std::function<Reference()> makeReference; // a fresh module with the same settings
};

// Makes a state and prepares it at the test rate, as the types that need preparing require before
// processing.
template <typename State>
std::shared_ptr<State> preparedState()
{
    auto s = std::make_shared<State>();
    s->prepare (rate);
    return s;
}

// The same tempo is used by the rig and the references, so synced delay and chorus times agree.
const float bpm = 97.0f;

std::vector<DispatchCase> dispatchCases()
{
    return {
        { "filter", MT::filter, [] (TapeEngine& e) { e.setFilterAmount (ChainHandle::track (track), slot, -0.4f); },
          [] {
              auto s = std::make_shared<FilterState>();
              return [s] (int c, float x) { return s->process (c, x, { -0.4f }, rate); };
          } },
        { "eq", MT::eq,
          [] (TapeEngine& e) {
              for (int b = 0; b < numEqBands; ++b)
              {
                  // Band b gets gain -9 + 3.5b dB, Q 0.5 + b and frequency 100 × 3^b Hz. Band 0 is
                  // -9 dB, Q 0.5 at 100 Hz. Band 2 is -2 dB, Q 2.5 at 900 Hz.
                  e.setEqGain (ChainHandle::track (track), slot, b, -9.0f + 3.5f * (float) b);
                  e.setEqQ (ChainHandle::track (track), slot, b, 0.5f + (float) b);
                  e.setEqFrequency (ChainHandle::track (track), slot, b, 100.0f * std::pow (3.0f, (float) b));
              }
          },
          [] {
              auto s = std::make_shared<std::array<EqBandState, numEqBands>>();
              EqParams p;
              for (int b = 0; b < numEqBands; ++b)
                  p.bands[(size_t) b] = { -9.0f + 3.5f * (float) b, 0.5f + (float) b, 100.0f * std::pow (3.0f, (float) b) };
              return [s, p] (int c, float x) { return processEq (*s, c, x, p, rate); };
          } },
        { "compressor", MT::compressor,
          [] (TapeEngine& e) {
              e.setCompressorThreshold (ChainHandle::track (track), slot, -30.0f);
              e.setCompressorRatio (ChainHandle::track (track), slot, 6.0f);
              e.setCompressorAttack (ChainHandle::track (track), slot, 3.0f);
              e.setCompressorRelease (ChainHandle::track (track), slot, 250.0f);
              e.setCompressorMakeup (ChainHandle::track (track), slot, 4.0f);
          },
          [] {
              auto s = std::make_shared<CompressorState>();
              // The braced values are the same settings, in the order the setters set them.
              return [s] (int c, float x) { return s->process (c, x, { -30.0f, 6.0f, 3.0f, 250.0f, 4.0f }, rate); };
          } },
        { "noise gate", MT::noiseGate,
          [] (TapeEngine& e) {
              e.setNoiseGateThreshold (ChainHandle::track (track), slot, -24.0f);
              e.setNoiseGateRatio (ChainHandle::track (track), slot, 8.0f);
              e.setNoiseGateAttack (ChainHandle::track (track), slot, 2.0f);
              e.setNoiseGateRelease (ChainHandle::track (track), slot, 60.0f);
          },
          [] {
              auto s = preparedState<NoiseGateState>();
              return [s] (int c, float x) { return s->process (c, x, { -24.0f, 8.0f, 2.0f, 60.0f }, rate); };
          } },
        { "limiter", MT::limiter,
          [] (TapeEngine& e) {
              e.setLimiterThreshold (ChainHandle::track (track), slot, -12.0f);
              e.setLimiterRelease (ChainHandle::track (track), slot, 40.0f);
          },
          [] {
              auto s = preparedState<LimiterState>();
              return [s] (int c, float x) { return s->process (c, x, { -12.0f, 40.0f }, rate); };
          } },
        { "saturation", MT::saturation,
          [] (TapeEngine& e) {
              e.setSaturationMode (ChainHandle::track (track), slot, 1);
              e.setSaturationDrive (ChainHandle::track (track), slot, 0.6f);
          },
          [] { return [] (int, float x) { return processSaturation (x, 1, 0.6f); }; } },
        { "delay", MT::delay,
          [] (TapeEngine& e) {
              e.setDelaySync (ChainHandle::track (track), slot, true);
              e.setDelayDivision (ChainHandle::track (track), slot, 6);
              e.setDelayTime (ChainHandle::track (track), slot, 700.0f);
              e.setDelayFeedback (ChainHandle::track (track), slot, 0.6f);
              e.setDelayMix (ChainHandle::track (track), slot, 0.7f);
          },
          [] {
              auto s = std::make_shared<DelayState>();
              s->prepare (rate);
              // The reference is given the same tempo, so a synced delay derives the same time.
              return [s] (int c, float x) { return s->process (c, x, { true, 6, 700.0f, 0.6f, 0.7f }, rate, bpm); };
          } },
        { "reverb", MT::reverb,
          [] (TapeEngine& e) {
              e.setReverbSize (ChainHandle::track (track), slot, 0.8f);
              e.setReverbDamping (ChainHandle::track (track), slot, 0.1f);
              e.setReverbMix (ChainHandle::track (track), slot, 0.6f);
          },
          [] {
              auto s = preparedState<ReverbState>();
              return [s] (int c, float x) { return s->process (c, x, { 0.8f, 0.1f, 0.6f }, rate); };
          } },
        { "chorus", MT::chorus,
          [] (TapeEngine& e) {
              e.setChorusSync (ChainHandle::track (track), slot, true);
              e.setChorusDivision (ChainHandle::track (track), slot, 3);
              e.setChorusRate (ChainHandle::track (track), slot, 3.0f);
              e.setChorusDepth (ChainHandle::track (track), slot, 0.4f);
              e.setChorusCentre (ChainHandle::track (track), slot, 1500.0f);
              e.setChorusFeedback (ChainHandle::track (track), slot, 0.5f);
              e.setChorusMix (ChainHandle::track (track), slot, 0.8f);
          },
          [] {
              auto s = preparedState<ChorusState>();
              return [s] (int c, float x) { return s->process (c, x, { true, 3, 3.0f, 0.4f, 1500.0f, 0.5f, 0.8f }, rate, bpm); };
          } },
        { "phaser", MT::phaser,
          [] (TapeEngine& e) {
              e.setPhaserSync (ChainHandle::track (track), slot, false);
              e.setPhaserDivision (ChainHandle::track (track), slot, 0);
              e.setPhaserRate (ChainHandle::track (track), slot, 2.5f);
              e.setPhaserDepth (ChainHandle::track (track), slot, 0.6f);
              e.setPhaserCentre (ChainHandle::track (track), slot, 1200.0f);
              e.setPhaserFeedback (ChainHandle::track (track), slot, 0.7f);
              e.setPhaserMix (ChainHandle::track (track), slot, 0.4f);
          },
          [] {
              auto s = preparedState<PhaserState>();
              return [s] (int c, float x) { return s->process (c, x, { false, 0, 2.5f, 0.6f, 1200.0f, 0.7f, 0.4f }, rate, bpm); };
          } },
        { "spectrum analyser", MT::spectrumAnalyzer, [] (TapeEngine&) {},
          [] { return [] (int, float x) { return x; }; } },
        { "utility", MT::utility,
          [] (TapeEngine& e) {
              e.setUtilityGain (ChainHandle::track (track), slot, 7.0f);
              e.setUtilityBalance (ChainHandle::track (track), slot, -0.3f);
          },
          [] { return [] (int c, float x) { return processUtility (c, x, 7.0f, -0.3f); }; } },
    };
}

TEST (ChainDispatch, EveryTypeRunsItsOwnModuleWithTheSlotsParameters)
{
    for (const auto& c : dispatchCases())
    {
        ChainRig rig (rate);
        // The tempo is stored before any sample runs, so synced modules read 97 BPM from the first
        // frame.
        rig->bpm.store (bpm);
        auto& chain = *rig->getChain (ChainHandle::track (track));
        // The memory is prepared before the type is stored, the same order that addModule follows.
        chain.prepareModuleForRate (slot, c.type, rate); // as adding the module does
        chain.slotTypes[slot].store (toInt (c.type));
        c.setParameters (*rig);
        rig->prepareAllSlots();
        // prepareAllSlots must have taken up the stored type before the slot is run.
        ASSERT_EQ (chain.preparedTypes[slot], toInt (c.type)) << c.name;

        auto reference = c.makeReference();
        int differs = 0;
        // 38400 frames cover two loud and two quiet 200 ms stretches.
        for (int f = 0; f < 4 * 9600; ++f)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto x = signal (f, ch);
                const auto y = rig->processModuleSample (chain, slot, ch, x, rate);
                // The values must match exactly, which needs the same state and the same order of
                // calls: left, then right, every frame.
                ASSERT_EQ (y, reference (ch, x)) << c.name << " frame " << f << " channel " << ch;
                // differs counts the output samples that are not equal to their input, out of
                // 76800.
                differs += y != x ? 1 : 0;
            }
        }
        if (c.type == MT::spectrumAnalyzer)
            EXPECT_EQ (differs, 0) << "the analyser passes audio unchanged";
        else
            EXPECT_GT (differs, 2000) << c.name << " does something";
    }
}

TEST (ChainDispatch, TheAnalyserPairsTheFramesLeftAndRightSample)
{
    ChainRig rig (rate);
    auto& chain = *rig->getChain (ChainHandle::send (0));
    // The analyser is placed in slot 4 of send 0 by storing its type directly.
    chain.slotTypes[4].store (toInt (MT::spectrumAnalyzer));
    rig->prepareAllSlots();

    AnalyserState reference;
    for (int f = 0; f < 4 * AnalyserState::fftSize; ++f)
    {
        float l = signal (f, 0), r = signal (f, 1);
        // The reference gets left, then right, for each frame. runSendChain must feed the analyser
        // in that same pairing.
        reference.process (0, l, rate);
        reference.process (1, r, rate);
        rig->runSendChain (chain, l, r, rate);
    }
    float expected[AnalyserState::numBands];
    reference.copyBands (expected);
    const auto bands = rig->getAnalyserBands (ChainHandle::send (0), 4);
    for (int b = 0; b < AnalyserState::numBands; ++b)
        EXPECT_EQ (bands[(size_t) b], expected[b]) << "band " << b;
    // The loud signal must register in at least one band, so the test cannot pass on empty bands.
    EXPECT_GT (*std::max_element (bands.begin(), bands.end()), 0.5f);
}

TEST (ChainDispatch, TypesOutsideTheTableAndEmptySlotsPassAudioButShowPeaks)
{
    ChainRig rig (rate);
    auto& chain = *rig->getChain (ChainHandle::track (0));
    for (int type : { 0, 13, -1, 1000 })
    {
        // Each of these stored values, whether out of range or negative, makes the slot pass audio
        // through unchanged.
        chain.slotTypes[0].store (type);
        rig->prepareAllSlots();
        // The peaks are cleared first, so the checks see only the two calls that follow.
        chain.blockInputPeak[0] = chain.blockOutputPeak[0] = 0.0f;
        EXPECT_EQ (rig->processModuleSample (chain, 0, 0, 0.7f, rate), 0.7f) << type;
        EXPECT_EQ (rig->processModuleSample (chain, 0, 1, -0.9f, rate), -0.9f) << type;
        // The peaks take absolute values across both channels: max(0.7, |-0.9|) = 0.9.
        EXPECT_EQ (chain.blockInputPeak[0], 0.9f);
        EXPECT_EQ (chain.blockOutputPeak[0], 0.9f);
    }

    // An add takes any type but empty; one outside the table runs as an empty slot.
    EXPECT_EQ (rig->addModule (ChainHandle::track (2), static_cast<MT> (13)), 0);
    rig->setMonitorMode (0, MonitorMode::automatic);
    // Track 2 monitors its input, so the block's output and meter show its chain at work.
    rig->setMonitorMode (2, MonitorMode::in);
    const auto out = rig.run (1, ChainRig::constant (0.4f, 0.2f));
    EXPECT_EQ (out.left.back(), 0.4f);
    EXPECT_FLOAT_EQ (rig->getSlotOutputMeter (ChainHandle::track (2), 0), 0.4f);
}

TEST (ChainDispatch, AFrameworkModuleNotPreparedForTheRunsRatePassesAudioUnchanged)
{
    ChainRig rig (rate);
    auto& chain = *rig->getChain (ChainHandle::send (1));
    const MT types[] = { MT::noiseGate, MT::limiter, MT::reverb, MT::chorus, MT::phaser };
    for (size_t i = 0; i < std::size (types); ++i)
    {
        chain.prepareModuleForRate ((int) i, types[i], rate);
        chain.slotTypes[i].store (toInt (types[i]));
    }
    // A -40 dB limiter threshold and a reverb mix of 1 would clearly change the signal if these
    // modules ran.
    rig->setLimiterThreshold (ChainHandle::send (1), 1, -40.0f);
    rig->setReverbMix (ChainHandle::send (1), 2, 1.0f);
    rig->prepareAllSlots();

    for (int f = 0; f < 2000; ++f)
        for (int s = 0; s < (int) std::size (types); ++s)
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ (rig->processModuleSample (chain, s, ch, signal (f, ch), 2.0 * rate), signal (f, ch))
                    << toInt (types[(size_t) s]);
}

// The track chain, run one sample at a time per channel, and the send chain, run one stereo frame
// at a time, must give the same output and the same analyser bands.
TEST (ChainOrder, TrackAndSendOrdersGiveTheSameResult)
{
    ChainRig rig (rate);
    auto& sendChain = *rig->getChain (ChainHandle::send (2));
    const MT types[] = { MT::delay, MT::chorus, MT::spectrumAnalyzer, MT::utility, MT::phaser };
    for (size_t i = 0; i < std::size (types); ++i)
    {
        rig->addModule (ChainHandle::track (3), types[i]);
        rig->addModule (ChainHandle::send (2), types[i]);
    }
    rig->setDelaySync (ChainHandle::track (3), 0, false);
    rig->setDelaySync (ChainHandle::send (2), 0, false);
    rig->setDelayTime (ChainHandle::track (3), 0, 25.0f);
    rig->setDelayTime (ChainHandle::send (2), 0, 25.0f);
    // A balance of 0.5 on both utilities makes the two channels differ, so a swap of channels
    // would show.
    rig->setUtilityBalance (ChainHandle::track (3), 3, 0.5f);
    rig->setUtilityBalance (ChainHandle::send (2), 3, 0.5f);
    rig->prepareAllSlots();

    // Three FFT lengths of frames are enough for the analyser to produce bands.
    for (int f = 0; f < 3 * AnalyserState::fftSize; ++f)
    {
        const auto l = rig->processTrackChain (rig->tracks[3], 0, signal (f, 0));
        const auto r = rig->processTrackChain (rig->tracks[3], 1, signal (f, 1));
        float sl = signal (f, 0), sr = signal (f, 1);
        rig->runSendChain (sendChain, sl, sr, rate);
        ASSERT_EQ (l, sl) << f;
        ASSERT_EQ (r, sr) << f;
    }
    EXPECT_EQ (rig->getAnalyserBands (ChainHandle::track (3), 2), rig->getAnalyserBands (ChainHandle::send (2), 2));
}

TEST (ChainOnATrack, ASaturationModeOutsideTheTableRunsTheNormalCurve)
{
    ChainRig rig;
    ASSERT_EQ (rig->addModule (ChainHandle::track (0), MT::saturation), 0);
    rig->setSaturationMode (ChainHandle::track (0), 0, 5);
    rig->setSaturationDrive (ChainHandle::track (0), 0, 0.0f);
    const auto out = rig.run (1, ChainRig::constant (0.5f, -0.5f));
    // A saturation mode outside the table falls back to the normal curve. Drive 0 gives gain 1, so
    // 0.5 becomes 0.5 / (1 + 0.6 × 0.5) = 0.5 / 1.3, about 0.385.
    EXPECT_FLOAT_EQ (out.left.back(), 0.5f / 1.3f);
    EXPECT_FLOAT_EQ (out.right.back(), -0.5f / 1.3f);
}
} // namespace
