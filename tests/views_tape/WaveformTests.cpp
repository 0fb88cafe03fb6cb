#include "TapeViewRig.h"
#include "views/TapeWaveform.h"

namespace
{
struct WaveformTest : TapeViewRig
{
    // Left and right values over [from, to) of track 0, the extent grown over them.
    void put (int64_t from, int64_t to, float left, float right)
    {
        auto& tape = engine->tracks[0];
        for (auto p = from; p < to; ++p)
        {
            tape.writeSample (0, p, left);
            tape.writeSample (1, p, right);
        }
        tape.tapeLength.store (std::max<int32_t> (tape.tapeLength.load(), (int32_t) to));
    }

    static void expectRange (WaveRange range, float min, float max)
    {
        EXPECT_FLOAT_EQ (range.min, min);
        EXPECT_FLOAT_EQ (range.max, max);
    }
};

constexpr int64_t chunk = TapeChunk::length;
} // namespace

TEST_F (WaveformTest, EmptyTapeAndBadTracks)
{
    expectRange (getWaveMinMax (*engine, 0, 0, 1000), 0, 0);
    put (0, 1000, 0.4f, -0.2f);
    expectRange (getWaveMinMax (*engine, -1, 0, 1000), 0, 0);
    expectRange (getWaveMinMax (*engine, 4, 0, 1000), 0, 0);
}

TEST_F (WaveformTest, BothChannelsWithinTheTape)
{
    put (0, 1000, 0.4f, -0.2f);
    expectRange (getWaveMinMax (*engine, 0, 100, 200), -0.2f, 0.4f);
    expectRange (getWaveMinMax (*engine, 0, -50, 10), -0.2f, 0.4f);  // before the start: from 0
    expectRange (getWaveMinMax (*engine, 0, -50, 0), 0, 0);
    expectRange (getWaveMinMax (*engine, 0, 500, 500), 0, 0);       // an empty stretch
}

TEST_F (WaveformTest, AConstantValueIsOneValue)
{
    put (0, 1000, 0.5f, 0.5f);
    expectRange (getWaveMinMax (*engine, 0, 0, 1000), 0.5f, 0.5f); // the painter draws no stroke for it
}

TEST_F (WaveformTest, AcrossTheTapesEnd)
{
    put (0, 1000, 0.4f, 0.3f);
    // Samples past the extent are never read, even where the chunk holds something.
    engine->tracks[0].writeSample (0, 1005, -0.9f);
    expectRange (getWaveMinMax (*engine, 0, 990, 1010), 0.3f, 0.4f);
    expectRange (getWaveMinMax (*engine, 0, 1000, 2000), 0, 0);
}

TEST_F (WaveformTest, ClippedValuesAreClampedToFullScale)
{
    put (0, 100, 1.7f, -3.0f);
    expectRange (getWaveMinMax (*engine, 0, 0, 100), -1.0f, 1.0f);
}

TEST_F (WaveformTest, AnUnpublishedChunkReadsAsSilence)
{
    // The device start published chunks 0..7; a recording whose extent reaches chunk 9.
    ASSERT_EQ (engine->tracks[0].publishedChunks[8].load(), nullptr);
    put (8 * chunk - 100, 8 * chunk, 0.5f, 0.5f);
    engine->tracks[0].tapeLength.store ((int32_t) (10 * chunk));

    expectRange (getWaveMinMax (*engine, 0, 8 * chunk - 100, 8 * chunk + 100), 0.0f, 0.5f);
    expectRange (getWaveMinMax (*engine, 0, 9 * chunk, 9 * chunk + 500), 0, 0);
}

TEST_F (WaveformTest, ARecordingPastTheEndOfTheTapeReadsNothingBeyondChunk2047)
{
    auto& tape = engine->tracks[0];
    const int64_t lastChunk = TapeTrack::maxChunks - 1;
    tape.ownedChunks[(size_t) lastChunk] = std::make_unique<TapeChunk>();
    tape.publishedChunks[(size_t) lastChunk].store (tape.ownedChunks[(size_t) lastChunk].get());
    tape.writeSample (0, TapeTrack::maxLength - 1, 0.25f);

    // The extent grew past the tape while the transport kept recording; the fields after
    // the chunk table hold non-zero values, so a read past it could not pass for silence.
    tape.tapeLength.store (TapeTrack::maxLength + 600000);
    engine->setRecordModeNow (0, RecordMode::overdub);
    tape.pendingRecordMode.store (toInt (RecordMode::replace));

    expectRange (getWaveMinMax (*engine, 0, TapeTrack::maxLength - 1, TapeTrack::maxLength + 500000), 0.0f, 0.25f);
    expectRange (getWaveMinMax (*engine, 0, TapeTrack::maxLength, TapeTrack::maxLength + 500000), 0, 0);
}

TEST_F (WaveformTest, ReadsAFewPositionsWhateverTheStretch)
{
    put (0, 10000, 0.1f, 0.1f);
    auto& tape = engine->tracks[0];
    tape.writeSample (0, 1, 0.9f);    // between two read positions: not seen
    tape.writeSample (1, 9999, -0.7f); // the last sample is always read
    expectRange (getWaveMinMax (*engine, 0, 0, 10000), -0.7f, 0.1f);
}
