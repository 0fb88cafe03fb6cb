// The chains as the audio callback runs them: when edits take effect, bypass, the slot
// meters, reset requests, device rate changes, and modules audibly at work on a track
// and on a send.
#include "chain_processing/ChainRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using MT = ModuleType;

// Saturation's normal curve and "Heavy" curve for a drive, written from their formulas.
float normalCurve (float x, float drive)
{
    const auto u = (drive * 7.0f + 1.0f) * x;
    return u / (1.0f + 0.6f * std::abs (u));
}
float heavyCurve (float x, float drive)
{
    const auto g = drive * 7.0f + 1.0f;
    return std::tanh (g * x) / std::tanh (g);
}

// An edit made while a block is running must not reach that block. The new slot is heard only from
// the first sample of the next rig.run, and there it is heard in full.
TEST (ChainTiming, AModuleAddedBetweenBlocksIsSilentUntilTheNextBlockStart)
{
    // The rig runs at 48 kHz with blocks of 256 frames, as the other tests here assume when they
    // count frames.
    ChainRig rig;
    // Two blocks run first, so the audio thread has already taken up the empty chain before the
    // edit is made.
    rig.run (2, ChainRig::constant (0.5f, -0.5f));

    // The first module added to an empty chain lands in slot 0. The later tests rely on this to
    // address the slot.
    ASSERT_EQ (rig->addModule (ChainHandle::track (0), MT::utility), 0);
    rig->setUtilityGain (ChainHandle::track (0), 0, -6.0f);
    // What the audio thread would still do in the rest of a block already running.
    EXPECT_EQ (rig->processTrackChain (rig->tracks[0], 0, 0.5f), 0.5f);

    // The next whole block carries the -6 dB utility from sample 0 on, with no ramp: 0.5 becomes
    // 0.5 × decibelsToGain(-6), about 0.251, and -0.5 becomes about -0.251.
    const auto out = rig.run (1, ChainRig::constant (0.5f, -0.5f));
    const auto g = decibelsToGain (-6.0f);
    for (int i = 0; i < rig.blockSize; ++i)
    {
        ASSERT_FLOAT_EQ (out.left[(size_t) i], 0.5f * g) << i;
        ASSERT_FLOAT_EQ (out.right[(size_t) i], -0.5f * g) << i;
    }
}

// Removing a module clears its settings at once. The running block still runs the old type, but
// with default parameters, until the next block empties the slot.
TEST (ChainTiming, ARemovedModuleRunsWithItsDefaultsUntilTheNextBlockStart)
{
    ChainRig rig;
    ASSERT_EQ (rig->addModule (ChainHandle::track (0), MT::saturation), 0);
    rig->setSaturationDrive (ChainHandle::track (0), 0, 1.0f);
    rig->setSaturationMode (ChainHandle::track (0), 0, 1);
    const auto before = rig.run (1, ChainRig::constant (0.25f, 0.25f));
    EXPECT_FLOAT_EQ (before.left.back(), heavyCurve (0.25f, 1.0f));

    rig->removeModule (ChainHandle::track (0), 0);
    // The defaults are taken to be mode 0 and drive 0.35, so the gain is 0.35 × 7 + 1 = 3.45. For
    // an input of 0.5, u = 1.725 and the output is 1.725 / (1 + 0.6 × 1.725), about 0.848, rather
    // than the Heavy curve set above.
    EXPECT_FLOAT_EQ (rig->processTrackChain (rig->tracks[0], 0, 0.5f), normalCurve (0.5f, 0.35f));

    const auto after = rig.run (1, ChainRig::constant (0.25f, 0.25f));
    // From the next block on, the empty slot passes the 0.25 input bit-exactly.
    EXPECT_EQ (after.left.front(), 0.25f);
    EXPECT_EQ (after.left.back(), 0.25f);
}

