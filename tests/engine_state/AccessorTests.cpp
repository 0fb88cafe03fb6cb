// The accessor family: defaults of a fresh engine, clamps at the writer, bad indices
// and values that are not numbers. The store stays unconfigured in these processes.
#include <gtest/gtest.h>

#include "engine/TapeEngine.h"

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
// --- both threads touch these fields: they must be atomics that never fall back to a lock

template <typename T>
constexpr bool isLockFreeAtomic = false;
// Only std::atomic<T> matches this partial specialization, and it is true only when that atomic is
// always lock-free on this target. A plain field, or any other wrapper, falls to the false primary
// template, so the static_assert below stops the build.
template <typename T>
constexpr bool isLockFreeAtomic<std::atomic<T>> = std::atomic<T>::is_always_lock_free;

// Array fields are judged by their element type. For example, std::array<std::atomic<int>, N>
// passes when atomic<int> is always lock-free, while an array of plain ints fails.
template <typename Array>
constexpr bool isLockFreeAtomicArray = isLockFreeAtomic<typename Array::value_type>;

// These checks run at compile time. A field changed to a non-atomic type, or to an atomic that may
// fall back to a lock, fails the build here rather than misbehaving at run time.
static_assert (isLockFreeAtomic<decltype (TapeEngine::playing)>);
static_assert (isLockFreeAtomic<decltype (TapeEngine::rewinding)>);
static_assert (isLockFreeAtomic<decltype (TapeEngine::reversing)>);
static_assert (isLockFreeAtomic<decltype (TapeEngine::bpm)>);
static_assert (isLockFreeAtomic<decltype (TapeEngine::beatsPerBar)>);
static_assert (isLockFreeAtomic<decltype (TapeEngine::metronomeEnabled)>);
static_assert (isLockFreeAtomic<decltype (TapeEngine::countInEnabled)>);
static_assert (isLockFreeAtomic<decltype (TapeEngine::countInRequest)>);
static_assert (isLockFreeAtomic<decltype (TapeEngine::countInRunning)>);
static_assert (isLockFreeAtomic<decltype (TapeEngine::countInClickActive)>);
static_assert (isLockFreeAtomic<decltype (TapeEngine::downbeatClickRequest)>);
static_assert (isLockFreeAtomic<decltype (TapeEngine::clickCounter)>);
static_assert (isLockFreeAtomic<decltype (TapeEngine::playhead)>);
static_assert (isLockFreeAtomic<decltype (TapeEngine::shownPosition)>);
static_assert (isLockFreeAtomic<decltype (TapeEngine::locateRequest)>);
static_assert (isLockFreeAtomic<decltype (TapeEngine::wantedChunkCount)>);
static_assert (isLockFreeAtomic<decltype (TapeEngine::soloTrack)>);
static_assert (isLockFreeAtomicArray<decltype (TapeEngine::loopMarkerBeats)>);
static_assert (isLockFreeAtomic<decltype (TapeEngine::loopMarkerCount)>);
static_assert (isLockFreeAtomic<decltype (TapeEngine::loopMarkerVersion)>);
static_assert (isLockFreeAtomic<decltype (TapeEngine::clickSamplesLeft)>);
static_assert (isLockFreeAtomic<decltype (TapeEngine::countInSampleCounter)>);
static_assert (isLockFreeAtomic<decltype (TapeEngine::countInBeats)>);

