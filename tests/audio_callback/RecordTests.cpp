// Recording: the three record modes, what is heard while recording, the tape extent,
// the end of the tape, and arming on the bar line.
#include <gtest/gtest.h>

#include "audio_callback/EngineRig.h"

#include <limits>

namespace
{
// Each test starts from this fixture: a rig at 48 kHz with 512-sample blocks, count-in off, and
// both input channels held at 0.25. `rig->` reaches the engine, while `rig.` drives the rig itself
// (its inputs, the tape it prepares and the blocks it runs).
class Recording : public ::testing::Test
{
protected:
    Recording()
    {
        rig->setCountInEnabled (false);
        rig.setInput (0, 0.25f);
        rig.setInput (1, 0.25f);
    }

    EngineRig rig { 48000.0, 512 };
};

// The tape holds 0.5 and the input is 0.25, so the overdubbed samples and the output both read
// 0.75. If the input were heard a second time through monitoring, the output would read 1.0. The
// take ends at 3000, inside the existing 4000-sample tape, so sample 3000 keeps its 0.5 and the
// length stays 4000.
TEST_F (Recording, OverdubAddsTheInputToTheTapeAndIsHeardOnce)
{
    rig.putOnTape (1, 0, 4000, 0.5f, 0.5f);
    rig->setRecordModeNow (1, RecordMode::overdub);
    rig->startTransport();

    const auto out = rig.run (3000);
    for (int i = 0; i < 3000; ++i)
    {
        ASSERT_EQ (out[0][(size_t) i], 0.75f) << i;
        ASSERT_EQ (out[1][(size_t) i], 0.75f) << i;
        ASSERT_EQ (rig->readTapeSample (1, 0, i), 0.75f) << i;
        ASSERT_EQ (rig->readTapeSample (1, 1, i), 0.75f) << i;
    }
    EXPECT_EQ (rig->readTapeSample (1, 0, 3000), 0.5f);
    EXPECT_EQ (rig->getTapeLength (1), 4000);
}

// Replace drops the -0.5 already on the tape and writes the 0.25 input, which is also what is
// heard. Sample 3000 lies past the take and keeps its -0.5.
TEST_F (Recording, ReplaceWritesTheInputOverTheTape)
{
    rig.putOnTape (3, 0, 4000, 0.5f, -0.5f);
    rig->setRecordModeNow (3, RecordMode::replace);
    rig->startTransport();

    const auto out = rig.run (3000);
    for (int i = 0; i < 3000; ++i)
    {
        ASSERT_EQ (out[0][(size_t) i], 0.25f) << i;
        ASSERT_EQ (rig->readTapeSample (3, 1, i), 0.25f) << i;
    }
    EXPECT_EQ (rig->readTapeSample (3, 1, 3000), -0.5f);
}

// The tape is 2000 samples long and the run is 3000. The zeros cover the whole tape, but the
// length stays 2000. The slot's input meter reads the raised 0.3 input, which shows the chain
// still processed it, while both the output and the tape meter stay at zero.
TEST_F (Recording, EraseWithMonitorInWritesZerosAndIsSilentWhileTheChainRuns)
{
    rig.putOnTape (0, 0, 2000, 0.5f, 0.5f);
    rig.putBypassedSlot (0);
    rig->setMonitorMode (0, MonitorMode::in);
    rig->setRecordModeNow (0, RecordMode::erase);
    rig.setInput (0, 0.3f);
    rig->startTransport();

    const auto out = rig.run (3000);
    for (int i = 0; i < 3000; ++i)
    {
        ASSERT_EQ (out[0][(size_t) i], 0.0f) << i;
        ASSERT_EQ (out[1][(size_t) i], 0.0f) << i;
    }
    for (int p = 0; p < 2000; ++p)
        ASSERT_EQ (rig->readTapeSample (0, 0, p), 0.0f) << p;
    EXPECT_EQ (rig->getTapeLength (0), 2000) << "erasing does not extend the tape";
    EXPECT_EQ (rig.slotInputMeter (0), 0.3f) << "the PRE-TAPE chain still ran";
    EXPECT_EQ (rig->getTapeMeter (0), 0.0f);
}

// The input gain scales the input before it is written: 0.25 × 1.5 = 0.375.
TEST_F (Recording, InputGainActsBeforeTheTape)
{
    rig->setRecordModeNow (0, RecordMode::replace);
    rig->setInputGain (0, 1.5f);
    rig->startTransport();
    rig.run (100);
    EXPECT_EQ (rig->readTapeSample (0, 0, 50), 0.375f);
}

// Each case builds its own rig, so the mute of the first case cannot leak into the solo case. One
// 512-sample block is enough to check that the tape, the meters and the slot still see 0.25, while
// the output and the master bus get nothing from track 0.
TEST_F (Recording, MutedOrSoloExcludedTracksStillRecordAndMeter)
{
    enum class Silenced { muted, otherSolo };
    for (const auto how : { Silenced::muted, Silenced::otherSolo })
    {
        EngineRig r (48000.0, 512);
        r->setCountInEnabled (false);
        r.setInput (0, 0.25f);
        r.setInput (1, 0.25f);
        r.putBypassedSlot (0);
        r->setRecordModeNow (0, RecordMode::overdub);
        if (how == Silenced::muted)
            r->setMuted (0, true);
        else
            r->setSolo (2, true);
        r->startTransport();

        const auto out = r.run (512);
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (out[0][(size_t) i], 0.0f) << i;
        EXPECT_EQ (r->readTapeSample (0, 0, 100), 0.25f);
        EXPECT_EQ (r->getTapeLength (0), 512);
        EXPECT_EQ (r->getTapeMeter (0), 0.25f);
        EXPECT_EQ (r->getOutputMeter (0), 0.25f);
        EXPECT_EQ (r.slotInputMeter (0), 0.25f);
        EXPECT_EQ (r->masterBus[0], 0.0f) << "its share of the sums is removed";
    }
}

// The transport is never started, so these outputs come only from monitoring the input. Soloing
// track 2 leaves its 0.1 alone on the left output. Clearing the solo sums every track's monitored
// input, 0.4 here.
TEST_F (Recording, TheSoloedTrackAloneIsHeard)
{
    for (int k = 0; k < numTracks; ++k)
        rig->setMonitorMode (k, MonitorMode::in);
    rig->setSolo (2, true);
    rig.setInput (0, 0.1f);
    const auto out = rig.run (64);
    EXPECT_FLOAT_EQ (out[0][10], 0.1f);
    rig->setSolo (2, false);
    EXPECT_FLOAT_EQ (rig.run (64)[0][10], 0.4f);
}

// The extent grows to what was written: a loop jump inside the block sends the
// playhead back, and a replace track is disarmed there, yet the tape recorded before
// the jump stays on the tape.
TEST_F (Recording, TheTapeKeepsWhatWasRecordedBeforeALoopJump)
{
    // Markers at 0 and 24000 define the loop, and 30000 samples take the playhead once around and
    // 6000 past the start. In overdub mode the second pass adds 0.25 over the first up to sample
    // 5999, giving 0.5, and sample 6000 holds only the first pass. In replace mode the track is
    // off after the jump, yet the length still reaches 24000.
    for (const auto mode : { RecordMode::overdub, RecordMode::replace })
    {
        EngineRig r (48000.0, 512);
        r->setCountInEnabled (false);
        r.setInput (0, 0.25f);
        r.setInput (1, 0.25f);
        r->toggleMarkerAtPlayhead();
        r.moveTo (24000.0); // beat 1: the loop is 0 .. 24000
        r->toggleMarkerAtPlayhead();
        r.moveTo (0.0);
        r->setRecordModeNow (0, mode);
        r->startTransport();

        r.run (30000);
        EXPECT_EQ (r->getTapeLength (0), 24000) << toInt (mode);
        EXPECT_EQ (r->readTapeSample (0, 0, 23999), 0.25f);
        EXPECT_EQ (r->getPlayhead(), 6000.0);
        if (mode == RecordMode::overdub)
        {
            EXPECT_EQ (r->readTapeSample (0, 0, 5999), 0.5f) << "the second pass adds to the first";
            EXPECT_EQ (r->readTapeSample (0, 0, 6000), 0.25f);
        }
        else
        {
            EXPECT_EQ (r->getRecordMode (0), RecordMode::off);
        }
    }
}

// Turning off growTape keeps the rig from building chunks, so the take starts where no chunk
// exists. Each published pointer is cleared before its owning chunk is freed, so the engine never
// holds a pointer to freed memory. The dropped writes leave the tape length at 0, but the playhead
// still advances by the 256 samples run.
TEST_F (Recording, AWriteIntoMissingTapeIsDroppedAndNotHeard)
{
    rig.growTape = false;
    rig->setRecordModeNow (0, RecordMode::overdub);
    rig.moveTo (9.0 * 16384.0);
    rig->startTransport();
    // Chunk 9 has not been built: the message thread did not get to it, or had no memory.
    auto& track = rig->tracks[0];
    for (size_t chunk = 0; chunk < track.publishedChunks.size(); ++chunk)
    {
        track.publishedChunks[chunk].store (nullptr);
        track.ownedChunks[chunk].reset();
    }

    const auto out = rig.run (256);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (out[0][(size_t) i], 0.0f) << i;
    EXPECT_EQ (rig->getTapeLength (0), 0);
    EXPECT_EQ (rig->getPlayhead(), 9.0 * 16384.0 + 256.0);
    EXPECT_EQ (rig->wantedChunkCount.load(), 9 + 8);
}

// Only the last chunk of a track: the whole tape would be a gigabyte.
void publishLastChunk (TapeEngine& engine, int track)
{
    auto& t = engine.tracks[(size_t) track];
    t.ownedChunks[TapeTrack::maxChunks - 1] = std::make_unique<TapeChunk>();
    t.publishedChunks[TapeTrack::maxChunks - 1].store (t.ownedChunks[TapeTrack::maxChunks - 1].get());
}

// One row per run of the parameterised test below. The name is used both as the test's name and by
// PrintTo.
struct TapeEndCase
{
    const char* name;
    RecordMode mode;
    int before; // samples from the start of the take to the end of the tape
};

// Without this overload, gtest would print the struct's raw bytes in failure messages. With it, a
// failure shows the case name.
void PrintTo (const TapeEndCase& c, std::ostream* os) { *os << c.name; }

// Reuses the Recording fixture's rig and inputs and adds the TapeEndCase parameter.
class RecordingToTheTapeEnd : public Recording, public ::testing::WithParamInterface<TapeEndCase>
{
};

// The transport stops where the tape ends, with every sample up to it kept, the playhead
// on it, and nothing left armed (a waiting arming on another track neither).
TEST_P (RecordingToTheTapeEnd, StopsThereKeepingAllItRecorded)
{
    // maxLength is 2^25 samples, and the static_assert makes any change to it break this test
    // visibly. The last 600 samples hold 0.5, which covers every `before` in the cases.
    constexpr int64_t end = TapeTrack::maxLength;
    static_assert (end == 33554432);
    const auto [name, mode, before] = GetParam();
    rig.growTape = false;
    publishLastChunk (*rig, 0);
    constexpr float onTape = 0.5f, input = 0.25f;
    rig.putOnTape (0, end - 600, 600, onTape, onTape);

    rig->setRecordModeNow (0, mode);
    rig.moveTo ((double) (end - before));
    rig->startTransport();
    // Track 1 is armed after the start, to wait for a bar line. The test expects the tape end to
    // clear this waiting arming as well.
    rig->setRecordMode (1, RecordMode::replace); // pending: no bar line comes before the end

    const auto out = rig.run (1024);
    EXPECT_FALSE (rig->isPlaying());
    EXPECT_TRUE (rig->isIdle());
    EXPECT_EQ (rig->getPlayhead(), (double) end);
    EXPECT_EQ (rig->getShownPosition(), (double) end);
    for (int track : { 0, 1 })
    {
        EXPECT_EQ (rig->getRecordMode (track), RecordMode::off) << "track " << track;
        EXPECT_EQ (rig->getPendingRecordMode (track), RecordMode::off) << "track " << track;
    }

    // The expected sample per mode: overdub gives 0.5 + 0.25 = 0.75, replace gives 0.25, and erase
    // gives 0.
    const auto recorded = mode == RecordMode::erase ? 0.0f : (mode == RecordMode::overdub ? onTape : 0.0f) + input;
    EXPECT_EQ (rig->getTapeLength (0), end);
    for (int64_t p = end - before; p < end; ++p)
        ASSERT_EQ (rig->readTapeSample (0, 0, (int32_t) p), recorded) << "at " << p;
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ (out[0][(size_t) i], i < before ? recorded : 0.0f) << "heard at " << i;

    // A further block after the stop must not restart the transport or move the playhead off the
    // end.
    rig.run (512);
    EXPECT_FALSE (rig->isPlaying());
    EXPECT_EQ (rig->getPlayhead(), (double) end);
}

// Ends at 10 and 300 fall inside the first block, 512 ends with a whole block, and 0 starts on the
// end itself so nothing is recorded.
INSTANTIATE_TEST_SUITE_P (
    Recording, RecordingToTheTapeEnd,
    ::testing::Values (TapeEndCase { "OverdubEndingInsideABlock", RecordMode::overdub, 10 },
                       TapeEndCase { "ReplaceEndingWithABlock", RecordMode::replace, 512 },
                       TapeEndCase { "EraseEndingInsideABlock", RecordMode::erase, 300 },
                       TapeEndCase { "OverdubStartedAtTheEnd", RecordMode::overdub, 0 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// Without a take, the transport runs past the end. The 10 samples left on the tape are heard, then
// silence follows, and the playhead ends at end + 54 after 64 samples. The length stays at end,
// and wantedChunkCount asks for every chunk.
TEST_F (Recording, PlayingPastTheEndOfTheTapeWithoutRecordingRunsOnInSilence)
{
    constexpr int64_t end = TapeTrack::maxLength;
    rig.growTape = false;
    publishLastChunk (*rig, 0);
    rig.putOnTape (0, end - 10, 10, 0.5f, 0.5f);

    rig.moveTo ((double) end - 10.0);
    rig->startTransport();
    const auto out = rig.run (64);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (out[0][(size_t) i], i < 10 ? 0.5f : 0.0f) << i;
    EXPECT_EQ (rig->getPlayhead(), (double) end + 54.0);
    EXPECT_EQ (rig->wantedChunkCount.load(), TapeTrack::maxChunks);

    rig.run (512);
    EXPECT_TRUE (rig->isPlaying());
    EXPECT_EQ (rig->getPlayhead(), (double) end + 566.0);
    EXPECT_EQ (rig->getTapeLength (0), end);

    // A take armed out there stops the transport where it stands.
    rig->setRecordModeNow (0, RecordMode::overdub);
    rig.run (64);
    EXPECT_FALSE (rig->isPlaying());
    EXPECT_EQ (rig->getPlayhead(), (double) end + 566.0);
    EXPECT_EQ (rig->getRecordMode (0), RecordMode::off);
}

// Each far target, including infinity, is clamped to the end both in the stored request and in the
// shown position. moveTo (0) resets the rig before the next value.
TEST_F (Recording, ALocateBeyondTheEndStopsAtTheEnd)
{
    constexpr auto end = (double) TapeTrack::maxLength;
    rig.growTape = false;
    for (const double far : { end + 5.0, 1.0e12, 1.0e300, std::numeric_limits<double>::infinity() })
    {
        rig->locate (far);
        EXPECT_EQ (rig->locateRequest.load(), end) << far;
        EXPECT_EQ (rig->getShownPosition(), end) << far;
        rig.run (1);
        EXPECT_EQ (rig->getPlayhead(), end) << far;
        rig.moveTo (0.0);
    }

    // A request stored past the setter is clamped when the audio thread takes it.
    rig->locateRequest.store (1.0e15);
    rig.run (1);
    EXPECT_EQ (rig->getPlayhead(), end);
    EXPECT_EQ (rig->getShownPosition(), end);
}

// 120 beats per minute, 4 beats per bar at 48 kHz: a bar is 96000 samples.
TEST_F (Recording, APendingArmingTakesEffectOnTheNextBarLine)
{
    // At 120 bpm and 48 kHz a beat is 24000 samples, so a bar is beatsPerBar × 24000. Arming at
    // 100000 waits for 192000 because 96000 has already passed. A 1-beat bar armed at 30000 waits
    // for 48000.
    struct Case
    {
        int beatsPerBar;
        int armAt;    // samples played before the user arms
        int barLine;  // where recording must begin
    };
    const Case cases[] { { 4, 30000, 96000 }, { 4, 100000, 192000 }, { 3, 10000, 72000 }, { 1, 30000, 48000 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.barLine);
        EngineRig r (48000.0, 500);
        r->setCountInEnabled (false);
        r->setBeatsPerBar (c.beatsPerBar);
        r.setInput (0, 0.25f);
        r.setInput (1, 0.25f);
        r->startTransport();
        r.run (c.armAt, 500);

        r->setRecordMode (0, RecordMode::overdub);
        EXPECT_EQ (r->getRecordMode (0), RecordMode::off);
        EXPECT_EQ (r->getPendingRecordMode (0), RecordMode::overdub);

        // This stops 250 samples short of the bar line, for example at 95750 in the first case, so
        // the arming is still waiting.
        r.run (c.barLine - c.armAt - 250, 500);
        EXPECT_EQ (r->getRecordMode (0), RecordMode::off) << "not yet on the bar line";

        // This crosses the bar line and ends 750 samples past it (96750 in the first case). The
        // length therefore reads barLine + 750, with silence just before the bar line and input
        // from it on.
        r.run (1000, 500);
        EXPECT_EQ (r->getRecordMode (0), RecordMode::overdub);
        EXPECT_EQ (r->getPendingRecordMode (0), RecordMode::off);
        EXPECT_EQ (r->readTapeSample (0, 0, c.barLine - 1), 0.0f);
        EXPECT_EQ (r->readTapeSample (0, 0, c.barLine), 0.25f);
        EXPECT_EQ (r->getTapeLength (0), c.barLine + 750);
    }
}

// The left input is 1.5 and the right is -0.5. The tape meter shows the 1.5 peak before the track
// volume, and the output meter shows it after the volume.
TEST_F (Recording, ClipFlagAndMetersFollowEachBlock)
{
    rig->setMonitorMode (0, MonitorMode::in);
    rig->setVolumeDb (0, -6.0f);
    rig.setInput (0, 1.5f);
    rig.setInput (1, -0.5f);
    rig.run (64);
    EXPECT_TRUE (rig->isClipped (0));
    EXPECT_EQ (rig->getTapeMeter (0), 1.5f);
    // The decibels are converted as 10^(dB / 20): -6 dB gives about 0.501, so the output meter
    // reads about 0.752.
    const auto gain = std::pow (10.0f, -6.0f * 0.05f);
    EXPECT_FLOAT_EQ (rig->getOutputMeter (0), 1.5f * gain);

    // Silence: the meters fall by 0.82 per block, whatever the block's length.
    rig.setInput (0, 0.0f);
    rig.setInput (1, 0.0f);
    // A single silent 64-sample block clears the clip flag and lowers the meter from 1.5 to 1.23.
    // The 500-sample block that follows takes it to 1.5 × 0.6724, about 1.009, the same factor per
    // block regardless of length.
    rig.run (64, 64);
    EXPECT_FALSE (rig->isClipped (0));
    EXPECT_FLOAT_EQ (rig->getTapeMeter (0), 1.5f * 0.82f);
    rig.run (500, 500);
    EXPECT_FLOAT_EQ (rig->getTapeMeter (0), 1.5f * 0.82f * 0.82f);
    EXPECT_FLOAT_EQ (rig->getOutputMeter (0), 1.5f * gain * 0.82f * 0.82f);

    // Exactly 1.0 is not a clip.
    rig.setInput (0, 1.0f);
    rig.run (64);
    EXPECT_FALSE (rig->isClipped (0));
}
} // namespace
