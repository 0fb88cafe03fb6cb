// The transport's states and every transition between them, as the message thread
// drives them and as the audio thread then carries them out; arming at once or on the
// bar line; what stop leaves behind.
#include <gtest/gtest.h>

#include "audio_callback/EngineRig.h"
#include "support/BoundedWaits.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>

namespace
{
enum class State { idle, countingIn, playing, reversing, rewinding };

const char* nameOf (State s)
{
    switch (s)
    {
        case State::idle: return "Idle";
        case State::countingIn: return "CountingIn";
        case State::playing: return "Playing";
        case State::reversing: return "Reversing";
        case State::rewinding: return "Rewinding";
    }
    return "?";
}

// The state the flags describe; more than one flag set is no state at all.
::testing::AssertionResult isInState (const TapeEngine& e, State expected)
{
    const int set = (int) e.isCountingIn() + (int) e.isPlaying() + (int) e.isReversing() + (int) e.isRewinding();
    if (set > 1)
        return ::testing::AssertionFailure() << set << " transport flags set at once";

    auto actual = State::idle;
    if (e.isCountingIn())
        actual = State::countingIn;
    else if (e.isPlaying())
        actual = State::playing;
    else if (e.isReversing())
        actual = State::reversing;
    else if (e.isRewinding())
        actual = State::rewinding;

    if (actual != expected)
        return ::testing::AssertionFailure() << "in " << nameOf (actual) << ", expected " << nameOf (expected);
    if ((expected == State::idle) != e.isIdle())
        return ::testing::AssertionFailure() << "isIdle disagrees";
    return ::testing::AssertionSuccess();
}

// Brings a fresh engine into a state, away from the start of the tape so that winding
// does not end by itself, with the metronome on so that an armed track counts in.
void enter (EngineRig& rig, State s)
{
    rig->setMetronomeEnabled (true);
    rig->setCountInEnabled (true);
    rig.moveTo (200000.0);
    switch (s)
    {
        case State::idle: break;
        case State::countingIn:
            rig->setRecordModeNow (0, RecordMode::overdub);
            rig->startTransport();
            break;
        case State::playing: rig->startTransport(); break;
        case State::reversing: rig->startReverse(); break;
        case State::rewinding: rig->startRewind(); break;
    }
    rig.run (512);
    ASSERT_TRUE (isInState (*rig, s));
}

struct Transition
{
    State from;
    std::string event;
    bool armed; // a track armed for overdub when the event comes: start counts in
    State to;
};

void fire (EngineRig& rig, const std::string& event)
{
    if (event == "start") rig->startTransport();
    else if (event == "stop") rig->stopTransport();
    else if (event == "locate") rig->locate (150000.0);
    else if (event == "reverse") rig->startReverse();
    else if (event == "stopReverse") rig->stopReverse();
    else if (event == "rewind") rig->startRewind();
    else if (event == "deviceStopped") rig->audioDeviceStopped();
    else FAIL() << "unknown event " << event;
}

TEST (TransportStates, EveryTransitionOfTheTable)
{
    using S = State;
    const Transition table[] {
        { S::idle, "start", true, S::countingIn },
        { S::idle, "start", false, S::playing },
        { S::reversing, "start", true, S::countingIn },
        { S::reversing, "start", false, S::playing },
        { S::rewinding, "start", true, S::countingIn },
        { S::rewinding, "start", false, S::playing },
        { S::playing, "start", true, S::countingIn },
        { S::playing, "start", false, S::playing },
        { S::countingIn, "start", true, S::countingIn },
        { S::countingIn, "start", false, S::playing },
        { S::countingIn, "stop", true, S::idle },
        { S::countingIn, "locate", true, S::idle },
        { S::countingIn, "reverse", true, S::reversing },
        { S::countingIn, "rewind", true, S::rewinding },
        { S::playing, "stop", false, S::idle },
        { S::playing, "locate", false, S::playing },
        { S::playing, "reverse", false, S::reversing },
        { S::playing, "rewind", false, S::rewinding },
        { S::reversing, "stopReverse", false, S::idle },
        { S::reversing, "stop", false, S::idle },
        { S::reversing, "locate", false, S::idle },
        { S::rewinding, "stop", false, S::idle },
        { S::rewinding, "locate", false, S::idle },
        { S::idle, "deviceStopped", false, S::idle },
        { S::countingIn, "deviceStopped", true, S::idle },
        { S::playing, "deviceStopped", false, S::idle },
        { S::reversing, "deviceStopped", false, S::idle },
        { S::rewinding, "deviceStopped", false, S::idle },
    };

    for (const auto& t : table)
    {
        SCOPED_TRACE (std::string (nameOf (t.from)) + " + " + t.event + (t.armed ? " (armed)" : ""));
        EngineRig rig (48000.0, 512);
        enter (rig, t.from);
        rig->setRecordModeNow (0, t.armed ? RecordMode::overdub : RecordMode::off);

        fire (rig, t.event);
        EXPECT_TRUE (isInState (*rig, t.to)) << "at once";

        if (t.event == "deviceStopped")
            rig->audioDeviceAboutToStart (&rig.device);
        rig.run (512);
        EXPECT_TRUE (isInState (*rig, t.to)) << "after the next block";
    }
}

// Nothing moves the tape without a device: a start would light the transport and run the
// counter while nothing plays or records. A device that starts again lets it start.
TEST (TransportStates, WithoutARunningDeviceNoStartLeavesIdle)
{
    const std::pair<const char*, void (TapeEngine::*)() noexcept> starts[] {
        { "start", &TapeEngine::startTransport }, { "reverse", &TapeEngine::startReverse }, { "rewind", &TapeEngine::startRewind } };
    for (const auto& [name, start] : starts)
        for (const bool armed : { false, true })
        {
            SCOPED_TRACE (std::string (name) + (armed ? " (armed)" : ""));
            EngineRig rig;
            rig->setMetronomeEnabled (true);
            rig.moveTo (200000.0);
            rig->setRecordModeNow (0, armed ? RecordMode::overdub : RecordMode::off);

            rig->audioDeviceStopped();
            ((*rig).*start)();
            EXPECT_TRUE (isInState (*rig, State::idle)) << "with the device stopped";

            auto neverStarted = std::make_unique<TapeEngine>();
            neverStarted->setRecordModeNow (0, armed ? RecordMode::overdub : RecordMode::off);
            ((*neverStarted).*start)();
            EXPECT_TRUE (isInState (*neverStarted, State::idle)) << "before any device started";

            rig->audioDeviceAboutToStart (&rig.device);
            ((*rig).*start)();
            EXPECT_FALSE (rig->isIdle()) << "the device runs again";
        }
}

TEST (TransportStates, StartCountsInOnlyWithCountInMetronomeAndATrackArmedToRecord)
{
    struct Case
    {
        bool countIn, metronome;
        RecordMode mode;
        bool pendingOnly;
        bool countsIn;
    };
    const Case cases[] {
        { true, true, RecordMode::overdub, false, true },
        { true, true, RecordMode::replace, false, true },
        { true, false, RecordMode::overdub, false, false }, // metronome off: play at once
        { true, true, RecordMode::erase, false, false },    // erase is not armed to record
        { false, true, RecordMode::overdub, false, false },
        { true, true, RecordMode::off, false, false },
        { true, true, RecordMode::overdub, true, false },   // a pending mode does not count
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.countIn << c.metronome << toInt (c.mode) << c.pendingOnly);
        EngineRig rig;
        rig->setCountInEnabled (c.countIn);
        rig->setMetronomeEnabled (c.metronome);
        if (c.pendingOnly)
            rig->tracks[3].pendingRecordMode.store (toInt (c.mode));
        else
            rig->setRecordModeNow (3, c.mode);

        EXPECT_EQ (rig->willCountIn(), c.countsIn);
        rig->startTransport();
        EXPECT_TRUE (isInState (*rig, c.countsIn ? State::countingIn : State::playing));
    }
}