// Removing a delay and adding it again must not bring back the old echoes. The new module's buffer
// starts silent even though it reuses slot 0.
TEST (ChainTiming, AModuleAddedAgainStartsClean)
{
    ChainRig rig;
    // setUp is called twice, so both modules get identical settings and only their memory can
    // differ.
    const auto setUp = [&rig] {
        ASSERT_EQ (rig->addModule (ChainHandle::track (0), MT::delay), 0);
        rig->setDelaySync (ChainHandle::track (0), 0, false);
        // 20 ms at 48 kHz gives 0.020 × 48000 = 960 samples.
        rig->setDelayTime (ChainHandle::track (0), 0, 20.0f); // 960 samples
        rig->setDelayFeedback (ChainHandle::track (0), 0, 0.9f);
        rig->setDelayMix (ChainHandle::track (0), 0, 1.0f);
    };
    setUp();
    // The impulse goes in at frame 10 of the first block.
    rig.run (1, ChainRig::impulseAt (10, 1.0f, 1.0f));
    const auto ringing = rig.run (8);
    // Feedback of 0.9 keeps the echoes loud well after the first repeat. This shows that there was
    // something to clear before the module is removed.
    ASSERT_GT (maxAbs (ringing.left, 1024), 0.5f) << "echoes ring before the module is replaced";

    rig->removeModule (ChainHandle::track (0), 0);
    setUp();
    // Twelve blocks are 3072 frames, more than three delay times, so any leftover echo would show
    // up.
    const auto out = rig.run (12);
    EXPECT_EQ (maxAbs (out.left), 0.0f);
    EXPECT_EQ (maxAbs (out.right), 0.0f);
}

// A bypassed slot passes audio bit-exactly, and its output meter is the same value as its input
// meter.
TEST (ChainBypass, PassesAudioUnchangedWithEqualMeters)
{
    ChainRig rig;
    ASSERT_EQ (rig->addModule (ChainHandle::track (0), MT::saturation), 0);
    rig->setSaturationMode (ChainHandle::track (0), 0, 1);
    rig->setSaturationDrive (ChainHandle::track (0), 0, 1.0f);
    rig->setModuleBypass (ChainHandle::track (0), 0, true);

    // The Heavy curve at drive 1 would change every sample, so exact equality proves the bypass.
    auto out = rig.run (2, ChainRig::constant (0.3f, -0.2f));
    for (size_t i = 0; i < out.left.size(); ++i)
    {
        ASSERT_EQ (out.left[i], 0.3f) << i;
        ASSERT_EQ (out.right[i], -0.2f) << i;
    }
    // The input meter takes the peak over both channels: max(|0.3|, |-0.2|) = 0.3.
    EXPECT_FLOAT_EQ (rig->getSlotInputMeter (ChainHandle::track (0), 0), 0.3f);
    EXPECT_EQ (rig->getSlotOutputMeter (ChainHandle::track (0), 0), rig->getSlotInputMeter (ChainHandle::track (0), 0));

    rig->setModuleBypass (ChainHandle::track (0), 0, false);
    out = rig.run (1, ChainRig::constant (0.3f, -0.2f));
    // Turning bypass off needs no crossfade. The very first sample of the next block is already
    // shaped: heavyCurve(0.3, 1) = tanh(2.4) / tanh(8).
    EXPECT_FLOAT_EQ (out.left.front(), heavyCurve (0.3f, 1.0f)) << "bypass off takes effect at once";
    EXPECT_FLOAT_EQ (out.right.back(), heavyCurve (-0.2f, 1.0f));
    // The output meter shows the shaped peak, and the left channel is the larger one here.
    EXPECT_FLOAT_EQ (rig->getSlotOutputMeter (ChainHandle::track (0), 0), heavyCurve (0.3f, 1.0f));
}

// While the delay is bypassed, it neither writes its line nor moves its position. Only processed
// frames bring the stored echo nearer.
TEST (ChainBypass, ABypassedDelayKeepsItsEchoForLater)
{
    ChainRig rig; // 48 kHz, blocks of 256
    ASSERT_EQ (rig->addModule (ChainHandle::track (0), MT::delay), 0);
    rig->setDelaySync (ChainHandle::track (0), 0, false);
    rig->setDelayTime (ChainHandle::track (0), 0, 20.0f); // 960 samples
    rig->setDelayFeedback (ChainHandle::track (0), 0, 0.0f);
    rig->setDelayMix (ChainHandle::track (0), 0, 1.0f);

    // With feedback 0 and mix 1, the delay outputs nothing but the single echo of this impulse.
    rig.run (1, ChainRig::impulseAt (0, 0.8f, -0.4f)); // written at position 0, position now 256
    rig->setModuleBypass (ChainHandle::track (0), 0, true);
    // Six bypassed blocks make 1536 frames. That is longer than the 960-sample delay, yet no echo
    // comes out.
    const auto bypassed = rig.run (6);
    EXPECT_EQ (maxAbs (bypassed.left), 0.0f);

    rig->setModuleBypass (ChainHandle::track (0), 0, false);
    const auto resumed = rig.run (4); // the echo is 960 - 256 = 704 processed frames away
    for (size_t i = 0; i < resumed.left.size(); ++i)
    {
        // The echo comes out at the frame where it falls due, 704, with its amplitude untouched,
        // because feedback 0 and mix 1 neither add to it nor scale it.
        ASSERT_EQ (resumed.left[i], i == 704 ? 0.8f : 0.0f) << i;
        ASSERT_EQ (resumed.right[i], i == 704 ? -0.4f : 0.0f) << i;
    }
}