// Per-track fields and the send bus meter are held to the same rule. Array-typed fields go through
// isLockFreeAtomicArray.
static_assert (isLockFreeAtomicArray<decltype (TapeTrack::publishedChunks)>);
static_assert (isLockFreeAtomic<decltype (TapeTrack::recordMode)>);
static_assert (isLockFreeAtomic<decltype (TapeTrack::pendingRecordMode)>);
static_assert (isLockFreeAtomic<decltype (TapeTrack::monitorMode)>);
static_assert (isLockFreeAtomic<decltype (TapeTrack::inputSource)>);
static_assert (isLockFreeAtomic<decltype (TapeTrack::inputGain)>);
static_assert (isLockFreeAtomic<decltype (TapeTrack::volumeDb)>);
static_assert (isLockFreeAtomic<decltype (TapeTrack::pan)>);
static_assert (isLockFreeAtomicArray<decltype (TapeTrack::sendLevels)>);
static_assert (isLockFreeAtomic<decltype (TapeTrack::outputMeter)>);
static_assert (isLockFreeAtomic<decltype (TapeTrack::muted)>);
static_assert (isLockFreeAtomic<decltype (TapeTrack::tapeMeter)>);
static_assert (isLockFreeAtomic<decltype (TapeTrack::clipped)>);
static_assert (isLockFreeAtomic<decltype (TapeTrack::tapeLength)>);
static_assert (isLockFreeAtomic<decltype (SendBus::meter)>);

// The engine can be neither copied nor moved. The fixture therefore keeps it behind unique_ptr,
// and every helper in this file takes it by reference.
static_assert (! std::is_copy_constructible_v<TapeEngine> && ! std::is_move_constructible_v<TapeEngine>);
static_assert (! std::is_copy_assignable_v<TapeEngine> && ! std::is_move_assignable_v<TapeEngine>);

// ---------------------------------------------------------------------------------------

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
// Used together with its negative, so both infinities are tried as bad float input.
constexpr float inf = std::numeric_limits<float>::infinity();
// One below the lowest track and one past the highest the tests use (0 to 3). These probe both
// edges of each bounds check.
constexpr int badTracks[] { -1, 4 };
// Just outside sends 0 to 2, the range the tests address, on both sides.
constexpr int badSends[] { -1, 3 };

// Everything a track setter or setSolo can reach, read from the fields themselves.
std::vector<double> mixerState (const TapeEngine& engine)
{
    // The state is flattened into doubles so that one operator== on two vectors catches a change
    // in any field. Per track it holds eight mode and level values followed by every send level,
    // and soloTrack comes last. With four tracks of three sends, that is 4 * (8 + 3) + 1 = 45
    // values.
    std::vector<double> state;
    for (const auto& t : engine.tracks)
    {
        // Raw loads are used rather than getters, so a getter that maps values, such as
        // getMonitorMode reading unknown codes as automatic, cannot hide a stray write.
        state.insert (state.end(), { (double) t.recordMode.load(), (double) t.pendingRecordMode.load(),
                                     (double) t.monitorMode.load(), (double) t.inputSource.load(),
                                     (double) t.inputGain.load(), (double) t.volumeDb.load(), (double) t.pan.load(),
                                     (double) t.muted.load() });
        for (const auto& level : t.sendLevels)
            state.push_back (level.load());
    }
    // soloTrack belongs to the whole engine, so a setSolo call with a bad index that still writes
    // it shows up here.
    state.push_back (engine.soloTrack.load());
    return state;
}

// Every track away from its default, so a getter that falls back can be told apart
// from one that reads a track.
void moveEveryTrackOffDefault (TapeEngine& engine)
{
    // Each value differs from the fresh default, so a write from any later setter to any track
    // changes the snapshot.
    for (int k = 0; k < numTracks; ++k)
    {
        engine.setRecordModeNow (k, RecordMode::replace);
        // Stored after setRecordModeNow, because that call clears the pending mode (checked in
        // RecordModeNowClearsThePendingModeThenSetsTheMode). Storing it first would leave the
        // pending mode off again.
        engine.tracks[(size_t) k].pendingRecordMode.store (toInt (RecordMode::overdub));
        engine.setMonitorMode (k, MonitorMode::in);
        // monoChannel + 3 differs from 0, the value getInputSource gives for a bad track.
        engine.setInputSource (k, InputSource::monoChannel + 3);
        engine.setInputGain (k, 1.5f);
        engine.setVolumeDb (k, -6.0f);
        engine.setPan (k, 0.5f);
        for (int j = 0; j < numSends; ++j)
            engine.setSendLevel (k, j, 0.25f);
        engine.setMuted (k, true);
        // No setter used here writes length, clip or meters, so they are stored directly to give
        // their getters something other than 0 to read.
        engine.tracks[(size_t) k].tapeLength.store (1000);
        engine.tracks[(size_t) k].clipped.store (true);
        engine.tracks[(size_t) k].tapeMeter.store (0.5f);
        engine.tracks[(size_t) k].outputMeter.store (0.6f);
    }
    // Track 0 holds the solo, so isSolo(0) reads true while isSolo of a bad index must still read
    // false.
    engine.setSolo (0, true);
}

