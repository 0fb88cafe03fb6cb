// The audio callback must never allocate, free or wait, and the two threads must only
// meet through atomics. These tests run the callback on its own thread while this thread
// drives the engine as the user interface would.
#include "AudioThreadFixture.h"
#include "support/BuildKind.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
std::unique_ptr<TapeEngine> startedEngine (TestAudioDevice& device)
{
    auto engine = std::make_unique<TapeEngine>();
    engine->audioDeviceAboutToStart (&device);
    return engine;
}

void setMarkerAt (TapeEngine& engine, AudioThread& audio, int64_t beat)
{
    engine.stopTransport();
    engine.locate ((double) beat * engine.getSampleRate() * 60.0 / engine.getBpm());
    audio.waitForBlocks (2);
    engine.toggleMarkerAtPlayhead();
}
} // namespace

TEST (RealtimeSafety, CallbackAllocatesNothingInAnyTransportStateOrRecordMode)
{
    if (! allocation::countingAvailable())
        GTEST_SKIP() << "allocation counting is not available in sanitizer builds";

    TestAudioDevice device (48000.0, 256);
    auto engine = startedEngine (device);
    engine->setMetronomeEnabled (true);
    engine->setBpm (300.0f); // short beats: many bar lines, clicks and jumps per second

    allocation::resetCount();
    {
        AudioThread audio (*engine, 256, true);

        setMarkerAt (*engine, audio, 2);
        setMarkerAt (*engine, audio, 6);
        engine->locate (0.0);

        const RecordMode modes[] = { RecordMode::overdub, RecordMode::replace, RecordMode::erase, RecordMode::off };
        for (auto mode : modes)
        {
            for (int k = 0; k < numTracks; ++k)
            {
                engine->setRecordModeNow (k, mode);
                engine->setMonitorMode (k, k % 2 == 0 ? MonitorMode::in : MonitorMode::off);
                engine->setSendLevel (k, k % numSends, 0.8f);
            }
            // Tracks that take another track's output or the master (blocks go frame by
            // frame), then device inputs again (blocks go in runs).
            const bool fromTheMix = mode != RecordMode::erase;
            engine->setInputSource (1, fromTheMix ? InputSource::trackOutput + 0 : 0);
            engine->setInputSource (2, fromTheMix ? InputSource::master : 0);

            engine->startTransport(); // counts in while armed
            audio.waitForBlocks (200);
            engine->ensureTapeChunks();
            for (int k = 0; k < numTracks; ++k)
                engine->setRecordMode (k, RecordMode::overdub); // pending, taken at a bar line
            audio.waitForBlocks (200);
            engine->ensureTapeChunks();
            engine->startReverse();
            audio.waitForBlocks (20);
            engine->stopReverse();
            engine->startRewind();
            audio.waitForBlocks (50);
            engine->stopTransport();
            audio.waitForBlocks (5);
        }

        // A take that runs into the end of the tape, where the audio thread stops the
        // transport itself (no ensureTapeChunks from here on: it would build the whole tape).
        for (int k = 0; k < numTracks; ++k)
            engine->setRecordModeNow (k, RecordMode::overdub);
        engine->locate ((double) TapeTrack::maxLength - 3000.0);
        engine->startTransport(); // counts in while armed
        audio.waitForBlocks (250);
        EXPECT_TRUE (engine->isIdle()) << "still running at " << engine->getPlayhead();
        EXPECT_EQ (engine->getPlayhead(), (double) TapeTrack::maxLength);
        audio.stop();
    }

    EXPECT_EQ (allocation::count(), 0u);
    EXPECT_GT (engine->getTapeLength (0), 0); // the run really recorded
    EXPECT_EQ (engine->getTapeLength (0), TapeTrack::maxLength);
}

TEST (RealtimeSafety, CountInStoppedAtRandomMomentsAlwaysEndsIdle)
{
    TestAudioDevice device (48000.0, 64);
    auto engine = startedEngine (device);
    engine->setMetronomeEnabled (true);
    engine->setCountInEnabled (true);
    engine->setBpm (300.0f);
    engine->setBeatsPerBar (1); // a count-in of 9600 samples: many end while we stop
    engine->setRecordModeNow (0, RecordMode::overdub);

    AudioThread audio (*engine, 64, false);
    std::mt19937 random (20261216);
    std::uniform_int_distribution<int> blocksBeforeStop (0, 200);

    // The count-in lasts 9600 samples: 150 blocks of 64 from the block that takes it. Until
    // that many blocks have passed since the start, it cannot have ended.
    constexpr long countInBlocks = 150;

    int endedInPlay = 0;
    for (int round = 0; round < 1000; ++round)
    {
        const auto blocksAtStart = audio.blocksDone();
        engine->startTransport();
        const auto wait = blocksBeforeStop (random);
        if (wait > 0)
            audio.waitForBlocks (wait);
        const auto countInOver = engine->isPlaying();
        if (countInOver)
            ++endedInPlay;

        switch (round % 4)
        {
            case 0: engine->stopTransport(); break;
            case 1:
                engine->locate (0.0);
                // Locating while playing continues play. The count-in may also end between
                // the look above and the locate: only a count-in that cannot have ended yet
                // must leave the transport stopped.
                if (countInOver || audio.blocksDone() - blocksAtStart >= countInBlocks - 1)
                    engine->stopTransport();
                break;
            case 2: engine->startReverse(); engine->stopReverse(); break;
            default: engine->startRewind(); engine->stopTransport(); break;
        }

        ASSERT_FALSE (engine->isPlaying()) << "round " << round;
        ASSERT_FALSE (engine->isCountingIn()) << "round " << round;
        audio.waitForBlocks (3);
        ASSERT_FALSE (engine->isPlaying()) << "round " << round;
        ASSERT_FALSE (engine->isCountingIn()) << "round " << round;
        engine->stopTransport();
        engine->ensureTapeChunks();
    }
    // Some rounds must have reached play, or the race was never exercised.
    EXPECT_GT (endedInPlay, 0);
}