// Each slot meter holds the peak of the last block over both channels. In blocks that bring no
// higher peak, the meter decays by a factor of 0.82 per block.
TEST (ChainMeters, ShowThePeakOfBothChannelsAndDecayPerBlock)
{
    ChainRig rig;
    ASSERT_EQ (rig->addModule (ChainHandle::track (0), MT::utility), 0);
    rig->setUtilityGain (ChainHandle::track (0), 0, -6.0f);
    const auto g = decibelsToGain (-6.0f);

    rig.run (1, ChainRig::constant (0.5f, -0.8f));
    // in is the right channel's 0.8. out is 0.8 × decibelsToGain(-6), about 0.401.
    float in = 0.8f, out = 0.8f * g;
    EXPECT_FLOAT_EQ (rig->getSlotInputMeter (ChainHandle::track (0), 0), in);
    EXPECT_FLOAT_EQ (rig->getSlotOutputMeter (ChainHandle::track (0), 0), out);

    // Silence through the running chain, then a chain that is not run at all.
    for (int block = 0; block < 4; ++block)
    {
        // From block 2 on, the monitor mode is automatic, and the comment above says this chain is
        // then not run. So the 0.9 input must not raise the meters. They keep decaying: after the
        // four blocks, in is 0.8 × 0.82⁴, about 0.362.
        if (block == 2)
            rig->setMonitorMode (0, MonitorMode::automatic);
        rig.run (1, ChainRig::constant (block < 2 ? 0.0f : 0.9f, 0.0f));
        in *= 0.82f;
        out *= 0.82f;
        EXPECT_NEAR (rig->getSlotInputMeter (ChainHandle::track (0), 0), in, 1e-6f) << block;
        EXPECT_NEAR (rig->getSlotOutputMeter (ChainHandle::track (0), 0), out, 1e-6f) << block;
    }
}

// Only a slot that runs in a block moves its peaks. Removed slots and slots never used read zero,
// not a decaying value.
TEST (ChainMeters, OnlyTheSlotThatRunsMovesItsPeaks)
{
    ChainRig rig;
    // Four utilities at unity gain fill slots 0 to 3, in the order they were added.
    for (int s = 0; s < 4; ++s)
        ASSERT_EQ (rig->addModule (ChainHandle::track (0), MT::utility), s);
    rig.run (1, ChainRig::constant (0.8f, 0.8f));
    // A passing slot's meter is checked first. This shows that slots 0 to 2 did read 0.8 before
    // they are removed.
    ASSERT_FLOAT_EQ (rig->getSlotInputMeter (ChainHandle::track (0), 2), 0.8f);

    for (int s = 0; s < 3; ++s)
        rig->removeModule (ChainHandle::track (0), s);
    rig->setUtilityGain (ChainHandle::track (0), 3, -6.0f);
    // The input gain is applied before the chain, so left goes from 0.8 to 0.4 and right from 0.4
    // to 0.2 before slot 3 sees them.
    rig->setInputGain (0, 0.5f);
    const auto out = rig.run (1, ChainRig::constant (0.8f, 0.4f));

    const auto g = decibelsToGain (-6.0f);
    EXPECT_FLOAT_EQ (out.left.back(), 0.8f * 0.5f * g) << "input gain, then slot 3";
    auto& chain = *rig->getChain (ChainHandle::track (0));
    // The block peak is the larger of the two scaled channels: max(0.4, 0.2) = 0.4.
    EXPECT_FLOAT_EQ (chain.blockInputPeak[3], 0.4f);
    EXPECT_FLOAT_EQ (chain.blockOutputPeak[3], 0.4f * g);
    // The meter keeps the larger of the decayed old peak and the new block peak: max(0.82 × 0.8 =
    // 0.656, 0.4) = 0.656.
    EXPECT_FLOAT_EQ (rig->getSlotInputMeter (ChainHandle::track (0), 3), std::max (0.82f * 0.8f, 0.4f));
    // Slots 0 to 2 showed 0.8 before they were removed. They now read exactly 0, so removal resets
    // their meters rather than letting them decay.
    for (int s : { 0, 1, 2, 4, 5, 6, 7 })
    {
        EXPECT_EQ (chain.blockInputPeak[(size_t) s], 0.0f) << s;
        EXPECT_EQ (chain.blockOutputPeak[(size_t) s], 0.0f) << s;
        EXPECT_EQ (rig->getSlotInputMeter (ChainHandle::track (0), s), 0.0f) << s;
        EXPECT_EQ (rig->getSlotOutputMeter (ChainHandle::track (0), s), 0.0f) << s;
    }
}

