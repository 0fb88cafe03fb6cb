#pragma once

#include "engine/TapeEngine.h"
#include "support/AllocationCounter.h"
#include "support/BoundedWaits.h"
#include "device/TestAudioDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

// Runs an engine's callback on a thread of its own, as a device would, while the test
// thread plays the message thread.
class AudioThread
{
public:
    AudioThread (TapeEngine& e, int blockSize, bool countAllocations)
        : engine (e), buffers (2, 2, blockSize), counting (countAllocations)
    {
        buffers.setInput (0, 0.25f);
        buffers.setInput (1, -0.25f);
        worker = std::thread ([this] { run(); });
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        running.store (false);
        if (worker.joinable())
            worker.join();
    }

    // Blocks until the audio thread has finished at least `count` more blocks; a thread that
    // stalls (a lock it waits on) fails the test after a minute instead of hanging it.
    void waitForBlocks (long count) const
    {
        const auto target = blocks.load() + count;
        EXPECT_TRUE (testenv::spinUntil ([&] { return blocks.load() >= target || ! running.load(); }, 60000.0))
            << "the audio thread did not finish " << count << " blocks within a minute (" << blocks.load() << " done)";
    }

    long blocksDone() const { return blocks.load(); }

private:
    void run()
    {
        while (running.load())
        {
            if (counting)
                allocation::arm();
            buffers.run (engine);
            if (counting)
                allocation::disarm();
            blocks.fetch_add (1);
        }
    }

    TapeEngine& engine;
    CallbackBuffers buffers;
    bool counting;
    std::atomic<bool> running { true };
    std::atomic<long> blocks { 0 };
    std::thread worker;
};