TEST (TransportArming, WhilePlayingArmingWaitsAndStopAppliesIt)
{
    EngineRig rig;
    rig->setCountInEnabled (false);
    rig->startTransport();
    rig.run (1000);

    rig->setRecordMode (1, RecordMode::overdub);
    EXPECT_EQ (rig->getRecordMode (1), RecordMode::off);
    EXPECT_EQ (rig->getPendingRecordMode (1), RecordMode::overdub);
    rig.run (1000);

    rig->stopTransport();
    EXPECT_EQ (rig->getRecordMode (1), RecordMode::overdub) << "the track stays armed";
    EXPECT_EQ (rig->getPendingRecordMode (1), RecordMode::off);
}

TEST (TransportArming, DisarmingIsImmediateAndDropsThePendingMode)
{
    EngineRig rig;
    rig->setCountInEnabled (false);
    rig->setRecordModeNow (2, RecordMode::replace);
    rig->startTransport();
    rig.run (1000);
    rig->setRecordMode (2, RecordMode::overdub);
    ASSERT_EQ (rig->getPendingRecordMode (2), RecordMode::overdub);

    rig->setRecordMode (2, RecordMode::off);
    EXPECT_EQ (rig->getRecordMode (2), RecordMode::off);
    EXPECT_EQ (rig->getPendingRecordMode (2), RecordMode::off);

    rig.run (100000); // past the next bar line at 96000
    EXPECT_EQ (rig->getRecordMode (2), RecordMode::off);
}

TEST (TransportArming, ArmingWhileStoppedWindingOrCountingInIsImmediate)
{
    for (const auto s : { State::idle, State::rewinding, State::reversing, State::countingIn })
    {
        SCOPED_TRACE (nameOf (s));
        EngineRig rig;
        enter (rig, s);
        rig->setRecordMode (1, RecordMode::replace);
        EXPECT_EQ (rig->getRecordMode (1), RecordMode::replace);
        EXPECT_EQ (rig->getPendingRecordMode (1), RecordMode::off);
    }
}