// A module type with a long tail, together with a function that sets it up to ring in a given slot
// of track 0.
struct TailCase
{
    const char* name;
    MT type;
    void (*setUp) (TapeEngine&, int slot);
};

// Reverb at size 0.9 and delay at feedback 0.9 both keep sounding long after their input stops.
const TailCase tailCases[] = {
    { "reverb", MT::reverb, [] (TapeEngine& e, int s) {
          e.setReverbSize (ChainHandle::track (0), s, 0.9f);
          e.setReverbMix (ChainHandle::track (0), s, 1.0f);
      } },
    { "delay", MT::delay, [] (TapeEngine& e, int s) {
          e.setDelaySync (ChainHandle::track (0), s, false);
          e.setDelayTime (ChainHandle::track (0), s, 20.0f);
          e.setDelayFeedback (ChainHandle::track (0), s, 0.9f);
          e.setDelayMix (ChainHandle::track (0), s, 1.0f);
      } },
};

// A reset request clears a slot's tail but leaves its module and type in place.
TEST (ChainReset, ARequestStopsTheTailOfAModuleThatStaysInItsSlot)
{
    for (const auto& c : tailCases)
    {
        ChainRig rig;
        rig->addModule (ChainHandle::track (0), MT::utility); // stateless, so silence in means silence out
        // The utility takes slot 0, so the tail module sits at slot 1, behind a slot that has no
        // state of its own.
        ASSERT_EQ (rig->addModule (ChainHandle::track (0), c.type), 1);
        c.setUp (*rig, 1);

        // Two blocks of sine input go in, at 0.05 rad per frame, with the right channel shifted by
        // 1 rad, so both channels feed the tail.
        rig.run (2, [] (int64_t f, int ch) { return (float) std::sin (0.05 * (double) f + ch); });
        const auto tail = rig.run (8);
        // Before the reset, the module is still audible late in eight blocks of silence.
        ASSERT_GT (maxAbs (tail.left, 7 * 256), 1.0e-3f) << c.name << ": the module rings on";

        // The flag is set directly, as a control-side request would be. It is consumed at the next
        // block.
        rig->getChain (ChainHandle::track (0))->slotResetRequest[1].store (true);
        const auto out = rig.run (4);
        EXPECT_EQ (maxAbs (out.left), 0.0f) << c.name;
        EXPECT_EQ (maxAbs (out.right), 0.0f) << c.name;
        EXPECT_EQ (rig->getModuleType (ChainHandle::track (0), 1), c.type);
        // The audio thread clears the flag once it has acted on it, so a single request resets the
        // slot only once.
        EXPECT_FALSE (rig->getChain (ChainHandle::track (0))->slotResetRequest[1].load()) << "taken by the audio thread";
    }
}