class AccessorTest : public ::testing::Test
{
protected:
    // gtest builds a new fixture for each TEST_F, so every test starts from a freshly constructed
    // engine.
    std::unique_ptr<TapeEngine> engine = std::make_unique<TapeEngine>();
};

// ---------------------------------------------------------------------------------------

TEST_F (AccessorTest, FreshEngineHoldsTheDefaults)
{
    const auto& e = *engine;
    EXPECT_FALSE (e.playing.load());
    EXPECT_FALSE (e.rewinding.load());
    EXPECT_FALSE (e.reversing.load());
    // With all four transport flags false, the engine reads idle (see
    // IdleOnlyWhenNoTransportFlagIsSet).
    EXPECT_TRUE (e.isIdle());
    EXPECT_EQ (e.getBpm(), 120.0f);
    EXPECT_EQ (e.getBeatsPerBar(), 4);
    EXPECT_FALSE (e.isMetronomeEnabled());
    // Count-in starts enabled, unlike the metronome.
    EXPECT_TRUE (e.isCountInEnabled());
    EXPECT_FALSE (e.countInRequest.load());
    EXPECT_FALSE (e.countInRunning.load());
    EXPECT_FALSE (e.countInClickActive.load());
    EXPECT_FALSE (e.downbeatClickRequest.load());
    EXPECT_EQ (e.getClickCounter(), 0);
    EXPECT_EQ (e.getPlayhead(), 0.0);
    EXPECT_EQ (e.getShownPosition(), 0.0);
    EXPECT_EQ (e.locateRequest.load(), -1.0);
    EXPECT_EQ (e.wantedChunkCount.load(), 8);
    EXPECT_EQ (e.soloTrack.load(), -1);
    EXPECT_EQ (e.loopMarkerCount.load(), 0);
    EXPECT_EQ (e.loopMarkerVersion.load(), 0);
    // ASSERT ends the test at the first slot that is not -1, so one bad default does not report
    // every slot.
    for (const auto& beat : e.loopMarkerBeats)
        ASSERT_EQ (beat.load(), -1);
    EXPECT_EQ (e.getSampleRate(), 44100.0);
    EXPECT_EQ (e.blockCapacity, 512);
    EXPECT_EQ (e.clickSamplesLeft.load(), 0);
    EXPECT_EQ (e.countInSampleCounter.load(), 0.0);
    EXPECT_EQ (e.countInBeats.load(), 0);

    for (int k = 0; k < numTracks; ++k)
    {
        // Tags each failure inside this loop with its track index.
        SCOPED_TRACE ("track " + std::to_string (k));
        const auto& t = e.tracks[(size_t) k];
        EXPECT_EQ (e.getRecordMode (k), RecordMode::off);
        EXPECT_EQ (e.getPendingRecordMode (k), RecordMode::off);
        // Read raw and compared with the integer code of automatic, so a getter that maps unknown
        // codes to automatic cannot mask a wrong stored default.
        EXPECT_EQ (t.monitorMode.load(), toInt (MonitorMode::automatic));
        EXPECT_EQ (e.getInputSource (k), 0);
        EXPECT_EQ (e.getInputGain (k), 1.0f);
        EXPECT_EQ (e.getVolumeDb (k), 0.0f);
        EXPECT_EQ (e.getPan (k), 0.0f);
        for (int j = 0; j < numSends; ++j)
            EXPECT_EQ (e.getSendLevel (k, j), 0.0f);
        EXPECT_FALSE (e.isMuted (k));
        EXPECT_FALSE (e.isSolo (k));
        EXPECT_EQ (e.getTapeLength (k), 0);
        EXPECT_FALSE (e.isClipped (k));
        EXPECT_EQ (e.getTapeMeter (k), 0.0f);
        EXPECT_EQ (e.getOutputMeter (k), 0.0f);

        // The constructor allocates no tape.
        for (int i = 0; i < TapeTrack::maxChunks; ++i)
        {
            // Both the published pointer and the owned pointer must be null for every slot.
            ASSERT_EQ (t.publishedChunks[(size_t) i].load(), nullptr) << "chunk " << i;
            ASSERT_EQ (t.ownedChunks[(size_t) i], nullptr) << "chunk " << i;
        }
    }

    // Every send bus meter starts at silence.
    for (const auto& s : e.sends)
        EXPECT_EQ (s.meter.load(), 0.0f);
}