TEST (RealtimeSafety, UserInterfaceAndAudioThreadShareOnlyAtomics)
{
    // Under ThreadSanitizer this reports any plain field both threads touch.
    if (! testenv::underThreadSanitizer)
        GTEST_SKIP() << "only ThreadSanitizer sees a plain field both threads touch: this build has none";
    TestAudioDevice device (44100.0, 128);
    auto engine = startedEngine (device);
    engine->setMetronomeEnabled (true);
    engine->setBpm (240.0f);

    AudioThread audio (*engine, 128, false);
    std::mt19937 random (7);
    for (int step = 0; step < 3000; ++step)
    {
        const auto k = step % numTracks;
        switch (random() % 14)
        {
            case 0: engine->startTransport(); break;
            case 1: engine->stopTransport(); break;
            case 2: engine->setRecordMode (k, static_cast<RecordMode> (random() % 4)); break;
            case 3: engine->setRecordModeNow (k, static_cast<RecordMode> (random() % 4)); break;
            case 4: engine->locate ((double) (random() % 500000)); break;
            case 5: engine->toggleMarkerAtPlayhead(); break;
            case 6: engine->setVolumeDb (k, (float) (random() % 30) - 24.0f); break;
            case 7: engine->setPan (k, (float) (random() % 3) - 1.0f); break;
            case 8: engine->setSendLevel (k, (int) (random() % numSends), 0.5f); break;
            case 9: engine->setSolo (k, random() % 2 == 0); break;
            case 10: engine->setMuted (k, random() % 2 == 0); break;
            case 11: engine->setMonitorMode (k, static_cast<MonitorMode> (random() % 3)); break;
            case 12: engine->startReverse(); break;
            default: engine->ensureTapeChunks(); break;
        }
        juce::ignoreUnused (engine->getTapeMeter (k), engine->isMarkerAtPlayhead(), engine->getShownPosition(),
                            engine->readTapeSample (k, 0, (int32_t) (random() % 100000)));
        if (step % 50 == 0)
            audio.waitForBlocks (1);
    }
    audio.stop();
    SUCCEED();
}

// The audio thread stops the transport and disarms the tracks at the end of the tape while
// the user arms, starts and stops.
TEST (RealtimeSafety, TheStopAtTheEndOfTheTapeSharesOnlyAtomics)
{
    if (! testenv::underThreadSanitizer)
        GTEST_SKIP() << "only ThreadSanitizer sees a plain field both threads touch: this build has none";
    TestAudioDevice device (44100.0, 128);
    auto engine = startedEngine (device);
    engine->setCountInEnabled (false);

    AudioThread audio (*engine, 128, false);
    std::mt19937 random (11);
    for (int step = 0; step < 1000; ++step)
    {
        const auto k = step % numTracks;
        switch (random() % 6)
        {
            case 0: engine->locate ((double) TapeTrack::maxLength - (double) (random() % 1000)); break;
            case 1: engine->startTransport(); break;
            case 2: engine->stopTransport(); break;
            case 3: engine->setRecordMode (k, static_cast<RecordMode> (random() % 4)); break;
            case 4: engine->setRecordModeNow (k, static_cast<RecordMode> (random() % 4)); break;
            default: engine->keepTapeAheadOfRecording(); break;
        }
        juce::ignoreUnused (engine->isPlaying(), engine->getRecordMode (k), engine->getPendingRecordMode (k),
                            engine->getPlayhead(), engine->getShownPosition(), engine->getTapeLength (k));
        if (step % 20 == 0)
            audio.waitForBlocks (1);
    }
    audio.stop();
    SUCCEED();
}

TEST (RealtimeSafety, AllocationCounterSeesAllocationsOnTheArmedThreadOnly)
{
    if (! allocation::countingAvailable())
        GTEST_SKIP() << "allocation counting is not available in sanitizer builds";

    allocation::resetCount();
    auto* unseen = new int (1);
    delete unseen;
    EXPECT_EQ (allocation::count(), 0u);

    {
        allocation::ScopedCount armed;
        // Kept out of the optimiser's reach: it may drop a new/delete pair it can see through.
        auto* volatile seen = new int (2);
        delete seen;
        juce::HeapBlock<float> block (64); // the framework's own allocations go through malloc
        *(volatile float*) block.get() = 1.0f;
    }
    EXPECT_GE (allocation::count(), 4u);
}