//==============================================================================
TEST (ChainOnATrack, AUtilityAtMinusSixDecibelsScalesWhatIsRecorded)
{
    // The chain's output, not its input, is what is recorded to tape.
    ChainRig rig;
    ASSERT_EQ (rig->addModule (ChainHandle::track (0), MT::utility), 0);
    rig->setUtilityGain (ChainHandle::track (0), 0, -6.0f);
    // Replace mode with the transport running writes one tape sample per frame, so four blocks
    // give 4 × 256 = 1024 samples.
    rig->setRecordModeNow (0, RecordMode::replace);
    rig->startTransport();
    const auto out = rig.run (4, ChainRig::constant (0.5f, -0.25f));

    const auto g = decibelsToGain (-6.0f);
    ASSERT_EQ (rig->getTapeLength (0), 4 * rig.blockSize);
    for (int32_t p = 0; p < 4 * rig.blockSize; ++p)
    {
        // Both tape channels hold the signal scaled by the utility, about 0.251 and -0.125, and so
        // does the monitored output.
        ASSERT_FLOAT_EQ (rig->readTapeSample (0, 0, p), 0.5f * g) << p;
        ASSERT_FLOAT_EQ (rig->readTapeSample (0, 1, p), -0.25f * g) << p;
        ASSERT_FLOAT_EQ (out.left[(size_t) p], 0.5f * g) << p;
    }
}

// A send delay's echo lands at the delay time in samples, rounded to the nearest frame. At 48 kHz
// that is 0.0203 × 48000 = 974.4, so 974. At 44100 Hz it is 895.23, so 895.
TEST (ChainOnASend, ADelayReturnsTheStepAtTheRoundedDelayTime)
{
    for (double rate : { 48000.0, 44100.0 })
    {
        ChainRig rig (rate);
        ASSERT_EQ (rig->addModule (ChainHandle::send (1), MT::delay), 0);
        rig->setDelaySync (ChainHandle::send (1), 0, false);
        rig->setDelayTime (ChainHandle::send (1), 0, 20.3f);
        rig->setDelayFeedback (ChainHandle::send (1), 0, 0.0f);
        rig->setDelayMix (ChainHandle::send (1), 0, 1.0f);
        // Track 0 feeds send 1 at half level. With mix 1 and feedback 0, the send returns only
        // that half-level echo.
        rig->setSendLevel (0, 1, 0.5f);

        constexpr int start = 100;
        const auto d = (int) std::lround (0.0203 * rate);
        // The step starts at frame 100 with 0.5 on the left and -0.25 on the right.
        const auto out = rig.run (8, ChainRig::stepAt (start, 0.5f, -0.25f));
        for (int i = 0; i < (int) out.left.size(); ++i)
        {
            // The direct path reaches the output at full level and the echo at 0.5. After the echo
            // arrives, the left output is 0.5 × (1 + 0.5) = 0.75.
            const auto direct = i >= start ? 1.0f : 0.0f;
            const auto echo = i >= start + d ? 0.5f : 0.0f;
            ASSERT_FLOAT_EQ (out.left[(size_t) i], 0.5f * (direct + echo)) << rate << " frame " << i;
            ASSERT_FLOAT_EQ (out.right[(size_t) i], -0.25f * (direct + echo)) << rate << " frame " << i;
        }
        EXPECT_GT (rig->getSlotOutputMeter (ChainHandle::send (1), 0), 0.0f);
        // Send 0 gets no signal and has no module, so its slot meter stays at zero.
        EXPECT_EQ (rig->getSlotInputMeter (ChainHandle::send (0), 0), 0.0f) << "the other sends stay idle";
    }
}

// The module types that hold memory of their own, and whether a slot's state of one holds it.
struct HeldCase
{
    MT type;
    bool (*holds) (const EffectChainState&, size_t slot);
};

// A delay counts as holding memory when its buffer has samples. The other types count when their
// optional processors are engaged.
const HeldCase heldCases[] = {
    { MT::delay, [] (const EffectChainState& c, size_t s) { return c.delayStates[s].buffer.getNumSamples() > 0; } },
    { MT::reverb, [] (const EffectChainState& c, size_t s) { return c.reverbStates[s].processors.has_value(); } },
    { MT::noiseGate, [] (const EffectChainState& c, size_t s) { return c.noiseGateStates[s].processors.has_value(); } },
    { MT::limiter, [] (const EffectChainState& c, size_t s) { return c.limiterStates[s].processors.has_value(); } },
    { MT::chorus, [] (const EffectChainState& c, size_t s) { return c.chorusStates[s].processors.has_value(); } },
    { MT::phaser, [] (const EffectChainState& c, size_t s) { return c.phaserStates[s].processors.has_value(); } },
};