TEST_F (AccessorTest, GettersWithABadTrackGiveTheirNeutralValue)
{
    // Without this step, a getter that returns its fallback for every index would pass, because
    // the defaults equal the fallbacks.
    moveEveryTrackOffDefault (*engine);

    struct Getter
    {
        const char* name;
        std::function<double (const TapeEngine&, int)> read;
        double neutral;
    };
    // Fallbacks per getter: 1 for getMonitorMode (the code that reads as automatic) and 1 for
    // input gain. Every other getter gives 0, with booleans reading as 0.
    const std::vector<Getter> getters {
        { "getRecordMode", [] (const TapeEngine& e, int k) { return (double) toInt (e.getRecordMode (k)); }, 0 },
        { "getPendingRecordMode", [] (const TapeEngine& e, int k) { return (double) toInt (e.getPendingRecordMode (k)); }, 0 },
        { "getMonitorMode", [] (const TapeEngine& e, int k) { return (double) toInt (e.getMonitorMode (k)); }, 1 },
        { "getInputSource", [] (const TapeEngine& e, int k) { return (double) e.getInputSource (k); }, 0 },
        { "getInputGain", [] (const TapeEngine& e, int k) { return (double) e.getInputGain (k); }, 1 },
        { "getVolumeDb", [] (const TapeEngine& e, int k) { return (double) e.getVolumeDb (k); }, 0 },
        { "getPan", [] (const TapeEngine& e, int k) { return (double) e.getPan (k); }, 0 },
        { "getSendLevel", [] (const TapeEngine& e, int k) { return (double) e.getSendLevel (k, 0); }, 0 },
        { "isMuted", [] (const TapeEngine& e, int k) { return (double) e.isMuted (k); }, 0 },
        { "isSolo", [] (const TapeEngine& e, int k) { return (double) e.isSolo (k); }, 0 },
        { "getTapeLength", [] (const TapeEngine& e, int k) { return (double) e.getTapeLength (k); }, 0 },
        { "isClipped", [] (const TapeEngine& e, int k) { return (double) e.isClipped (k); }, 0 },
        { "getTapeMeter", [] (const TapeEngine& e, int k) { return (double) e.getTapeMeter (k); }, 0 },
        { "getOutputMeter", [] (const TapeEngine& e, int k) { return (double) e.getOutputMeter (k); }, 0 },
    };

    for (const auto& getter : getters)
    {
        // Every track is off default: a getter that reads a good track differs from its fallback.
        ASSERT_NE (getter.read (*engine, 0), getter.neutral) << getter.name;
        for (const int bad : badTracks)
            EXPECT_EQ (getter.read (*engine, bad), getter.neutral) << getter.name << " (" << bad << ")";
    }

    // A good track with a bad send index must also give a send level of 0.
    for (const int bad : badSends)
        EXPECT_EQ (engine->getSendLevel (0, bad), 0.0f) << "send " << bad;
}

