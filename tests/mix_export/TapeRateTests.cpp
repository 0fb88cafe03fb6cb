// A tape keeps the rate it was recorded at. A tone recorded at 48 kHz through the audio
// callback, the device then started again at 44.1 kHz: the export sounds as recorded
// (its pitch and length measured against the tone fed and the time it was fed), and no
// track can be armed to record onto the tape until the device runs at 48 kHz again.
#include "ExportRig.h"
#include "support/ToneHearing.h"

namespace
{
using namespace mixexport;

constexpr double toneHz = 440.0, takeSeconds = 3.5, recordedRate = 48000.0, laterRate = 44100.0;
constexpr float toneLevel = 0.5f;

// Track 1 records the tone for takeSeconds from the start of the tape, block by block as
// a device at `rate` would call the engine.
void recordTheTone (ExportRig& rig, double rate)
{
    ASSERT_TRUE (rig->setRecordModeNow (0, RecordMode::overdub));
    rig->startTransport();
    ASSERT_TRUE (rig->isPlaying());
    const auto total = (int64_t) std::llround (takeSeconds * rate);
    for (int64_t done = 0; done < total;)
    {
        const auto length = (int) std::min<int64_t> (512, total - done);
        std::vector<float> tone ((size_t) length);
        for (int i = 0; i < length; ++i)
            tone[(size_t) i] = toneLevel * (float) std::sin (juce::MathConstants<double>::twoPi * toneHz * (double) (done + i) / rate);
        CallbackBuffers buffers (2, 2, length);
        buffers.setInputSamples (0, tone);
        buffers.setInputSamples (1, tone);
        buffers.run (*rig);
        rig->ensureTapeChunks(); // the housekeeping timer's part
        done += length;
    }
    rig->stopTransport();
    ASSERT_TRUE (rig->setRecordModeNow (0, RecordMode::off));
}

void startAt (ExportRig& rig, TestAudioDevice& device)
{
    rig->audioDeviceStopped();
    rig->audioDeviceAboutToStart (&device);
}
} // namespace

TEST (TapeRate, ATakeRecordedAt48kHzExportsAtItsPitchAndLengthWhileTheDeviceRunsAt44_1kHz)
{
    ExportRig rig (recordedRate);
    ASSERT_NO_FATAL_FAILURE (recordTheTone (rig, recordedRate));
    TestAudioDevice later (laterRate, 512, 2, 2);
    startAt (rig, later);
    EXPECT_EQ (rig->getTapeSampleRate(), recordedRate);
    EXPECT_TRUE (rig->isTapeAtAnotherRate());

    ScratchFolder folder;
    for (const auto exportRate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (exportRate);
        const auto file = folder.file ("take-" + juce::String ((int) exportRate) + ".wav");
        ASSERT_EQ (rig->exportMix (file, request (wav, exportRate, 24, 1.0)), juce::String());
        const auto audio = readWithSox (file);
        ASSERT_TRUE (audio.has_value());
        ASSERT_EQ ((double) audio->rate, exportRate);

        // The track's fader stands at 0 dB: half the tone's level marks where it sounds.
        const auto heard = testenv::hearTone (audio->samples[0], exportRate, 0.5f * toneLevel);
        EXPECT_NEAR (heard.frequency, toneHz, 0.001 * toneHz) << "the take is exported at another speed";
        EXPECT_NEAR (heard.startSeconds, 0.0, 0.002);
        EXPECT_NEAR (heard.seconds(), takeSeconds, 0.003) << "the take is exported longer or shorter";
        EXPECT_NEAR ((double) audio->samples[0].size() / exportRate, takeSeconds + 1.0, 0.001) << "the take and the tail";
    }
}

// Recording onto a tape at another rate would mix two speeds: overdub and replace are
// refused (and counted, for the window to say so); erasing is not. Back at the tape's
// rate everything can be armed again.
TEST (TapeRate, NothingIsArmedToRecordOntoATapeAtAnotherRate)
{
    ExportRig rig (recordedRate);
    ASSERT_NO_FATAL_FAILURE (recordTheTone (rig, recordedRate));
    rig->setRecordModeNow (1, RecordMode::replace);
    rig->setRecordModeNow (2, RecordMode::erase);

    TestAudioDevice later (laterRate, 512, 2, 2);
    startAt (rig, later);
    EXPECT_EQ (rig->getRecordMode (1), RecordMode::off) << "a track stays armed to record at another rate";
    EXPECT_EQ (rig->getRecordMode (2), RecordMode::erase);

    const auto refusedBefore = rig->getRefusedArmings();
    EXPECT_FALSE (rig->setRecordMode (1, RecordMode::overdub));
    EXPECT_FALSE (rig->setRecordModeNow (3, RecordMode::replace));
    EXPECT_EQ (rig->getRecordMode (1), RecordMode::off);
    EXPECT_EQ (rig->getRecordMode (3), RecordMode::off);
    EXPECT_EQ (rig->getRefusedArmings(), refusedBefore + 2);
    EXPECT_TRUE (rig->setRecordMode (1, RecordMode::erase));
    EXPECT_TRUE (rig->setRecordMode (1, RecordMode::off));
    rig->startTransport();
    EXPECT_FALSE (rig->setRecordMode (1, RecordMode::overdub)) << "refused while playing too";
    EXPECT_EQ (rig->getPendingRecordMode (1), RecordMode::off);
    rig->stopTransport();

    TestAudioDevice again (recordedRate, 512, 2, 2);
    startAt (rig, again);
    EXPECT_FALSE (rig->isTapeAtAnotherRate());
    EXPECT_TRUE (rig->setRecordMode (1, RecordMode::overdub));
    EXPECT_EQ (rig->getRefusedArmings(), refusedBefore + 3);
}

// An empty tape is at no rate of its own: with nothing recorded, or all of it erased to
// silence, it takes the device's.
TEST (TapeRate, AnEmptyTapeTakesTheDevicesRate)
{
    ExportRig rig (recordedRate);
    TestAudioDevice later (laterRate, 512, 2, 2);
    startAt (rig, later);
    EXPECT_EQ (rig->getTapeSampleRate(), laterRate) << "nothing recorded";
    EXPECT_TRUE (rig->setRecordModeNow (0, RecordMode::overdub));
    rig->setRecordModeNow (0, RecordMode::off);

    ExportRig erased (recordedRate);
    ASSERT_NO_FATAL_FAILURE (recordTheTone (erased, recordedRate));
    startAt (erased, later);
    ASSERT_TRUE (erased->isTapeAtAnotherRate());
    ASSERT_TRUE (erased->setRecordModeNow (0, RecordMode::erase));
    erased->locate (0.0);
    erased->startTransport();
    for (int64_t done = 0; done < (int64_t) (takeSeconds * recordedRate) + 512; done += 512)
    {
        CallbackBuffers (2, 2, 512).run (*erased);
        erased->ensureTapeChunks();
    }
    erased->stopTransport();
    ASSERT_EQ (erased->findRecordedLength(), 0) << "the erase left audio on the tape";

    EXPECT_TRUE (erased->setRecordModeNow (0, RecordMode::overdub)) << "the erased tape keeps the old rate";
    EXPECT_EQ (erased->getTapeSampleRate(), laterRate);
}
