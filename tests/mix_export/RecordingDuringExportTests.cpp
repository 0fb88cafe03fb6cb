// The export blocks the message thread, and with it the tape view's timer that keeps tape
// allocated ahead of a recording. A recording that runs meanwhile must lose nothing.
#include "mix_export/ExportRig.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace mixexport;

TEST (MixExportWhileRecording, RecordingKeepsEverySampleBeyondTheAllocatedTape)
{
    ExportRig rig (48000.0);
    ScratchFolder folder;
    constexpr int32_t preallocated = 8 * 16384; // what the device start left allocated

    // Something slow to export that needs little tape: a second of it and a 30-second
    // tail through three sends full of reverbs.
    rig.putConstant (0, 0, 48000, 0.1f, -0.1f);
    for (int j = 0; j < numSends; ++j)
    {
        rig->setSendLevel (0, j, 1.0f);
        for (int s = 0; s < numSlots; ++s)
            rig->addModule (ChainHandle::send (j), ModuleType::reverb);
    }
    ASSERT_EQ (rig->tracks[2].publishedChunks[8].load(), nullptr) << "track 2 starts with only the first chunks";

    rig->setRecordModeNow (2, RecordMode::replace);
    rig->startTransport();

    std::atomic<bool> exporting { true };
    std::thread audio ([&]
    {
        CallbackBuffers buffers (2, 2, 512);
        buffers.setInput (0, 0.25f);
        buffers.setInput (1, -0.25f);
        // About ten times real time, so that the recording outruns the allocated tape
        // within a fraction of the export.
        while (exporting.load())
        {
            buffers.run (*rig);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    const auto result = rig->exportMix (folder.file ("mix.wav"), request (wav, 48000.0, 16, 30.0));
    exporting.store (false);
    audio.join();
    ASSERT_EQ (result, juce::String());

    const auto recorded = rig->getTapeLength (2);
    // Four chunks past what was allocated is enough to show the export kept tape coming;
    // more would only make the test depend on the machine's speed.
    ASSERT_GT (recorded, preallocated + 4 * TapeChunk::length) << "the export ended before the recording left the allocated tape";
    for (int32_t p = 0; p < recorded; ++p)
    {
        ASSERT_EQ (rig->readTapeSample (2, 0, p), 0.25f) << p;
        ASSERT_EQ (rig->readTapeSample (2, 1, p), -0.25f) << p;
    }
}
