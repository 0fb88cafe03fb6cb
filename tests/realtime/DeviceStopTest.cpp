// A device can stop on a thread of its own: JACK tells its clients from its own thread when
// the server goes away. The stop must be safe there while the user keeps working on the
// message thread, and must neither allocate nor wait, since that thread may be the server's.
#include "AudioThreadFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

namespace
{
// What a JUCE device does around its callback: the audio thread calls the engine under the
// device's lock; a stop takes the engine away under that lock and then tells it, on the
// thread that stops the device.
class LockedDevice
{
public:
    explicit LockedDevice (TestAudioDevice& d) : device (d), buffers (2, 2, d.getCurrentBufferSizeSamples())
    {
        buffers.setInput (0, 0.25f);
        buffers.setInput (1, -0.25f);
        audio = std::thread ([this] { run(); });
    }

    ~LockedDevice()
    {
        running.store (false);
        audio.join();
    }

    // Message thread, as the device manager starts a device.
    void start (TapeEngine& engine)
    {
        engine.audioDeviceAboutToStart (&device);
        const std::lock_guard<std::mutex> guard (lock);
        callback = &engine;
    }

    // The server goes away: the stop arrives on a thread of the server's.
    std::thread stopOnServerThread (std::atomic<bool>& stopped, std::size_t& allocations)
    {
        return std::thread ([this, &stopped, &allocations]
        {
            TapeEngine* engine = nullptr;
            {
                const std::lock_guard<std::mutex> guard (lock);
                std::swap (engine, callback);
            }
            allocation::resetCount();
            {
                const allocation::ScopedCount counting;
                if (engine != nullptr)
                    engine->audioDeviceStopped();
            }
            allocations = allocation::count();
            stopped.store (true);
        });
    }

    void waitForBlocks (long count) const
    {
        const auto target = blocks.load() + count;
        EXPECT_TRUE (testenv::spinUntil ([&] { return blocks.load() >= target; }, 60000.0))
            << "the device's audio thread did not finish " << count << " blocks within a minute";
    }

private:
    void run()
    {
        while (running.load())
        {
            {
                const std::lock_guard<std::mutex> guard (lock);
                if (callback != nullptr)
                    buffers.run (*callback);
            }
            blocks.fetch_add (1);
            std::this_thread::yield();
        }
    }

    TestAudioDevice& device;
    CallbackBuffers buffers;
    std::mutex lock;
    TapeEngine* callback = nullptr;
    std::atomic<bool> running { true };
    std::atomic<long> blocks { 0 };
    std::thread audio;
};
} // namespace

TEST (DeviceStop, ArrivesSafelyOnTheServersThreadWhileTheUserWorks)
{
    TestAudioDevice device (48000.0, 256);
    auto engine = std::make_unique<TapeEngine>();
    engine->setMetronomeEnabled (true);
    for (int track = 0; track < numTracks; ++track)
    {
        engine->setMonitorMode (track, MonitorMode::in);
        engine->setSendLevel (track, track % numSends, 1.0f);
    }
    engine->setRecordModeNow (0, RecordMode::overdub);

    LockedDevice locked (device);
    const ModuleType sendModules[] { ModuleType::delay, ModuleType::reverb, ModuleType::chorus, ModuleType::phaser };

    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE (round);
        locked.start (*engine);
        for (int send = 0; send < numSends; ++send)
            engine->addModule (ChainHandle::send (send), sendModules[(round + send) % 4]);
        engine->startTransport(); // counts in: the track is armed and the metronome on
        locked.waitForBlocks (20 + round);

        std::atomic<bool> stopped { false };
        std::size_t allocations = 0;
        auto server = locked.stopOnServerThread (stopped, allocations);

        // The user goes on meanwhile, as the views and timers would.
        for (int step = 0; ! stopped.load() || step < 50; ++step)
        {
            const auto send = step % numSends;
            if (step % 7 == 0)
                engine->removeModule (ChainHandle::send (send), 0);
            else if (step % 7 == 3)
                engine->addModule (ChainHandle::send (send), sendModules[step % 4]);
            engine->setSendLevel (step % numTracks, send, (float) (step % 10) / 10.0f);
            engine->setBpm (100.0f + (float) (step % 50));
            if (step % 11 == 0)
                engine->startTransport();
            if (step % 13 == 0)
                engine->locate ((double) (step * 100));
            engine->ensureTapeChunks();
            EXPECT_TRUE (std::isfinite (engine->getOutputMeter (step % numTracks)));
            EXPECT_TRUE (std::isfinite (engine->getSlotOutputMeter (ChainHandle::send (send), 0)));
            EXPECT_GE (engine->getClickCounter(), 0);
        }
        server.join();

        if (allocation::countingAvailable())
        {
            EXPECT_EQ (allocations, 0u) << "the stop allocated on the server's thread";
        }

        // With nobody else at work, a stop leaves the engine idle with silent sends.
        engine->stopTransport();
        engine->audioDeviceStopped();
        EXPECT_TRUE (engine->isIdle());
        for (int send = 0; send < numSends; ++send)
            EXPECT_EQ (engine->sends[(size_t) send].meter.load(), 0.0f);
        for (int send = 0; send < numSends; ++send)
            for (int slot = 0; slot < numSlots; ++slot)
                engine->removeModule (ChainHandle::send (send), slot);
    }

    // And the next device start plays again.
    locked.start (*engine);
    engine->startTransport();
    locked.waitForBlocks (50);
    EXPECT_GT (engine->getOutputMeter (1), 0.0f);
}