using Types = std::vector<MT>;

// The types come out in table order: delay, reverb, noiseGate, limiter, chorus, phaser. The
// expected lists in the memory tests are written in that order.
Types heldTypes (const EffectChainState& chain, size_t slot)
{
    Types held;
    for (const auto& c : heldCases)
        if (c.holds (chain, slot))
            held.push_back (c.type);
    return held;
}

// What a slot holding `type` may hold: that module's memory, if it has any.
Types memoryOf (MT type)
{
    for (const auto& c : heldCases)
        if (c.type == type)
            return { type };
    return {};
}

// A restart at a new rate must re-prepare every module that holds memory for that rate. Delay
// times must follow the new rate, and each slot must keep only its own module's memory.
TEST (ChainPreparation, ARestartAtAnotherRateFollowsTheNewRate)
{
    ChainRig rig (44100.0);
    ASSERT_EQ (rig->addModule (ChainHandle::track (0), MT::delay), 0);
    rig->setDelaySync (ChainHandle::track (0), 0, false);
    // 30.3 ms is chosen so that the echo sample count differs between the two rates.
    rig->setDelayTime (ChainHandle::track (0), 0, 30.3f);
    rig->setDelayFeedback (ChainHandle::track (0), 0, 0.0f);
    rig->setDelayMix (ChainHandle::track (0), 0, 1.0f);
    // Each memory-holding type is added in turn to send 1 and track 3, so both chains fill up with
    // one of each type.
    for (const auto& c : heldCases)
    {
        ASSERT_GE (rig->addModule (ChainHandle::send (1), c.type), 0);
        ASSERT_GE (rig->addModule (ChainHandle::track (3), c.type), 0);
    }
    // Slot 2 of track 3 holds the third type in the table, the noise gate. Once emptied, it must
    // hold no memory after the restart.
    rig->removeModule (ChainHandle::track (3), 2); // given back by the restart, if not before

    // Sends a step starting at the current frame and returns the index of the first nonzero left
    // sample, or -1 if none comes. With mix 1 and feedback 0, that first sample is the echo.
    const auto echoStart = [&rig] {
        const auto out = rig.run (8, ChainRig::stepAt (rig.frame, 0.5f, 0.5f));
        const auto it = std::find_if (out.left.begin(), out.left.end(), [] (float v) { return v != 0.0f; });
        return it == out.left.end() ? -1 : (int) (it - out.left.begin());
    };
    EXPECT_EQ (echoStart(), 1336); // 30.3 ms x 44100 Hz = 1336.23 samples

    rig.restart (48000.0);
    EXPECT_EQ (echoStart(), 1454); // x 48000 Hz = 1454.4

    // Every module is ready for the new rate before the first block, and every slot holds
    // the memory of its own module only.
    for (auto* chain : rig->allChains())
    {
        for (size_t s = 0; s < (size_t) numSlots; ++s)
        {
            // The type is read from the slot itself, so removed or empty slots are checked as
            // well.
            const auto type = static_cast<MT> (chain->slotTypes[s].load());
            EXPECT_EQ (heldTypes (*chain, s), memoryOf (type)) << "slot " << s;
            switch (type)
            {
                // At 48 kHz, the delay buffer has 96000 samples per channel.
                case MT::delay: EXPECT_EQ (chain->delayStates[s].buffer.getNumSamples(), 96000); break;
                case MT::reverb: EXPECT_TRUE (chain->reverbStates[s].isPreparedFor (48000.0)); break;
                case MT::chorus: EXPECT_TRUE (chain->chorusStates[s].isPreparedFor (48000.0)); break;
                case MT::phaser: EXPECT_TRUE (chain->phaserStates[s].isPreparedFor (48000.0)); break;
                case MT::noiseGate: EXPECT_TRUE (chain->noiseGateStates[s].isPreparedFor (48000.0)); break;
                case MT::limiter: EXPECT_TRUE (chain->limiterStates[s].isPreparedFor (48000.0)); break;
                default: break;
            }
        }
    }
}

