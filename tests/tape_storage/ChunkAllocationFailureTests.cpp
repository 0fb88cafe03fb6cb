// Running out of memory while growing the tape: the chunk that could not be built stays
// unpublished and the program goes on. The shortage is made real in a child process by
// lowering its address-space limit.
#include <gtest/gtest.h>

#include "engine/TapeEngine.h"
#include "device/TestAudioDevice.h"
#include "support/BoundedWaits.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#if defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  #define VELLORAN_UNDER_SANITIZER 1
 #endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define VELLORAN_UNDER_SANITIZER 1
#endif

namespace
{
enum ChildResult
{
    childPassed = 0,
    limitNotSet = 10,
    nothingMissing,
    missingChunkReadsSound,
    missingChunkTakesWrite,
    publishedChunkBroken,
    retryChangedSomething,
    callbackFailed,
    threw,
};

long addressSpaceInUse()
{
    long pages = 0;
    if (auto* f = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (f, "%ld", &pages) != 1)
            pages = 0;
        std::fclose (f);
    }
    return pages * ::sysconf (_SC_PAGESIZE);
}

int countPublished (const TapeEngine& engine)
{
    int count = 0;
    for (const auto& t : engine.tracks)
        for (const auto& p : t.publishedChunks)
            count += p.load() != nullptr ? 1 : 0;
    return count;
}

// Everything the child checks; returns one of ChildResult.
int runShortOfMemory()
{
    TestAudioDevice device { 48000.0, 256, 2, 2 };
    auto engine = std::make_unique<TapeEngine>();
    engine->audioDeviceAboutToStart (&device);
    CallbackBuffers buffers (2, 2, 256);

    const auto inUse = addressSpaceInUse();
    if (inUse <= 0)
        return limitNotSet;

    // Room for some chunks, far from the gigabyte that 2048 chunks on four tracks need.
    const rlim_t limit = (rlim_t) inUse + (rlim_t) (48 << 20);
    const rlimit lowered { limit, limit };
    if (::setrlimit (RLIMIT_AS, &lowered) != 0)
        return limitNotSet;

    engine->wantedChunkCount.store (TapeTrack::maxChunks);
    engine->ensureTapeChunks();

    auto& last = engine->tracks[numTracks - 1];
    constexpr int missing = TapeTrack::maxChunks - 1;
    if (last.publishedChunks[missing].load() != nullptr || last.ownedChunks[missing] != nullptr)
        return nothingMissing;

    // A missing chunk plays as silence and takes no writes.
    const int64_t position = (int64_t) missing * TapeChunk::length + 3;
    last.tapeLength.store (TapeTrack::maxLength);
    if (last.writeSample (0, position, 0.5f) || last.writeSample (1, position, 0.5f))
        return missingChunkTakesWrite;
    if (last.readSample (0, position) != 0.0f || engine->readTapeSample (numTracks - 1, 1, (int32_t) position) != 0.0f
        || engine->readTapeInterpolated (numTracks - 1, 0, (double) position + 0.5) != 0.0f)
        return missingChunkReadsSound;

    // The chunks built before memory ran out work.
    if (! last.writeSample (0, 5, 0.5f) || last.readSample (0, 5) != 0.5f)
        return publishedChunkBroken;

    // The next timer tick tries again and fails the same way, changing nothing.
    const auto publishedBefore = countPublished (*engine);
    engine->ensureTapeChunks();
    if (countPublished (*engine) != publishedBefore)
        return retryChangedSomething;

    // Recording over the missing stretch goes on without a crash.
    engine->setMonitorMode (numTracks - 1, MonitorMode::in);
    engine->setRecordModeNow (numTracks - 1, RecordMode::overdub);
    engine->locate ((double) position);
    engine->playing.store (true);
    buffers.setInput (0, 0.25f);
    buffers.setInput (1, 0.25f);
    buffers.run (*engine);
    buffers.run (*engine);
    if (engine->getPlayhead() != (double) (position + 2 * buffers.numSamples()))
        return callbackFailed;
    if (last.readSample (0, position + 10) != 0.0f)
        return missingChunkTakesWrite;

    return childPassed;
}

TEST (ChunkAllocationFailure, MissingChunkStaysUnpublishedAndTheProgramGoesOn)
{
#ifdef VELLORAN_UNDER_SANITIZER
    GTEST_SKIP() << "sanitizers reserve address space of their own";
#else
    std::fflush (nullptr);
    const auto child = ::fork();
    ASSERT_NE (child, -1);

    if (child == 0)
    {
        int result = threw;
        try
        {
            result = runShortOfMemory();
        }
        catch (...)
        {
        }
        ::_exit (result);
    }

    const auto ended = testenv::waitForChild (child, 120000.0, "the copy short of memory to end");
    ASSERT_TRUE (ended.has_value());
    const auto status = *ended;
    ASSERT_TRUE (WIFEXITED (status)) << "the child died (signal " << (WIFSIGNALED (status) ? WTERMSIG (status) : 0) << ")";
    EXPECT_EQ (WEXITSTATUS (status), childPassed);
#endif
}
} // namespace