TEST_F (AccessorTest, NoTrackIsSoloedAtIndexMinusOne)
{
    // soloTrack holds -1 for "none": that must not read as track -1 being soloed.
    ASSERT_EQ (engine->soloTrack.load(), -1);
    EXPECT_FALSE (engine->isSolo (-1));
}

TEST_F (AccessorTest, SettersWithABadIndexLeaveTheEngineUnchanged)
{
    moveEveryTrackOffDefault (*engine);
    // This baseline is taken after every track is moved off its default, so every setter below has
    // something it could wrongly overwrite.
    const auto before = mixerState (*engine);

    // Each setter is given a value unlike the one moveEveryTrackOffDefault stored. For example,
    // "setSolo off" would clear the solo on track 0 if the index check were skipped, since
    // clearing through any track clears it.
    const std::vector<std::pair<const char*, std::function<void (TapeEngine&, int)>>> trackSetters {
        { "setRecordMode", [] (TapeEngine& e, int k) { e.setRecordMode (k, RecordMode::off); } },
        { "setRecordModeNow", [] (TapeEngine& e, int k) { e.setRecordModeNow (k, RecordMode::overdub); } },
        { "setMonitorMode", [] (TapeEngine& e, int k) { e.setMonitorMode (k, MonitorMode::off); } },
        { "setInputSource", [] (TapeEngine& e, int k) { e.setInputSource (k, InputSource::master); } },
        { "setInputGain", [] (TapeEngine& e, int k) { e.setInputGain (k, 0.1f); } },
        { "setVolumeDb", [] (TapeEngine& e, int k) { e.setVolumeDb (k, 3.0f); } },
        { "setPan", [] (TapeEngine& e, int k) { e.setPan (k, -0.75f); } },
        { "setSendLevel", [] (TapeEngine& e, int k) { e.setSendLevel (k, 1, 0.9f); } },
        { "setMuted", [] (TapeEngine& e, int k) { e.setMuted (k, false); } },
        { "setSolo on", [] (TapeEngine& e, int k) { e.setSolo (k, true); } },
        { "setSolo off", [] (TapeEngine& e, int k) { e.setSolo (k, false); } },
    };

    for (const auto& [name, set] : trackSetters)
        for (const int bad : badTracks)
        {
            // ASSERT stops at the first leak. Once one setter changes the state, every later
            // comparison against the baseline would fail too.
            set (*engine, bad);
            ASSERT_EQ (mixerState (*engine), before) << name << " (" << bad << ")";
        }

    for (const int bad : badSends)
    {
        // Track 1 is a good index here, so only the send index is out of range.
        engine->setSendLevel (1, bad, 0.9f);
        ASSERT_EQ (mixerState (*engine), before) << "setSendLevel send " << bad;
    }

    // While playing, arming takes the pending path: a bad index must not reach it either.
    engine->playing.store (true);
    // Each bad index is tried with playing already set.
    for (const int bad : badTracks)
    {
        engine->setRecordMode (bad, RecordMode::overdub);
        ASSERT_EQ (mixerState (*engine), before) << "setRecordMode while playing (" << bad << ")";
    }
}

