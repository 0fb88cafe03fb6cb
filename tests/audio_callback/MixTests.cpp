// The mix: fader, balance, monitor modes, the master bus and the send returns with
// their heard share.
#include <gtest/gtest.h>

#include <cmath>

#include "audio_callback/EngineRig.h"

namespace
{
TEST (Mix, BalanceLowersOnlyTheFarSide)
{
    struct Case
    {
        float pan, left, right;
    };
    const Case cases[] { { 0.0f, 1.0f, 1.0f }, { -0.5f, 1.0f, 0.5f }, { 1.0f, 0.0f, 1.0f },
                         { -1.0f, 1.0f, 0.0f }, { 0.25f, 0.75f, 1.0f } };

    for (const auto& c : cases)
    {
        EngineRig rig;
        rig->setMonitorMode (0, MonitorMode::in);
        rig->setPan (0, c.pan);
        rig.setInput (0, 0.4f);
        rig.setInput (1, 0.6f);
        const auto out = rig.run (32);
        EXPECT_FLOAT_EQ (out[0][5], 0.4f * c.left) << c.pan;
        EXPECT_FLOAT_EQ (out[1][5], 0.6f * c.right) << c.pan;
    }
}

TEST (Mix, FaderFollowsTheDecibelFormulaAndMinus100IsSilence)
{
    // Values below the setter's range reach the engine only through direct stores.
    const float decibels[] { 0.0f, -6.0f, 12.0f, -24.0f, 3.5f, -99.9f, -100.0f, -150.0f };
    for (const auto db : decibels)
    {
        EngineRig rig;
        rig->setMonitorMode (1, MonitorMode::in);
        rig->tracks[1].volumeDb.store (db);
        rig.setInput (0, 0.5f);
        rig.setInput (1, 0.5f);
        const auto out = rig.run (32);

        const auto expected = db > -100.0f ? 0.5 * std::pow (10.0, db / 20.0) : 0.0;
        EXPECT_NEAR (out[0][7], expected, 1.0e-6 * expected) << db;
        if (db > -100.0f)
        {
            EXPECT_GT (out[0][7], 0.0f) << db;
        }
        else
        {
            EXPECT_EQ (out[0][7], 0.0f) << db;
        }
    }
}

TEST (Mix, MonitorModeDecidesWhatIsTakenAndWhatIsHeard)
{
    struct Case
    {
        int32_t monitor;
        RecordMode mode;
        float heard, master;
    };
    // The transport stands: nothing is recorded, a taken input is heard or not.
    const Case cases[] {
        { toInt (MonitorMode::in), RecordMode::off, 0.4f, 0.4f },
        { toInt (MonitorMode::in), RecordMode::erase, 0.4f, 0.4f },
        { toInt (MonitorMode::automatic), RecordMode::off, 0.0f, 0.0f },
        { toInt (MonitorMode::automatic), RecordMode::overdub, 0.4f, 0.4f },
        { toInt (MonitorMode::automatic), RecordMode::replace, 0.4f, 0.4f },
        { toInt (MonitorMode::automatic), RecordMode::erase, 0.0f, 0.0f },
        { toInt (MonitorMode::off), RecordMode::off, 0.0f, 0.0f },
        { toInt (MonitorMode::off), RecordMode::overdub, 0.0f, 0.4f },
        { 7, RecordMode::off, 0.0f, 0.0f },       // unknown values act as AUTO
        { 7, RecordMode::replace, 0.4f, 0.4f },
    };

    for (const auto& c : cases)
    {
        EngineRig rig;
        rig.putBypassedSlot (2);
        rig->tracks[2].monitorMode.store (c.monitor);
        rig->setRecordModeNow (2, c.mode);
        rig.setInput (0, 0.4f);
        rig.setInput (1, 0.4f);
        const auto out = rig.run (64);

        const auto trace = "monitor " + std::to_string (c.monitor) + " mode " + std::to_string (toInt (c.mode));
        EXPECT_EQ (out[0][20], c.heard) << trace;
        EXPECT_EQ (rig->masterBus[0], c.master) << trace;
        EXPECT_EQ (rig.slotInputMeter (2), c.master) << trace << ": the chain runs exactly when the input is taken";
    }
}

TEST (Mix, TapeIsHeardOnlyWhileTheTransportMovesOverIt)
{
    EngineRig rig;
    rig.putOnTape (0, 0, 50000, 0.5f, 0.5f);
    rig.moveTo (1000.0);
    EXPECT_EQ (rig.run (64)[0][10], 0.0f) << "stopped";

    rig->setCountInEnabled (false);
    rig->startTransport();
    EXPECT_EQ (rig.run (64)[0][10], 0.5f) << "playing";

    rig->setMonitorMode (0, MonitorMode::off);
    EXPECT_EQ (rig.run (64)[0][10], 0.0f) << "OFF: left out of what the device plays";
    EXPECT_EQ (rig->masterBus[0], 0.5f) << "but still in the master";

    rig->startReverse();
    rig->setMonitorMode (0, MonitorMode::automatic);
    EXPECT_EQ (rig.run (64)[0][10], 0.5f) << "reversing";

    rig->startRewind();
    EXPECT_EQ (rig.run (64)[0][10], 0.0f) << "rewinding";
}

// Two tracks into SEND 1, track 0 heard and track 1 monitored OFF. The send chain is
// empty, so its return is the summed send input; it reaches the device in the
// proportion of the heard tracks' weights, and the master and the track outputs in full.
TEST (Mix, SendReturnsReachTheDeviceInTheHeardShare)
{
    struct Case
    {
        float a, b;           // track 0 and track 1 levels (both sides)
        float level0, level1; // their SEND 1 levels
    };
    const Case cases[] {
        { 0.3f, 0.3f, 1.0f, 1.0f }, // equal weights: the return at half level
        { 0.2f, 0.6f, 1.0f, 0.5f },
        { 0.2f, 0.6f, 0.0f, 1.0f }, // only the OFF track feeds the send: silent on the device
        { 0.5f, 0.1f, 0.25f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.a << " " << c.b << " " << c.level0 << " " << c.level1);
        EngineRig rig;
        rig->setMonitorMode (0, MonitorMode::in);
        rig->setInputSource (0, InputSource::monoChannel + 0);
        rig->setMonitorMode (1, MonitorMode::off);
        rig->setRecordModeNow (1, RecordMode::overdub); // takes its input, stopped: nothing recorded
        rig->setInputSource (1, InputSource::monoChannel + 1);
        rig->setSendLevel (0, 0, c.level0);
        rig->setSendLevel (1, 0, c.level1);
        rig.setInput (0, c.a);
        rig.setInput (1, c.b);
        const auto out = rig.run (64);

        const double w0 = c.level0 * 2.0 * c.a, w1 = c.level1 * 2.0 * c.b, total = w0 + w1;
        const double ret = c.level0 * c.a + c.level1 * c.b;
        const double share = w0 / total;

        EXPECT_NEAR (out[0][30], c.a + share * ret, 1.0e-6);
        EXPECT_NEAR (out[1][30], c.a + share * ret, 1.0e-6);
        EXPECT_NEAR (rig->masterBus[0], c.a + c.b + ret, 1.0e-6);
        EXPECT_NEAR (rig->lastTrackOutput[0][0], c.a + w0 / total * ret, 1.0e-6);
        EXPECT_NEAR (rig->lastTrackOutput[1][1], c.b + w1 / total * ret, 1.0e-6);
        EXPECT_NEAR (rig->sends[0].meter.load(), share * ret, 1.0e-6);
        EXPECT_EQ (rig->sends[1].meter.load(), 0.0f);
    }
}

TEST (Mix, EachSendIsFedTheDryTrackOutputsNotAnotherSendsReturn)
{
    // Empty chains: a return equals its input. One track at level 1 into all three sends,
    // so each return must equal the track's own output, and the device hears it four times.
    EngineRig rig;
    rig->setMonitorMode (0, MonitorMode::in);
    rig->setInputSource (0, InputSource::monoChannel + 0);
    for (int j = 0; j < numSends; ++j)
        rig->setSendLevel (0, j, 1.0f);
    rig.setInput (0, 0.125f);
    const auto out = rig.run (64);

    for (int j = 0; j < numSends; ++j)
        EXPECT_NEAR (rig->sends[(size_t) j].meter.load(), 0.125f, 1.0e-7) << "send " << j;
    EXPECT_NEAR (out[0][30], 4.0f * 0.125f, 1.0e-6);
    EXPECT_NEAR (rig->masterBus[0], 4.0f * 0.125f, 1.0e-6);
    EXPECT_NEAR (rig->lastTrackOutput[0][0], 4.0f * 0.125f, 1.0e-6);
}

TEST (Mix, ASendTailRingsOnAfterItsInputFallsSilent)
{
    // A 50 ms delay, fully wet, on SEND 1; one impulse from a heard track. The echo comes
    // when nothing feeds the send any more and must still reach the device.
    EngineRig rig;
    rig->setMonitorMode (0, MonitorMode::in);
    rig->setInputSource (0, InputSource::monoChannel + 0);
    rig->setSendLevel (0, 0, 1.0f);
    const auto slot = rig->addModule (ChainHandle::send (0), ModuleType::delay);
    rig->setDelaySync (ChainHandle::send (0), slot, false);
    rig->setDelayTime (ChainHandle::send (0), slot, 50.0f);
    rig->setDelayFeedback (ChainHandle::send (0), slot, 0.0f);
    rig->setDelayMix (ChainHandle::send (0), slot, 1.0f);
    rig.run (512); // the module is taken at a block start

    CallbackBuffers impulse (2, 2, 512);
    std::vector<float> samples (512, 0.0f);
    samples[0] = 0.5f;
    impulse.setInputSamples (0, samples);
    impulse.run (*rig);
    EXPECT_NEAR (impulse.output (0, 0), 0.5f, 1.0e-6); // the dry track only: the wet delay is empty

    const auto echoAt = (int) std::lround (0.05 * 48000.0); // 2400 samples after the impulse
    const auto out = rig.run (echoAt + 64 - 512);
    const auto echoIndex = (size_t) (echoAt - 512);
    EXPECT_NEAR (out[0][echoIndex], 0.5f, 1.0e-6);
    EXPECT_NEAR (out[1][echoIndex], 0.5f, 1.0e-6);
    EXPECT_EQ (out[0][echoIndex - 1], 0.0f);
}

TEST (Mix, AMasterFedTrackFeedsNoSendWhileItTakesItsInput)
{
    EngineRig rig;
    rig->setMonitorMode (0, MonitorMode::in);
    rig->setInputSource (0, InputSource::master);
    rig->setSendLevel (0, 0, 1.0f);
    rig->setMonitorMode (1, MonitorMode::in);
    rig->setInputSource (1, InputSource::monoChannel + 0);
    rig.setInput (0, 0.3f);

    // Track 0 hears the previous sample's master without itself: track 1's 0.3.
    const auto out = rig.run (64);
    EXPECT_FLOAT_EQ (out[0][0], 0.3f);
    for (int i = 1; i < 64; ++i)
        ASSERT_FLOAT_EQ (out[0][(size_t) i], 0.6f) << i;
    EXPECT_EQ (rig->sends[0].meter.load(), 0.0f);
    EXPECT_FLOAT_EQ (rig->masterBus[0], 0.6f);

    // Not taking its input (AUTO, unarmed) it plays its tape into the send as any track.
    rig->setMonitorMode (0, MonitorMode::automatic);
    rig.putOnTape (0, 0, 10000, 0.5f, 0.5f);
    rig->setCountInEnabled (false);
    rig->startTransport();
    const auto playing = rig.run (64);
    EXPECT_FLOAT_EQ (playing[0][10], 0.5f + 0.3f + 0.5f);
    EXPECT_FLOAT_EQ (rig->sends[0].meter.load(), 0.5f);
}

TEST (Mix, TheClickIsHeardButNotInTheMaster)
{
    EngineRig rig;
    rig->setMetronomeEnabled (true);
    rig->startTransport();
    const auto out = rig.run (100);
    EXPECT_NE (out[0][50], 0.0f);
    EXPECT_EQ (rig->masterBus[0], 0.0f);
    EXPECT_EQ (rig->masterBus[1], 0.0f);
}
} // namespace
