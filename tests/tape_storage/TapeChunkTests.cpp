// Chunk allocation and publication, the reading and writing rules, and the two tape
// readers of the mix export.
#include <gtest/gtest.h>

#include "engine/TapeEngine.h"
#include "device/TestAudioDevice.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

namespace
{
constexpr int chunkLength = TapeChunk::length;

class StartedEngine : public ::testing::Test
{
protected:
    // The device and engine members are initialised before this body runs. Starting the engine
    // here gives every track its first published chunks.
    StartedEngine() { engine->audioDeviceAboutToStart (&device); }

    TapeTrack& track (int k) { return engine->tracks[(size_t) k]; }

    // Puts a value on tape and makes it readable.
    void put (int k, int channel, int64_t position, float value)
    {
        // Reads stop at tapeLength, so the extent is raised to position + 1 when that is larger.
        // For example, a write at 11 on an extent of 10 makes it 12. The extent is never lowered.
        ASSERT_TRUE (track (k).writeSample (channel, position, value)) << position;
        auto& length = track (k).tapeLength;
        length.store (std::max (length.load(), (int32_t) (position + 1)));
    }

    TestAudioDevice device { 48000.0, 256, 2, 2 };
    std::unique_ptr<TapeEngine> engine = std::make_unique<TapeEngine>();
};

int publishedCount (const TapeTrack& t)
{
    int count = 0;
    for (const auto& p : t.publishedChunks)
        count += p.load() != nullptr ? 1 : 0;
    return count;
}

// --- allocation ------------------------------------------------------------------------

TEST_F (StartedEngine, DeviceStartPublishesEightClearedChunksPerTrackAndNoTape)
{
    // After device start, each track has 8 published chunks. Each one is the same object as the
    // owned chunk in its slot, each is cleared and holds zeros, and tapeLength is 0, so every tape
    // read gives 0.
    for (int k = 0; k < numTracks; ++k)
    {
        SCOPED_TRACE ("track " + std::to_string (k));
        const auto& t = track (k);
        EXPECT_EQ (publishedCount (t), 8);
        for (int i = 0; i < 8; ++i)
        {
            const auto* chunk = t.publishedChunks[(size_t) i].load();
            ASSERT_NE (chunk, nullptr);
            EXPECT_EQ (chunk, t.ownedChunks[(size_t) i].get()) << "published chunk is the owned one";
            EXPECT_TRUE (chunk->hasBeenCleared());
            for (const int index : { 0, 1, chunkLength / 2, chunkLength - 1 })
                for (int c = 0; c < 2; ++c)
                    ASSERT_EQ (chunk->read (c, index), 0.0f);
        }
        EXPECT_EQ (t.tapeLength.load(), 0);
        for (const int p : { 0, 1, chunkLength, 8 * chunkLength - 1 })
            EXPECT_EQ (engine->readTapeSample (k, 0, p), 0.0f);
    }
}

TEST (TapeAllocation, WantedCountBelowEightStillBuildsEightChunks)
{
    // On an engine that was never started, ensureTapeChunks builds 8 chunks per track even when
    // the wanted count is below 8, zero or negative.
    for (const int wanted : { 3, 0, -100 })
    {
        const auto engine = std::make_unique<TapeEngine>(); // no chunks yet
        engine->wantedChunkCount.store (wanted);
        engine->ensureTapeChunks();
        for (const auto& t : engine->tracks)
        {
            EXPECT_EQ (publishedCount (t), 8) << "wanted " << wanted;
            EXPECT_NE (t.publishedChunks[7].load(), nullptr) << "wanted " << wanted;
        }
    }
}

TEST_F (StartedEngine, ChunksGrowWithTheWantedCountAndAreNeverReplaced)
{
    const auto* first = track (2).publishedChunks[0].load();
    track (2).writeSample (0, 5, 0.5f);

    // Raising the wanted count to 11 adds chunks 8 to 10 to every track. Chunk 0 keeps its pointer
    // and the sample written at 5.
    engine->wantedChunkCount.store (11);
    engine->ensureTapeChunks();
    for (int k = 0; k < numTracks; ++k)
        EXPECT_EQ (publishedCount (track (k)), 11);
    EXPECT_EQ (track (2).publishedChunks[0].load(), first);
    EXPECT_EQ (first->read (0, 5), 0.5f);

    // A lower wanted count frees nothing.
    engine->wantedChunkCount.store (9);
    engine->ensureTapeChunks();
    for (int k = 0; k < numTracks; ++k)
        EXPECT_EQ (publishedCount (track (k)), 11);
}

TEST_F (StartedEngine, WantedCountAboveTheTableStopsAtTheLastChunk)
{
    // Stand-in chunks fill all but the last eight entries, so the call has only the end
    // of the table left to build instead of a whole gigabyte.
    TapeChunk standIn;
    constexpr int firstMissing = TapeTrack::maxChunks - 8;
    // Every track's slots from 8 to maxChunks - 9 point at the single local chunk, so only the
    // last eight slots are null.
    for (auto& t : engine->tracks)
        for (int i = 8; i < firstMissing; ++i)
            t.publishedChunks[(size_t) i].store (&standIn);

    // The wanted count of 5000 is above maxChunks. Building must stop at the table's last slot,
    // and the checks on the fields after it show that nothing was written past the end.
    engine->wantedChunkCount.store (5000);
    engine->ensureTapeChunks();

    for (int k = 0; k < numTracks; ++k)
    {
        const auto& t = track (k);
        for (int i = firstMissing; i < TapeTrack::maxChunks; ++i)
        {
            ASSERT_NE (t.publishedChunks[(size_t) i].load(), nullptr) << "track " << k << " chunk " << i;
            EXPECT_EQ (t.publishedChunks[(size_t) i].load(), t.ownedChunks[(size_t) i].get());
        }
        // The fields after the table are untouched.
        EXPECT_EQ (t.recordMode.load(), 0);
        EXPECT_EQ (t.tapeLength.load(), 0);
    }

    // The slots are reset to null before standIn goes out of scope, so no track keeps a pointer to
    // it.
    for (auto& t : engine->tracks)
        for (int i = 8; i < firstMissing; ++i)
            t.publishedChunks[(size_t) i].store (nullptr);
}

// --- reading and writing rules -----------------------------------------------------------

TEST_F (StartedEngine, PositionsMapToChunkAndIndex)
{
    const struct
    {
        int64_t position;
        int chunk, index;
    } cases[] {
        { 0, 0, 0 },
        { chunkLength - 1, 0, chunkLength - 1 },
        { chunkLength, 1, 0 },
        { chunkLength + 1, 1, 1 },
        { 3 * chunkLength + 77, 3, 77 },
        { 8 * chunkLength - 1, 7, chunkLength - 1 },
    };

    // Chunk is position / chunkLength and index is position % chunkLength. For example, 3 *
    // chunkLength + 77 gives chunk 3, index 77. Each value differs by chunk, so a wrong chunk
    // shows up.
    for (const auto& c : cases)
    {
        const auto value = 0.001f * (float) (c.chunk + 1) + 0.25f;
        put (1, 0, c.position, value);
        put (1, 1, c.position, -value);
        const auto* chunk = track (1).publishedChunks[(size_t) c.chunk].load();
        EXPECT_EQ (chunk->read (0, c.index), value) << c.position;
        EXPECT_EQ (chunk->read (1, c.index), -value) << c.position;
        EXPECT_EQ (track (1).readSample (0, c.position), value) << c.position;
        EXPECT_EQ (engine->readTapeSample (1, 1, (int32_t) c.position), -value) << c.position;
    }

    // Neighbours across the boundary stay apart.
    put (0, 0, chunkLength - 1, 0.5f);
    put (0, 0, chunkLength, 0.75f);
    EXPECT_EQ (engine->readTapeSample (0, 0, chunkLength - 1), 0.5f);
    EXPECT_EQ (engine->readTapeSample (0, 0, chunkLength), 0.75f);
    // The extent here is chunkLength + 1, so this position is at the extent and reads silence.
    EXPECT_EQ (engine->readTapeSample (0, 0, chunkLength + 1), 0.0f);
}

TEST_F (StartedEngine, ReadsStopAtTheTapeExtent)
{
    // The write lands in the chunk without moving the extent.
    ASSERT_TRUE (track (0).writeSample (0, 100, 0.5f));

    track (0).tapeLength.store (100);
    // An extent of 100 makes only positions 0 to 99 readable, even though the chunk holds a value
    // at 100.
    EXPECT_EQ (engine->readTapeSample (0, 0, 100), 0.0f) << "reading at the extent";
    EXPECT_EQ (track (0).publishedChunks[0].load()->read (0, 100), 0.5f) << "the chunk still holds it";

    track (0).tapeLength.store (101);
    EXPECT_EQ (engine->readTapeSample (0, 0, 100), 0.5f);
}

TEST_F (StartedEngine, PositionsOutsideTheTapeReadSilenceAndDropWrites)
{
    auto& t = track (3);
    put (3, 0, 5, 0.5f);
    put (3, 0, 0, 0.25f);
    // With the extent at its maximum, only the chunk table and the position range can make a read
    // fail.
    t.tapeLength.store (TapeTrack::maxLength); // every published position readable

    // Every case is negative, in a chunk that was never published, or at or past maxLength. The
    // two cases built from 1 << 32 check that positions are not cut to 32 bits before lookup.
    const int64_t cases[] {
        -1,
        -chunkLength,
        std::numeric_limits<int64_t>::min(),
        8 * chunkLength,                  // first unpublished chunk
        (int64_t) TapeTrack::maxLength,   // beyond chunk 2047
        (int64_t) TapeTrack::maxLength + 5,
        (int64_t { 1 } << 32) + 5,        // would alias position 5 if cut to 32 bits
        (int64_t { 1 } << 32),            // would alias position 0
        std::numeric_limits<int64_t>::max(),
    };

    for (const auto position : cases)
    {
        EXPECT_FALSE (t.writeSample (0, position, 1.0f)) << position;
        EXPECT_EQ (t.readSample (0, position), 0.0f) << position;
    }

    // The rejected writes at aliasing positions must not have overwritten positions 5 and 0.
    EXPECT_EQ (t.readSample (0, 5), 0.5f);
    EXPECT_EQ (t.readSample (0, 0), 0.25f);
    EXPECT_EQ (engine->readTapeSample (3, 0, -1), 0.0f);
    EXPECT_EQ (t.tapeLength.load(), TapeTrack::maxLength) << "a dropped write does not move the extent";
}

TEST_F (StartedEngine, WritesIgnoreTheExtentAndMarkTheChunkWritten)
{
    auto& t = track (2);
    auto* chunk = t.publishedChunks[2].load();
    ASSERT_TRUE (chunk->hasBeenCleared());

    // A write succeeds even with the extent at 0, and it clears the chunk's hasBeenCleared flag.
    EXPECT_TRUE (t.writeSample (1, 2 * chunkLength + 9, 0.125f));
    EXPECT_EQ (t.tapeLength.load(), 0);
    EXPECT_FALSE (chunk->hasBeenCleared());
    EXPECT_EQ (chunk->read (1, 9), 0.125f);
    EXPECT_EQ (chunk->read (0, 9), 0.0f) << "the other channel is untouched";
    EXPECT_TRUE (t.publishedChunks[1].load()->hasBeenCleared()) << "only the written chunk changes";

    // Writing zero still counts as a write.
    auto* next = t.publishedChunks[3].load();
    EXPECT_TRUE (t.writeSample (0, 3 * chunkLength, 0.0f));
    EXPECT_FALSE (next->hasBeenCleared());
}

TEST_F (StartedEngine, TrackRejectsChannelsItDoesNotHave)
{
    auto& t = track (0);
    put (0, 0, 7, 0.5f);
    put (0, 1, 7, 0.25f);
    // Track methods accept only channels 0 and 1. Others fail to write, read 0, and leave the real
    // channels' values as they were.
    for (const int channel : { -1, 2, 3, 1000 })
    {
        EXPECT_FALSE (t.writeSample (channel, 7, 1.0f)) << channel;
        EXPECT_EQ (t.readSample (channel, 7), 0.0f) << channel;
    }
    EXPECT_EQ (t.readSample (0, 7), 0.5f);
    EXPECT_EQ (t.readSample (1, 7), 0.25f);
}

TEST_F (StartedEngine, TapeReadsWithABadTrackOrChannel)
{
    put (1, 1, 40, 0.5f);
    put (1, 0, 40, 0.25f);

    EXPECT_EQ (engine->readTapeSample (-1, 0, 40), 0.0f);
    EXPECT_EQ (engine->readTapeSample (4, 0, 40), 0.0f);
    // Unlike the track methods, the engine's readers clamp the channel into 0..1 rather than
    // reject it. A bad track still reads 0.
    EXPECT_EQ (engine->readTapeSample (1, 5, 40), 0.5f) << "channel limited to 1";
    EXPECT_EQ (engine->readTapeSample (1, -2, 40), 0.25f) << "channel limited to 0";
    EXPECT_EQ (engine->readTapeInterpolated (4, 0, 40.0), 0.0f);
    EXPECT_EQ (engine->readTapeInterpolated (1, 9, 40.0), 0.5f);
}

// --- interpolated reads ---------------------------------------------------------------------

TEST_F (StartedEngine, InterpolatedReads)
{
    put (0, 0, 0, 0.5f);
    put (0, 0, 10, 1.0f);
    put (0, 0, 11, 2.0f); // the extent is now 12
    put (0, 1, chunkLength - 1, 4.0f);
    put (0, 1, chunkLength, 8.0f);

    // Interpolates linearly by the fractional part of x. For example, at 10.25 between 1.0 and 2.0
    // it gives 1.25. At 9.75, sample 9 was never written and reads 0, so the result is 0.75.
    const auto lerp = [] (float a, float b, double x) { return a + (b - a) * (float) (x - std::floor (x)); };

    const struct
    {
        int channel;
        double x;
        float expected;
    } cases[] {
        { 0, 10.25, 1.25f },
        { 0, 10.0, 1.0f },
        { 0, 10.5, lerp (1.0f, 2.0f, 10.5) },
        { 0, 9.75, lerp (0.0f, 1.0f, 9.75) },
        { 1, chunkLength - 0.75, lerp (4.0f, 8.0f, chunkLength - 0.75) }, // across a chunk boundary
        { 0, 0.0, 0.5f },
        { 0, -3.0, 0.5f },                                                 // before the start: sample 0
        { 0, -std::numeric_limits<double>::infinity(), 0.5f },
        { 0, std::numeric_limits<double>::quiet_NaN(), 0.5f },
        { 0, 0.5, lerp (0.5f, 0.0f, 0.5) },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (engine->readTapeInterpolated (0, c.channel, c.x), c.expected) << c.x;
}

TEST_F (StartedEngine, InterpolatedReadsFadeToSilenceAtTheEnd)
{
    put (0, 0, 10, 1.0f);
    put (0, 0, 11, 2.0f);
    ASSERT_EQ (track (0).tapeLength.load(), 12);

    // Between the last sample and the extent the read heads towards the silence beyond it.
    EXPECT_FLOAT_EQ (engine->readTapeInterpolated (0, 0, 11.5), 1.0f);
    EXPECT_FLOAT_EQ (engine->readTapeInterpolated (0, 0, 11.75), 0.5f);
    EXPECT_EQ (engine->readTapeInterpolated (0, 0, 12.0), 0.0f);

    // Far positions give silence, however large.
    for (const double x : { (double) TapeTrack::maxLength - 0.5, (double) TapeTrack::maxLength, 1.0e12,
                            std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity() })
        EXPECT_EQ (engine->readTapeInterpolated (0, 0, x), 0.0f) << x;
}

TEST_F (StartedEngine, InterpolatedReadAtZeroOnEmptyTape)
{
    // The extent is still 0, so even position 0 reads silence although the chunk holds 0.5.
    ASSERT_TRUE (track (2).writeSample (0, 0, 0.5f)); // extent still 0
    EXPECT_EQ (engine->readTapeInterpolated (2, 0, 0.0), 0.0f);
    EXPECT_EQ (engine->readTapeInterpolated (2, 0, -1.0), 0.0f);
}

TEST (TapeWithoutChunks, InterpolatedReadAtZeroWithoutChunks)
{
    // The engine was never started and has no chunks. An extent alone gives no audio, writes fail,
    // and the recorded length is 0.
    const auto engine = std::make_unique<TapeEngine>();
    engine->tracks[0].tapeLength.store (100);
    EXPECT_EQ (engine->readTapeInterpolated (0, 0, 0.0), 0.0f);
    EXPECT_EQ (engine->readTapeInterpolated (0, 0, 50.5), 0.0f);
    EXPECT_FALSE (engine->tracks[0].writeSample (0, 10, 1.0f));
    EXPECT_EQ (engine->findRecordedLength(), 0);
}

// --- recorded length ---------------------------------------------------------------------------

TEST_F (StartedEngine, RecordedLengthOfSilentOrEmptyTapeIsZero)
{
    // The result is one past the last sample, on any track or channel and within that track's
    // extent, whose magnitude passes the threshold. The magnitudes 1.0e-5 used here do not pass
    // it.
    EXPECT_EQ (engine->findRecordedLength(), 0);

    track (1).tapeLength.store (5000); // extent without audio
    put (3, 0, 20, 1.0e-5f);           // not above the threshold
    put (3, 1, 30, -1.0e-5f);
    EXPECT_EQ (engine->findRecordedLength(), 0);
}

TEST_F (StartedEngine, RecordedLengthEndsAfterTheLastAudibleSample)
{
    track (0).tapeLength.store (400); // silent
    // 0.00002 at 99 passes the threshold and gives 100. 0.000005 at 150 does not.
    put (2, 0, 99, 0.00002f);
    put (2, 0, 150, 0.000005f);
    track (2).tapeLength.store (200);
    EXPECT_EQ (engine->findRecordedLength(), 100);

    // The right channel counts, and so does a negative sample.
    put (1, 1, 120, -0.5f);
    EXPECT_EQ (engine->findRecordedLength(), 121);

    // Audio beyond the extent is not on tape.
    ASSERT_TRUE (track (3).writeSample (0, 1000, 0.9f));
    // With an extent of 1000, the sample at 1000 is outside the tape. An extent of 1001 includes
    // it and gives 1001.
    track (3).tapeLength.store (1000);
    EXPECT_EQ (engine->findRecordedLength(), 121);
    track (3).tapeLength.store (1001);
    EXPECT_EQ (engine->findRecordedLength(), 1001);
}

TEST_F (StartedEngine, RecordedLengthAcrossChunks)
{
    put (0, 0, 3, 0.5f);
    put (0, 1, 2 * chunkLength + 7, 0.5f);
    track (0).tapeLength.store (6 * chunkLength);
    // The right-channel sample at 2 * chunkLength + 7 is the last one that passes the threshold,
    // so the result is one past it.
    EXPECT_EQ (engine->findRecordedLength(), 2 * chunkLength + 8);
}
} // namespace