TEST_F (AccessorTest, SettersClampAtTheWriter)
{
    struct Case
    {
        const char* name;
        std::function<void (TapeEngine&, float)> set;
        std::function<float (const TapeEngine&)> get;
        float value, stored;
    };
    const auto inputGain = [] (TapeEngine& e, float v) { e.setInputGain (1, v); };
    const auto volume = [] (TapeEngine& e, float v) { e.setVolumeDb (1, v); };
    const auto pan = [] (TapeEngine& e, float v) { e.setPan (1, v); };
    const auto send = [] (TapeEngine& e, float v) { e.setSendLevel (1, 2, v); };
    const auto bpm = [] (TapeEngine& e, float v) { e.setBpm (v); };
    // This setter takes an int. The float cast is exact here because every case below passes a
    // whole number.
    const auto bars = [] (TapeEngine& e, float v) { e.setBeatsPerBar ((int) v); };
    const auto getGain = [] (const TapeEngine& e) { return e.getInputGain (1); };
    const auto getVolume = [] (const TapeEngine& e) { return e.getVolumeDb (1); };
    const auto getPan = [] (const TapeEngine& e) { return e.getPan (1); };
    const auto getSend = [] (const TapeEngine& e) { return e.getSendLevel (1, 2); };
    const auto getBpm = [] (const TapeEngine& e) { return e.getBpm(); };
    const auto getBars = [] (const TapeEngine& e) { return (float) e.getBeatsPerBar(); };

    // The clamp ranges these cases pin down are: gain 0 to 2, volume -24 to 12 dB, pan -1 to 1,
    // send 0 to 1, bpm 30 to 300, and beats per bar 1 to 16. In each group, a value inside the
    // range is stored unchanged (for example -23.5 stays -23.5).
    const Case cases[] {
        { "input gain -1", inputGain, getGain, -1.0f, 0.0f },
        { "input gain 5", inputGain, getGain, 5.0f, 2.0f },
        { "input gain 0.7", inputGain, getGain, 0.7f, 0.7f },
        { "volume -40", volume, getVolume, -40.0f, -24.0f },
        { "volume 20", volume, getVolume, 20.0f, 12.0f },
        { "volume -23.5", volume, getVolume, -23.5f, -23.5f },
        { "pan 3", pan, getPan, 3.0f, 1.0f },
        { "pan -3", pan, getPan, -3.0f, -1.0f },
        { "pan -0.25", pan, getPan, -0.25f, -0.25f },
        { "send 1.5", send, getSend, 1.5f, 1.0f },
        { "send -0.5", send, getSend, -0.5f, 0.0f },
        { "send 0.4", send, getSend, 0.4f, 0.4f },
        { "bpm 500", bpm, getBpm, 500.0f, 300.0f },
        { "bpm 10", bpm, getBpm, 10.0f, 30.0f },
        { "bpm -5", bpm, getBpm, -5.0f, 30.0f },
        { "bpm 97.5", bpm, getBpm, 97.5f, 97.5f },
        { "beats per bar 0", bars, getBars, 0.0f, 1.0f },
        { "beats per bar -3", bars, getBars, -3.0f, 1.0f },
        { "beats per bar 17", bars, getBars, 17.0f, 16.0f },
        { "beats per bar 7", bars, getBars, 7.0f, 7.0f },
    };

    // The cases run in order on one engine. An in-range case that follows two clamped ones
    // therefore also shows that the clamp did not stick.
    for (const auto& c : cases)
    {
        c.set (*engine, c.value);
        EXPECT_EQ (c.get (*engine), c.stored) << c.name;
    }

    // The clamps touched only the addressed track and send.
    EXPECT_EQ (engine->getInputGain (0), 1.0f);
    EXPECT_EQ (engine->getVolumeDb (2), 0.0f);
    EXPECT_EQ (engine->getPan (3), 0.0f);
    // Send 1 of track 1 stays at 0, although send 2 of that track was written above.
    EXPECT_EQ (engine->getSendLevel (1, 1), 0.0f);
}

