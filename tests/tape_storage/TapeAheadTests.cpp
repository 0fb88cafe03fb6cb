// Tape is kept ahead of the playhead only for the tracks that record or are armed to: the
// housekeeping timer's chores and arming, and a recording that outruns the tape
// built at the device start with no view alive.
#include <gtest/gtest.h>

#include "audio_callback/EngineRig.h"
#include "engine/TapeHousekeeping.h"

#include <memory>

namespace
{
constexpr int chunkLength = TapeChunk::length;

int publishedCount (const TapeTrack& t)
{
    int count = 0;
    for (const auto& p : t.publishedChunks)
        count += p.load() != nullptr ? 1 : 0;
    return count;
}

struct TapeAhead : ::testing::Test
{
    TapeAhead() { juce::MessageManager::getInstance(); }

    EngineRig rig;
    TapeHousekeeping housekeeping { *rig };

    const TapeTrack& track (int k) { return rig->tracks[(size_t) k]; }
    // What the audio thread asks for while it plays at a position.
    void askAsWhilePlayingAt (int64_t position) { rig->wantedChunkCount.store (TapeTrack::chunksToReach (position)); }
};
} // namespace

TEST_F (TapeAhead, WindingAnEmptyTapeBuildsNothingForTracksThatDoNotRecord)
{
    rig.growTape = false; // only the housekeeping builds tape here
    for (const int seconds : { 60, 300, 680 })
    {
        const auto position = seconds * 48000.0;
        rig.moveTo (position);
        askAsWhilePlayingAt ((int64_t) position);
        housekeeping.runChores();
    }
    for (int k = 0; k < numTracks; ++k)
        EXPECT_EQ (publishedCount (track (k)), TapeTrack::chunksAhead) << "track " << k << ": only the device start's chunks";
}

TEST_F (TapeAhead, ArmingBuildsTapeAtThePlayheadForThatTrackOnly)
{
    rig.growTape = false;
    const int64_t position = 300 * 48000; // five minutes in
    const auto chunk = (int) (position / chunkLength);
    rig.moveTo ((double) position);

    rig->setRecordMode (2, RecordMode::overdub); // stopped: armed at once, tape at once
    for (int i = chunk; i <= chunk + TapeTrack::chunksAhead; ++i)
        EXPECT_NE (track (2).publishedChunks[(size_t) i].load(), nullptr) << "chunk " << i;
    EXPECT_EQ (publishedCount (track (2)), TapeTrack::chunksAhead + TapeTrack::chunksAhead + 1)
        << "nothing between the start and the playhead";
    for (const int k : { 0, 1, 3 })
        EXPECT_EQ (publishedCount (track (k)), TapeTrack::chunksAhead) << "track " << k;

    // Moving on while armed takes the tape along at the next tick; the chunks left behind stay.
    rig.moveTo ((double) (position + 20 * chunkLength));
    housekeeping.runChores();
    EXPECT_NE (track (2).publishedChunks[(size_t) chunk + 20].load(), nullptr);
    EXPECT_NE (track (2).publishedChunks[(size_t) chunk].load(), nullptr);
}

// The housekeeping rests while the tape stands: a take started right after a locate finds
// its tape all the same.
TEST_F (TapeAhead, ALocateWhileArmedBuildsTheTapeThereAtOnce)
{
    rig.growTape = false;
    rig->setRecordMode (1, RecordMode::overdub);
    const int64_t target = 420 * 48000; // seven minutes in
    const auto chunk = (size_t) (target / chunkLength);
    rig->locate ((double) target);

    for (auto i = chunk; i <= chunk + TapeTrack::chunksAhead; ++i)
        EXPECT_NE (track (1).publishedChunks[i].load(), nullptr) << "chunk " << i;
    for (const int k : { 0, 2, 3 })
        EXPECT_EQ (publishedCount (track (k)), TapeTrack::chunksAhead) << "track " << k;
}

TEST_F (TapeAhead, APendingArmingBuildsTapeAndErasingBuildsNone)
{
    rig.growTape = false;
    const int64_t position = 100 * chunkLength;
    rig.moveTo ((double) position);
    rig->setRecordMode (3, RecordMode::erase); // rubbing out tape that is not there
    rig->setCountInEnabled (false);
    rig->startTransport();
    rig.run (512);
    rig->setRecordMode (1, RecordMode::replace); // waits for the bar line
    ASSERT_EQ (rig->getPendingRecordMode (1), RecordMode::replace);

    housekeeping.runChores();
    EXPECT_NE (track (1).publishedChunks[100].load(), nullptr);
    EXPECT_NE (track (1).publishedChunks[100 + TapeTrack::chunksAhead].load(), nullptr);
    EXPECT_EQ (publishedCount (track (3)), TapeTrack::chunksAhead);
    EXPECT_EQ (publishedCount (track (0)), TapeTrack::chunksAhead);
}

// The take runs well past the eight chunks of the device start, with nothing but the
// housekeeping's chores between blocks (as its timer runs them): every sample is kept.
TEST_F (TapeAhead, ARecordingOutrunsTheFirstTapeWithOnlyTheHousekeeping)
{
    rig.growTape = false;
    rig.setInput (0, 0.25f);
    rig.setInput (1, -0.5f);
    rig->setCountInEnabled (false);
    rig->setRecordMode (0, RecordMode::replace);
    rig->startTransport();

    constexpr int blocksPerTick = 3; // 32 ms of 512-sample blocks at 48 kHz
    const int32_t wanted = 12 * chunkLength;
    while (rig->getTapeLength (0) < wanted)
    {
        rig.run (blocksPerTick * 512);
        housekeeping.runChores();
    }
    rig->stopTransport();

    const auto recorded = rig->getTapeLength (0);
    for (int32_t p = 0; p < recorded; ++p)
    {
        ASSERT_EQ (rig->readTapeSample (0, 0, p), 0.25f) << p;
        ASSERT_EQ (rig->readTapeSample (0, 1, p), -0.5f) << p;
    }
    for (const int k : { 1, 2, 3 })
        EXPECT_EQ (publishedCount (track (k)), TapeTrack::chunksAhead) << "track " << k << " records nothing";
}

TEST_F (TapeAhead, TapeThatWasNeverBuiltReadsAsSilence)
{
    auto& t = rig->tracks[1];
    t.tapeLength.store (40 * chunkLength); // an extent past chunks that were never built
    ASSERT_EQ (t.publishedChunks[30].load(), nullptr);
    EXPECT_EQ (rig->readTapeSample (1, 0, 30 * chunkLength + 5), 0.0f);
    EXPECT_EQ (rig->readTapeInterpolated (1, 1, 30.5 * chunkLength), 0.0f);
    EXPECT_FALSE (t.writeSample (0, 30 * chunkLength, 1.0f)) << "a write there is dropped, not stored";
}
