// What quitting would lose: anything the audio thread recorded since the last export that
// succeeded, as long as an export would write it (a silent tape the export refuses). The
// close question of the window asks on this.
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

constexpr auto nothingToExport = "There is no recorded audio to export.";

struct PassCase
{
    const char* name;
    RecordMode mode;
    bool playing;
    float input;
    bool recorded;
};

void PrintTo (const PassCase& c, std::ostream* os) { *os << c.name; }

class UnexportedRecordingAfterAPass : public ::testing::TestWithParam<PassCase>
{
};
} // namespace

// On a new tape the question and the export agree: asked exactly when the export writes.
TEST_P (UnexportedRecordingAfterAPass, CountsWhatAnExportWouldWrite)
{
    ExportRig rig (48000.0);
    ScratchFolder folder;
    EXPECT_FALSE (rig->hasUnexportedRecording()) << "a new tape";

    rig->setRecordModeNow (1, GetParam().mode);
    if (GetParam().playing)
        rig->startTransport();
    runBlocks (*rig, 4, GetParam().input);

    EXPECT_EQ (rig->hasUnexportedRecording(), GetParam().recorded);
    const auto error = rig->exportMix (folder.file ("mix.wav"), request (wav, 48000.0, 16, 1.0));
    EXPECT_EQ (error, GetParam().recorded ? juce::String() : juce::String (nothingToExport));
}

INSTANTIATE_TEST_SUITE_P (
    MixExport, UnexportedRecordingAfterAPass,
    ::testing::Values (PassCase { "OverdubWhilePlaying", RecordMode::overdub, true, 0.25f, true },
                       PassCase { "ReplaceWhilePlaying", RecordMode::replace, true, 0.25f, true },
                       PassCase { "OverdubOfSilence", RecordMode::overdub, true, 0.0f, false },
                       PassCase { "ReplaceWithAWhisperBelowTheExportsSilence", RecordMode::replace, true, 1.0e-6f, false },
                       PassCase { "EraseOfAnEmptyTape", RecordMode::erase, true, 0.25f, false },
                       PassCase { "PlaybackOnly", RecordMode::off, true, 0.25f, false },
                       PassCase { "ArmedButStopped", RecordMode::overdub, false, 0.25f, false }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (MixExportUnexported, ATakeErasedToSilenceAfterAnExportIsNothingToLose)
{
    ExportRig rig (48000.0);
    ScratchFolder folder;
    rig->setRecordModeNow (0, RecordMode::overdub);
    rig->startTransport();
    runBlocks (*rig, 4);
    rig->stopTransport();
    ASSERT_EQ (rig->exportMix (folder.file ("mix.wav"), request (wav, 48000.0, 16, 1.0)), juce::String());
    ASSERT_FALSE (rig->hasUnexportedRecording());

    // Erased from the start past its end: the tape changed, but no export would write it.
    rig->setRecordModeNow (0, RecordMode::erase);
    rig->locate (0.0);
    rig->startTransport();
    runBlocks (*rig, 5);
    rig->stopTransport();
    EXPECT_FALSE (rig->hasUnexportedRecording());
    EXPECT_EQ (rig->exportMix (folder.file ("erased.wav"), request (wav, 48000.0, 16, 1.0)), nothingToExport);

    // A new take on another track is something to lose again.
    rig->setRecordModeNow (0, RecordMode::off);
    rig->setRecordModeNow (3, RecordMode::replace);
    rig->locate (0.0);
    rig->startTransport();
    runBlocks (*rig, 1);
    EXPECT_TRUE (rig->hasUnexportedRecording());
}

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