TEST (TransportStop, StopAppliesPendingModesZeroesTapeMetersAndCutsTheClick)
{
    EngineRig rig;
    rig->setCountInEnabled (false);
    rig->setMetronomeEnabled (true);
    rig->setMonitorMode (0, MonitorMode::in);
    rig.setInput (0, 0.5f);
    rig->startTransport();
    rig.run (100);
    ASSERT_GT (rig->clickSamplesLeft.load(), 0);
    ASSERT_EQ (rig->getTapeMeter (0), 0.5f);
    rig->setRecordMode (3, RecordMode::erase);

    rig->stopTransport();
    EXPECT_EQ (rig->clickSamplesLeft.load(), 0);
    EXPECT_EQ (rig->getRecordMode (3), RecordMode::erase);
    for (int k = 0; k < numTracks; ++k)
        EXPECT_EQ (rig->getTapeMeter (k), 0.0f) << k;
    EXPECT_EQ (rig->getPlayhead(), 100.0);

    // The rest of the cut click is not heard: only the monitored input.
    const auto out = rig.run (256);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (out[0][(size_t) i], 0.5f) << i;
}

TEST (TransportLocate, TheAudioThreadTakesTheRequestTruncated)
{
    struct Case
    {
        double asked;
        double posted;
        double playhead;
    };
    const Case cases[] { { -200.0, 0.0, 0.0 }, { 1234.9, 1234.9, 1234.0 }, { 0.0, 0.0, 0.0 }, { 48000.0, 48000.0, 48000.0 } };

    for (const auto& c : cases)
    {
        EngineRig rig;
        rig.moveTo (777.0);
        rig->locate (c.asked);
        EXPECT_EQ (rig->locateRequest.load(), c.posted) << c.asked;
        EXPECT_EQ (rig->getShownPosition(), c.posted) << c.asked;
        rig.run (64);
        EXPECT_EQ (rig->getPlayhead(), c.playhead) << c.asked;
        EXPECT_EQ (rig->getShownPosition(), c.playhead) << c.asked;
        EXPECT_EQ (rig->locateRequest.load(), -1.0);
    }
}

TEST (TransportLocate, ATakeStartedRightAfterALocateFarAwayLosesNothing)
{
    // Tape exists only for the first eight chunks; the user locates to a minute in, the
    // tape view's timer ticks once, and recording starts there.
    EngineRig rig (48000.0, 512);
    rig.growTape = false;
    rig->setCountInEnabled (false);
    rig->setMonitorMode (0, MonitorMode::in);
    rig->setRecordModeNow (0, RecordMode::overdub);
    const auto start = 60.0 * 48000.0;
    rig->locate (start);
    rig->ensureTapeChunks(); // one timer tick

    rig.setInput (0, 0.25f);
    rig.setInput (1, 0.25f);
    rig->startTransport();
    rig.run (512);

    for (const auto p : { (int64_t) start, (int64_t) start + 511 })
        EXPECT_EQ (rig->readTapeSample (0, 0, (int32_t) p), 0.25f) << p;
    EXPECT_EQ (rig->getTapeLength (0), (int32_t) start + 512);
}

TEST (TransportLocate, LocatingWhilePlayingPlaysOnFromThere)
{
    EngineRig rig;
    rig->setCountInEnabled (false);
    rig->startTransport();
    rig.run (1000);
    rig->locate (50000.0);
    rig.run (300, 100);
    EXPECT_TRUE (rig->isPlaying());
    EXPECT_EQ (rig->getPlayhead(), 50300.0);
}

// The audio thread takes a pending mode on the bar line while the user may disarm at
// the same moment: a disarm whose pending 0 lands while a take is in flight waits for
// the take and then stores its own mode last.
TEST (TransportArming, ADisarmLandsAfterABarLineTakeInFlight)
{
    EngineRig rig;
    auto& track = rig->tracks[1];
    track.pendingRecordMode.store (toInt (RecordMode::overdub));
    rig->armHandoffBusy[1].store (true); // the audio thread has begun its take

    std::thread user ([&] { rig->setRecordModeNow (1, RecordMode::off); });
    const auto stored = testenv::spinUntil ([&track] { return track.pendingRecordMode.load() == 0; }, 60000.0);
    if (! stored)
    {
        rig->armHandoffBusy[1].store (false); // lets the user's thread end
        user.join();
        FAIL() << "the disarm never stored its pending mode";
    }

    // The take finishes after the user's pending 0 went in.
    track.recordMode.store (toInt (RecordMode::overdub));
    rig->armHandoffBusy[1].store (false);
    user.join();

    EXPECT_EQ (rig->getRecordMode (1), RecordMode::off);
}
} // namespace