TEST (ChainMemory, ARemovedModuleGivesItsMemoryBackOnceTheAudioThreadLeftIt)
{
    ChainRig rig;
    const auto& chain = *rig->getChain (ChainHandle::track (0));
    for (const auto& c : heldCases)
    {
        ASSERT_EQ (rig->addModule (ChainHandle::track (0), c.type), 0);
        // addModule creates the memory on the calling side, before any block has used the type.
        EXPECT_EQ (heldTypes (chain, 0), Types { c.type }) << "made before the audio thread sees the type";
        rig.run (1);

        rig->removeModule (ChainHandle::track (0), 0);
        // Right after the remove, the memory must stay, because the rest of a running block may
        // still use it.
        EXPECT_EQ (heldTypes (chain, 0), Types { c.type }) << "the rest of a running block may still use it";
        rig.run (1);
        // A release only frees the memory once a full block has passed after the remove. The loop
        // can then reuse slot 0 for the next type.
        rig->releaseUnusedModuleMemory();
        EXPECT_EQ (heldTypes (chain, 0), Types {}) << toInt (c.type);
    }
}

// An add followed at once by a remove, with no block in between, leaves the slot empty as the
// audio thread last saw it. Its memory is still kept until one more block has passed.
TEST (ChainMemory, ATypeStoredAndStoredBackKeepsItsMemoryUntilTheAudioThreadCaughtUp)
{
    ChainRig rig;
    const auto& chain = *rig->getChain (ChainHandle::send (0));
    // One run first, so the audio thread has taken up every slot as empty.
    rig.run (1); // every slot taken up as empty

    // The slot is empty again, as the audio thread last saw it, but the audio thread may have
    // read the delay between the two edits and be running it.
    ASSERT_EQ (rig->addModule (ChainHandle::send (0), MT::delay), 0);
    rig->removeModule (ChainHandle::send (0), 0);
    rig->releaseUnusedModuleMemory();
    EXPECT_EQ (heldTypes (chain, 0), Types { MT::delay });

    rig.run (1);
    rig->releaseUnusedModuleMemory();
    EXPECT_EQ (heldTypes (chain, 0), Types {});
}

// Moving a module carries its memory with it. Right after the move, both slots hold both memories,
// because the running block may still be using the old layout.
TEST (ChainMemory, AMovedModuleTakesItsMemoryAlongAndStillWorks)
{
    ChainRig rig; // 48 kHz
    const auto& chain = *rig->getChain (ChainHandle::track (0));
    ASSERT_EQ (rig->addModule (ChainHandle::track (0), MT::reverb), 0);
    // Reverb at mix 0 passes its input through unchanged, so only the delay shapes the output.
    rig->setReverbMix (ChainHandle::track (0), 0, 0.0f);
    ASSERT_EQ (rig->addModule (ChainHandle::track (0), MT::delay), 1);
    rig->setDelaySync (ChainHandle::track (0), 1, false);
    rig->setDelayTime (ChainHandle::track (0), 1, 20.0f); // 960 samples
    rig->setDelayFeedback (ChainHandle::track (0), 1, 0.0f);
    rig->setDelayMix (ChainHandle::track (0), 1, 1.0f);
    rig.run (1);

    // The delay moves from slot 1 to slot 0, and the reverb moves to slot 1.
    rig->moveModule (ChainHandle::track (0), 1, 0);
    EXPECT_EQ (heldTypes (chain, 0), (Types { MT::delay, MT::reverb })) << "the audio thread may still run the reverb here";
    EXPECT_EQ (heldTypes (chain, 1), (Types { MT::delay, MT::reverb }));

    // The echo comes out exactly at frame 960 and nothing else is nonzero. The moved delay kept
    // its settings and its silent buffer.
    const auto out = rig.run (8, ChainRig::impulseAt (rig.frame, 0.8f, -0.4f));
    for (size_t i = 0; i < out.left.size(); ++i)
    {
        ASSERT_EQ (out.left[i], i == 960 ? 0.8f : 0.0f) << i;
        ASSERT_EQ (out.right[i], i == 960 ? -0.4f : 0.0f) << i;
    }
    rig->releaseUnusedModuleMemory();
    // After a block and a release, each slot keeps only its current module's memory.
    EXPECT_EQ (heldTypes (chain, 0), Types { MT::delay });
    EXPECT_EQ (heldTypes (chain, 1), Types { MT::reverb });
}

