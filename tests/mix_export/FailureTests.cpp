// Every way an export can fail: the text it returns, and that a file already at the
// target stays exactly as it was and no temporary file is left behind.
#include "mix_export/ExportRig.h"

using namespace mixexport;

namespace
{
const juce::String noFile = "No export file selected.";
const juce::String nothingRecorded = "There is no recorded audio to export.";
const juce::String cannotReplace = "Could not replace the existing export file.";
const juce::String cannotCreate = "Could not create the export file.";
const juce::String noWriter = "Could not initialise the export writer.";
const juce::String writeFailed = "Failed while writing exported audio.";

juce::MemoryBlock someBytes (size_t size)
{
    juce::MemoryBlock block (size, false);
    for (size_t i = 0; i < size; ++i)
        block[i] = (char) (i * 31 + 11);
    return block;
}

class MixExportFailure : public ::testing::Test
{
protected:
    MixExportFailure() { rig.putConstant (0, 0, 48000, 0.25f, 0.25f); }

    // A file the user already has at the target.
    juce::File existingTarget (const juce::String& name = "mix.wav")
    {
        const auto target = folder.file (name);
        const auto bytes = someBytes (5000);
        EXPECT_TRUE (target.replaceWithData (bytes.getData(), bytes.getSize()));
        return target;
    }

    void expectUntouched (const juce::File& target, const juce::String& namesBefore)
    {
        EXPECT_TRUE (contentsOf (target) == someBytes (5000)) << "the existing file changed";
        EXPECT_EQ (namesIn (folder.path()), namesBefore) << "nothing added or left in the folder";
    }

    ExportRig rig { 48000.0 };
    ScratchFolder folder;
};
} // namespace

TEST_F (MixExportFailure, NoFileChosen)
{
    EXPECT_EQ (rig->exportMix (juce::File(), request (wav, 48000.0, 24, 2.0)), noFile);
}

TEST_F (MixExportFailure, NothingAboveTheSilenceThresholdTouchesNoFile)
{
    ExportRig quiet (48000.0);
    const auto target = existingTarget();
    const auto absent = folder.file ("new.wav");
    const auto names = namesIn (folder.path());

    EXPECT_EQ (quiet->exportMix (target, request (wav, 48000.0, 24, 2.0)), nothingRecorded) << "empty tape";

    quiet.putConstant (1, 0, 1000, 1.0e-5f, -1.0e-5f); // at the threshold, not above it
    quiet.putConstant (3, 500, 10, -0.9e-5f, 0.0f);
    EXPECT_EQ (quiet->exportMix (target, request (wav, 48000.0, 24, 2.0)), nothingRecorded);
    EXPECT_EQ (quiet->exportMix (absent, request (aiff, 44100.0, 16, 1.0)), nothingRecorded);

    expectUntouched (target, names);
    EXPECT_FALSE (absent.exists());
}

TEST_F (MixExportFailure, TargetThatIsAFolder)
{
    const auto target = folder.file ("mix.wav");
    ASSERT_TRUE (target.createDirectory());

    EXPECT_EQ (rig->exportMix (target, request (wav, 48000.0, 24, 2.0)), cannotCreate);
    EXPECT_TRUE (target.isDirectory());
    EXPECT_EQ (namesIn (target), "");
    EXPECT_EQ (namesIn (folder.path()), "mix.wav");
}

TEST_F (MixExportFailure, TargetInAFolderThatDoesNotExist)
{
    const auto target = folder.file ("missing").getChildFile ("mix.wav");
    EXPECT_EQ (rig->exportMix (target, request (wav, 48000.0, 24, 2.0)), cannotCreate);
    EXPECT_FALSE (target.getParentDirectory().exists());
}