TEST_F (AccessorTest, FloatSettersKeepTheStoredValueForNonNumbers)
{
    struct Setter
    {
        const char* name;
        std::function<void (TapeEngine&, float)> set;
        std::function<float (const TapeEngine&)> get;
        float valid;
    };
    // Every valid value lies inside its clamp range, so it is stored as given and can be compared
    // exactly.
    const Setter setters[] {
        { "setInputGain", [] (TapeEngine& e, float v) { e.setInputGain (2, v); }, [] (const TapeEngine& e) { return e.getInputGain (2); }, 0.3f },
        { "setVolumeDb", [] (TapeEngine& e, float v) { e.setVolumeDb (2, v); }, [] (const TapeEngine& e) { return e.getVolumeDb (2); }, -7.0f },
        { "setPan", [] (TapeEngine& e, float v) { e.setPan (2, v); }, [] (const TapeEngine& e) { return e.getPan (2); }, 0.2f },
        { "setSendLevel", [] (TapeEngine& e, float v) { e.setSendLevel (2, 0, v); }, [] (const TapeEngine& e) { return e.getSendLevel (2, 0); }, 0.6f },
        { "setBpm", [] (TapeEngine& e, float v) { e.setBpm (v); }, [] (const TapeEngine& e) { return e.getBpm(); }, 133.0f },
    };

    for (const auto& s : setters)
    {
        s.set (*engine, s.valid);
        // An infinity treated as a number would be clamped to a range limit rather than kept.
        // Reading back the valid value shows all three are rejected before any clamp.
        for (const float bad : { nan, inf, -inf })
        {
            s.set (*engine, bad);
            EXPECT_EQ (s.get (*engine), s.valid) << s.name << " (" << bad << ")";
        }
    }
}

TEST_F (AccessorTest, SoloFollowsTheLastSetterAndAnyClearClearsIt)
{
    engine->setSolo (0, true);
    EXPECT_EQ (engine->soloTrack.load(), 0);
    EXPECT_TRUE (engine->isSolo (0));

    // Soloing another track moves the solo; there is only one.
    engine->setSolo (3, true);
    EXPECT_EQ (engine->soloTrack.load(), 3);
    EXPECT_FALSE (engine->isSolo (0));
    EXPECT_TRUE (engine->isSolo (3));

    // Clearing through any track clears whichever track holds the solo.
    engine->setSolo (0, true);
    // Track 0 holds the solo here, yet clearing through track 2 must leave no track soloed.
    engine->setSolo (2, false);
    EXPECT_EQ (engine->soloTrack.load(), -1);
    for (int k = 0; k < numTracks; ++k)
        EXPECT_FALSE (engine->isSolo (k)) << k;
}

TEST_F (AccessorTest, NegativeInputSourceStoresStereoPairOne)
{
    // Pairs of code passed and code expected back. Any negative code, including INT32_MIN, must
    // read back as 0, while non-negative codes read back unchanged.
    const std::pair<int32_t, int32_t> cases[] {
        { -5, 0 },
        { INT32_MIN, 0 },
        { -1, 0 },
        { InputSource::trackOutput + 1, InputSource::trackOutput + 1 },
        { InputSource::monoChannel + 7, InputSource::monoChannel + 7 },
        { 0x7f000003, 0x7f000003 }, // an unknown kind is stored; readers treat it as mono
    };
    for (const auto& [code, stored] : cases)
    {
        // Setting master first means a setter that simply ignored negative codes would leave
        // master in place and fail the 0 check.
        engine->setInputSource (1, InputSource::master); // something else first
        engine->setInputSource (1, code);
        EXPECT_EQ (engine->getInputSource (1), stored) << code;
    }
}

TEST_F (AccessorTest, MonitorModesOtherThanInAndOffReadAsAuto)
{
    // Only 0 reads as in and 2 as off. Every other raw code, negative or huge, reads as automatic.
    const std::pair<int32_t, MonitorMode> cases[] {
        { 0, MonitorMode::in }, { 1, MonitorMode::automatic }, { 2, MonitorMode::off },
        { 3, MonitorMode::automatic }, { 7, MonitorMode::automatic }, { -1, MonitorMode::automatic },
        { INT32_MAX, MonitorMode::automatic },
    };
    for (const auto& [raw, read] : cases)
    {
        engine->setMonitorMode (3, static_cast<MonitorMode> (raw));
        // The setter keeps the raw code, so the mapping to automatic happens only in the getter.
        EXPECT_EQ (engine->tracks[3].monitorMode.load(), raw) << "stored unclamped";
        EXPECT_EQ (engine->getMonitorMode (3), read) << raw;
    }
}

