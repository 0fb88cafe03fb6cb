// Reverse play and fast rewind: how far each block moves, what is heard, and the stop at
// the start of the tape.
#include <gtest/gtest.h>

#include "audio_callback/EngineRig.h"

namespace
{
TEST (Reverse, FromPosition100WithBlocksOf64ReachesTheStartInTwoBlocks)
{
    EngineRig rig (48000.0, 256);
    rig.moveTo (100.0);
    rig->startReverse();

    rig.run (64, 64);
    EXPECT_EQ (rig->getPlayhead(), 36.0);
    EXPECT_EQ (rig->getShownPosition(), 36.0);
    EXPECT_TRUE (rig->isReversing());

    rig.run (64, 64);
    EXPECT_EQ (rig->getPlayhead(), 0.0);
    EXPECT_FALSE (rig->isReversing());
    EXPECT_TRUE (rig->isIdle());
}

TEST (Reverse, PlaysTheTapeBackwardsWithoutRecording)
{
    EngineRig rig (48000.0, 256);
    auto& track = rig->tracks[0];
    for (int p = 0; p < 1000; ++p)
    {
        track.writeSample (0, p, (float) p / 1000.0f);
        track.writeSample (1, p, -(float) p / 1000.0f);
    }
    track.tapeLength.store (1000);
    rig->setRecordModeNow (0, RecordMode::replace);
    rig.setInput (0, 0.25f);
    rig.setInput (1, 0.25f);

    rig.moveTo (500.0);
    rig->startReverse();
    const auto out = rig.run (200, 64);
    for (int i = 0; i < 200; ++i)
    {
        // An armed track hears its input over the tape; nothing goes onto the tape.
        ASSERT_FLOAT_EQ (out[0][(size_t) i], 0.25f + (float) (500 - i) / 1000.0f) << i;
        ASSERT_FLOAT_EQ (out[1][(size_t) i], 0.25f - (float) (500 - i) / 1000.0f) << i;
    }
    EXPECT_EQ (rig->getPlayhead(), 300.0);
    for (int p = 0; p < 1000; ++p)
        ASSERT_EQ (track.readSample (0, p), (float) p / 1000.0f) << p;
    EXPECT_EQ (rig->getTapeLength (0), 1000);
}

// startReverse clears play before it sets reverse, and the audio thread reads play
// first: a block may see both set. It must not record while the tape runs backwards.
TEST (Reverse, ABlockThatCatchesTheSwitchHalfWayDoesNotRecord)
{
    EngineRig rig (48000.0, 256);
    rig.putOnTape (0, 0, 2000, 0.5f, 0.5f);
    rig->setRecordModeNow (0, RecordMode::replace);
    rig.setInput (0, 0.25f);
    rig.setInput (1, 0.25f);
    rig.moveTo (1000.0);

    rig->playing.store (true);
    rig->reversing.store (true);
    rig.run (256, 256);

    for (int p = 0; p < 2000; ++p)
        ASSERT_EQ (rig->readTapeSample (0, 0, p), 0.5f) << p;
    EXPECT_EQ (rig->getPlayhead(), 1000.0 - 256.0);
}

TEST (Reverse, LettingGoStopsWhereThePlayheadIs)
{
    EngineRig rig;
    rig.moveTo (10000.0);
    rig->startReverse();
    rig.run (1000, 100);
    rig->stopReverse();
    rig.run (1000, 100);
    EXPECT_TRUE (rig->isIdle());
    EXPECT_EQ (rig->getPlayhead(), 9000.0);
}

TEST (Rewind, StepsTwelveBlocksButAtLeast512PerBlock)
{
    struct Case
    {
        int block, step;
    };
    const Case cases[] { { 256, 3072 }, { 32, 512 }, { 42, 512 }, { 43, 516 }, { 512, 6144 } };
    for (const auto& c : cases)
    {
        EngineRig rig (48000.0, 512);
        rig.putOnTape (0, 0, 100000, 0.5f, 0.5f);
        rig.moveTo (100000.0);
        rig->startRewind();

        const auto out = rig.run (c.block, c.block);
        EXPECT_EQ (rig->getPlayhead(), 100000.0 - c.step) << c.block;
        EXPECT_EQ (rig->getShownPosition(), 100000.0 - c.step) << c.block;
        for (const auto v : out[0])
            ASSERT_EQ (v, 0.0f) << "silent on the tape side";

        // On to the start, never below it.
        const auto blocks = 100000 / c.step + 1;
        rig.run (blocks * c.block, c.block);
        EXPECT_EQ (rig->getPlayhead(), 0.0) << c.block;
        EXPECT_FALSE (rig->isRewinding()) << c.block;
        EXPECT_TRUE (rig->isIdle()) << c.block;
    }
}

TEST (Rewind, MonitoredInputIsStillHeard)
{
    EngineRig rig;
    rig.moveTo (100000.0);
    rig->setMonitorMode (2, MonitorMode::in);
    rig.setInput (0, 0.3f);
    rig->startRewind();
    EXPECT_EQ (rig.run (64)[0][10], 0.3f);
}
} // namespace