TEST_F (MixExportFailure, WriterThatCannotBeMade)
{
    struct WriterCase
    {
        int formatId;
        double rate;
        int bits;
    };
    const WriterCase cases[] = {
        { wav, 48000.0, 12 },
        { aiff, 44100.0, 32 }, // AIFF has no 32-bit integer samples
        { wav, 48000.0, 0 },
        { wav, 12345.0, 16 },  // a rate the format does not offer
        { aiff, 0.5, 24 },     // counts as 1 Hz
        { wav, 1.0e10, 24 },   // nothing is prepared for a rate that cannot be written
    };

    const auto target = existingTarget();
    const auto names = namesIn (folder.path());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.formatId << " " << c.rate << " Hz " << c.bits << " bit");
        EXPECT_EQ (rig->exportMix (target, request (c.formatId, c.rate, c.bits, 1.0)), noWriter);
        expectUntouched (target, names);
    }
}

// The disk fills up part way: the write fails, the file the user had stays.
TEST_F (MixExportFailure, WriteThatFailsPartWay)
{
    const auto req = request (wav, 48000.0, 16, 2.0);
    const auto reference = folder.file ("reference.wav");
    ASSERT_EQ (rig->exportMix (reference, req), juce::String());
    const auto size = reference.getSize();
    ASSERT_GT (size, 100000);

    const auto target = existingTarget();
    const auto names = namesIn (folder.path());
    const auto exportInChild = [&] (int64_t limit)
    {
        ChildLimits limits;
        limits.fileSizeLimit = limit;
        return runInChild ([&] { return rig->exportMix (target, req); }, limits);
    };

    // Cut in the middle of the audio, and one byte short of the end, where only the last
    // flush of the stream fails.
    for (const auto limit : { size / 2, size - 1 })
    {
        SCOPED_TRACE (testing::Message() << "limit " << limit << " of " << size);
        const auto result = exportInChild (limit);
        ASSERT_TRUE (result.ran) << result.text;
        EXPECT_EQ (result.text, writeFailed);
        expectUntouched (target, names);
    }

    // With just enough room the same export succeeds.
    const auto result = exportInChild (size);
    ASSERT_TRUE (result.ran) << result.text;
    EXPECT_EQ (result.text, juce::String());
    EXPECT_TRUE (contentsOf (target) == contentsOf (reference));
    EXPECT_EQ (namesIn (folder.path()), names);
}

// A folder that does not let the exporting user create files: no temporary file can be
// made beside the target.
TEST_F (MixExportFailure, FolderWithoutWriteAccess)
{
    const auto target = existingTarget();
    const auto names = namesIn (folder.path());
    ASSERT_EQ (::chmod (folder.path().getFullPathName().toRawUTF8(), 0555), 0);

    ChildLimits limits;
    limits.asOtherUser = ::geteuid() == 0; // root would write anyway
    const auto result = runInChild ([&] { return rig->exportMix (target, request (wav, 48000.0, 24, 1.0)); }, limits);
    ::chmod (folder.path().getFullPathName().toRawUTF8(), 0755);

    ASSERT_TRUE (result.ran) << result.text;
    EXPECT_EQ (result.text, cannotCreate);
    expectUntouched (target, names);
}

// A shared folder (sticky bit) where the exporting user may create files but not replace
// another user's file: the render completes, the replace fails.
TEST_F (MixExportFailure, ExistingFileThatCannotBeReplaced)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to make a file that another user owns";

    const auto target = existingTarget();
    const auto names = namesIn (folder.path());
    ASSERT_EQ (::chmod (folder.path().getFullPathName().toRawUTF8(), 01777), 0);

    ChildLimits limits;
    limits.asOtherUser = true;
    const auto result = runInChild ([&] { return rig->exportMix (target, request (aiff, 44100.0, 24, 1.0)); }, limits);
    ::chmod (folder.path().getFullPathName().toRawUTF8(), 0755);

    ASSERT_TRUE (result.ran) << result.text;
    EXPECT_EQ (result.text, cannotReplace);
    expectUntouched (target, names);
}