TEST_F (AccessorTest, RecordModeNowClearsThePendingModeThenSetsTheMode)
{
    // A pending mode is set first, so the check below shows setRecordModeNow clears it.
    engine->tracks[1].pendingRecordMode.store (toInt (RecordMode::replace));
    engine->setRecordModeNow (1, RecordMode::overdub);
    EXPECT_EQ (engine->getRecordMode (1), RecordMode::overdub);
    EXPECT_EQ (engine->getPendingRecordMode (1), RecordMode::off);
}

TEST_F (AccessorTest, UnknownRecordModesAreIgnored)
{
    // Every track is set to overdub with erase pending, so writing off, or any other known mode,
    // on track 0 or 1 would change the snapshot.
    for (int k = 0; k < numTracks; ++k)
    {
        engine->setRecordModeNow (k, RecordMode::overdub);
        engine->tracks[(size_t) k].pendingRecordMode.store (toInt (RecordMode::erase));
    }
    const auto before = mixerState (*engine);

    // Both the stopped path and the playing path, which arms through the pending mode, must reject
    // the unknown codes.
    for (const bool playing : { false, true })
    {
        engine->playing.store (playing);
        // These codes are expected to be treated as unknown record modes.
        for (const int raw : { 7, 4, -1, INT32_MIN })
        {
            const auto mode = static_cast<RecordMode> (raw);
            engine->setRecordMode (0, mode);
            engine->setRecordModeNow (1, mode);
            ASSERT_EQ (mixerState (*engine), before) << "mode " << raw << (playing ? " while playing" : " stopped");
        }
    }
}

TEST (TempoDivisions, TableAndClampedIndex)
{
    struct Row
    {
        const char* label;
        double beats;
    };
    // Beats are counted in quarter notes, so 1/1 lasts 4 beats. The dotted eighth 1/8. lasts 0.75
    // beats, and the triplets 1/8T and 1/16T last one third and one sixth of a beat.
    const Row rows[] {
        { "1/1", 4.0 }, { "1/2", 2.0 }, { "1/4", 1.0 }, { "1/8", 0.5 },
        { "1/8.", 0.75 }, { "1/8T", 1.0 / 3.0 }, { "1/16", 0.25 }, { "1/16T", 1.0 / 6.0 },
    };

    ASSERT_EQ (TapeEngine::getTempoDivisionCount(), 8);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_STREQ (TapeEngine::getTempoDivision (i).label, rows[i].label) << i;
        EXPECT_EQ (TapeEngine::getTempoDivision (i).beats, rows[i].beats) << i;
        EXPECT_EQ (TapeEngine::getTempoDivisionLabel (i), juce::String (rows[i].label)) << i;
    }

    // Indices below 0 map to row 0 and indices above 7 map to row 7, including the int extremes.
    const std::pair<int, int> clamped[] { { -1, 0 }, { -3, 0 }, { INT_MIN, 0 }, { 8, 7 }, { 12, 7 }, { INT_MAX, 7 } };
    for (const auto& [index, row] : clamped)
    {
        // Comparing addresses shows that the clamped index returns the very same table row, not an
        // equal copy.
        EXPECT_EQ (&TapeEngine::getTempoDivision (index), &TapeEngine::getTempoDivision (row)) << index;
        EXPECT_EQ (TapeEngine::getTempoDivisionLabel (index), juce::String (rows[row].label)) << index;
    }
}

TEST_F (AccessorTest, IdleOnlyWhenNoTransportFlagIsSet)
{
    // Each transport flag is set on its own, so any one of the four alone must make the engine not
    // idle.
    std::atomic<bool>* flags[] { &engine->playing, &engine->countInRunning, &engine->rewinding, &engine->reversing };
    for (auto* flag : flags)
    {
        flag->store (true);
        EXPECT_FALSE (engine->isIdle());
        flag->store (false);
        EXPECT_TRUE (engine->isIdle());
    }

    engine->reversing.store (true);
    // stopReverse must clear reversing, which isReversing then reads as false.
    engine->stopReverse();
    EXPECT_FALSE (engine->isReversing());
}
} // namespace
