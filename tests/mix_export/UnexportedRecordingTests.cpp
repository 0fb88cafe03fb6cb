// What quitting would lose: anything the audio thread recorded since the last export that
// succeeded. The close question of the window asks on this.
#include "mix_export/ExportRig.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace mixexport;

namespace
{
// Runs blocks as a device does, with a constant input on both sides.
void runBlocks (TapeEngine& engine, int count, float input = 0.25f)
{
    CallbackBuffers buffers (2, 2, 512);
    buffers.setInput (0, input);
    buffers.setInput (1, input);
    for (int i = 0; i < count; ++i)
        buffers.run (engine);
}

struct PassCase
{
    const char* name;
    RecordMode mode;
    bool playing;
    bool recorded;
};

void PrintTo (const PassCase& c, std::ostream* os) { *os << c.name; }

class UnexportedRecordingAfterAPass : public ::testing::TestWithParam<PassCase>
{
};
} // namespace

TEST_P (UnexportedRecordingAfterAPass, CountsWhatWasWrittenToTape)
{
    ExportRig rig (48000.0);
    EXPECT_FALSE (rig->hasUnexportedRecording()) << "a new tape";

    rig->setRecordModeNow (1, GetParam().mode);
    if (GetParam().playing)
        rig->startTransport();
    runBlocks (*rig, 4);

    EXPECT_EQ (rig->hasUnexportedRecording(), GetParam().recorded);
}

INSTANTIATE_TEST_SUITE_P (
    MixExport, UnexportedRecordingAfterAPass,
    ::testing::Values (PassCase { "OverdubWhilePlaying", RecordMode::overdub, true, true },
                       PassCase { "ReplaceWhilePlaying", RecordMode::replace, true, true },
                       PassCase { "EraseWhilePlaying", RecordMode::erase, true, true },
                       PassCase { "PlaybackOnly", RecordMode::off, true, false },
                       PassCase { "ArmedButStopped", RecordMode::overdub, false, false }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (MixExportUnexported, OnlyASuccessfulExportKeepsTheTake)
{
    ExportRig rig (48000.0);
    ScratchFolder folder;
    rig->setRecordModeNow (0, RecordMode::overdub);
    rig->startTransport();
    runBlocks (*rig, 20);
    rig->stopTransport();
    ASSERT_TRUE (rig->hasUnexportedRecording());

    // A failed export keeps nothing.
    const auto noFolder = folder.file ("missing").getChildFile ("mix.wav");
    ASSERT_NE (rig->exportMix (noFolder, request (wav, 48000.0, 16, 1.0)), juce::String());
    EXPECT_TRUE (rig->hasUnexportedRecording()) << "after a failed export";

    ASSERT_EQ (rig->exportMix (folder.file ("mix.wav"), request (wav, 48000.0, 16, 1.0)), juce::String());
    EXPECT_FALSE (rig->hasUnexportedRecording()) << "after a successful export";

    // Played back, nothing new: still kept. Erased: a change the file does not hold.
    rig->setRecordModeNow (0, RecordMode::off);
    rig->locate (0.0);
    rig->startTransport();
    runBlocks (*rig, 4);
    EXPECT_FALSE (rig->hasUnexportedRecording()) << "after playback";
    rig->setRecordModeNow (0, RecordMode::erase);
    runBlocks (*rig, 1);
    EXPECT_TRUE (rig->hasUnexportedRecording()) << "after an erase";
}

TEST (MixExportUnexported, WhatIsRecordedWhileTheExportRunsStaysUnexported)
{
    ExportRig rig (48000.0);
    ScratchFolder folder;

    // Slow to export: a 30-second tail through sends full of reverbs.
    rig.putConstant (0, 0, 48000, 0.1f, -0.1f);
    for (int send = 0; send < numSends; ++send)
    {
        rig->setSendLevel (0, send, 1.0f);
        for (int slot = 0; slot < numSlots; ++slot)
            rig->addModule (ChainHandle::send (send), ModuleType::reverb);
    }
    rig->setRecordModeNow (2, RecordMode::replace);
    rig->startTransport();

    std::atomic<bool> exporting { true };
    std::atomic<int> blocksDuringExport { 0 };
    std::thread audio ([&]
    {
        // Begins once the export has surely taken its count.
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        while (exporting.load())
        {
            runBlocks (*rig, 1);
            blocksDuringExport.fetch_add (1);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    const auto result = rig->exportMix (folder.file ("mix.wav"), request (wav, 48000.0, 16, 30.0));
    exporting.store (false);
    audio.join();
    ASSERT_EQ (result, juce::String());
    ASSERT_GT (blocksDuringExport.load(), 0) << "the export ended before the audio thread recorded";
    EXPECT_TRUE (rig->hasUnexportedRecording());
}