// Stopping the device clears the send chains only. Starting it again clears every chain, while
// slots and settings survive.
TEST (ChainPreparation, DeviceStopClearsTheSendsAndDeviceStartEveryChain)
{
    ChainRig rig;
    ASSERT_EQ (rig->addModule (ChainHandle::track (0), MT::delay), 0);
    // Slot 0 of track 0 gets the delay settings from the tail case: 20 ms, feedback 0.9, mix 1.
    tailCases[1].setUp (*rig, 0);
    ASSERT_EQ (rig->addModule (ChainHandle::send (2), MT::delay), 0);
    rig->setDelaySync (ChainHandle::send (2), 0, false);
    rig->setDelayFeedback (ChainHandle::send (2), 0, 0.9f);
    // Track 0 feeds send 2 at full level, so the send delay also fills its buffer.
    rig->setSendLevel (0, 2, 1.0f);
    rig.run (8, ChainRig::constant (0.5f, 0.5f));

    const auto& trackDelay = rig->getChain (ChainHandle::track (0))->delayStates[0].buffer;
    const auto& sendDelay = rig->getChain (ChainHandle::send (2))->delayStates[0].buffer;
    // held is the peak magnitude over the whole buffer. It is nonzero only while echoes are
    // stored.
    const auto held = [] (const juce::AudioBuffer<float>& b) { return b.getMagnitude (0, b.getNumSamples()); };
    ASSERT_GT (held (trackDelay), 0.0f);
    ASSERT_GT (held (sendDelay), 0.0f);

    rig->audioDeviceStopped();
    EXPECT_EQ (held (sendDelay), 0.0f);
    EXPECT_GT (held (trackDelay), 0.0f) << "the track chains keep their state over a stop";

    // A restart stands for a device start. It clears the track delay that survived the stop.
    rig.restart (48000.0);
    EXPECT_EQ (held (trackDelay), 0.0f);
    const auto out = rig.run (8);
    EXPECT_EQ (maxAbs (out.left), 0.0f);
    EXPECT_EQ (rig->getModuleType (ChainHandle::track (0), 0), MT::delay) << "slots and settings survive";
    EXPECT_EQ (rig->getDelayFeedback (ChainHandle::send (2), 0), 0.9f);
}

// Finite, bounded output from an EQ band pushed to the edge at a low rate.
TEST (ChainOnATrack, EqAtThirtyTwoKilohertzStaysFinite)
{
    ChainRig rig (32000.0);
    for (const auto chain : { ChainHandle::track (0), ChainHandle::send (0) })
    {
        const auto slot = rig->addModule (chain, MT::eq);
        ASSERT_EQ (slot, 0);
        // The top band at the ceiling, above half the rate, and as sharp and loud as allowed.
        rig->setEqFrequency (chain, 0, 5, 20000.0f);
        rig->setEqGain (chain, 0, 5, 18.0f);
        rig->setEqQ (chain, 0, 5, 10.0f);
    }
    rig->setSendLevel (0, 0, 1.0f);

    // A 32-bit linear congruential generator. Its top 24 bits are scaled to the range -0.5 to 0.5
    // and then multiplied by 0.1, giving noise within ±0.05.
    uint32_t seed = 1;
    const auto noise = [&seed] (int64_t, int) {
        seed = seed * 1664525u + 1013904223u;
        return (float) ((double) (seed >> 8) / (double) (1u << 24) - 0.5) * 0.1f;
    };
    // 200 blocks make 51200 frames, long enough for the filter state to build up.
    const auto out = rig.run (200, noise);
    for (size_t i = 0; i < out.left.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << i;
        // The limit is 10. An output that has blown up would go past it long before it stopped
        // being finite.
        ASSERT_LT (std::max (std::abs (out.left[i]), std::abs (out.right[i])), 10.0f) << i;
    }
    // The last block must still carry signal. This rules out passing by silence.
    EXPECT_GT (maxAbs (out.left, out.left.size() - 256), 0.0f) << "the signal still comes through";
    // The filter state of every band in slot 0 stays finite on both chains.
    for (auto* chain : { rig->getChain (ChainHandle::track (0)), rig->getChain (ChainHandle::send (0)) })
        for (const auto& band : chain->eqStates[0])
            EXPECT_TRUE (std::isfinite (band.s1[0]) && std::isfinite (band.s2[1]));
}
} // namespace
