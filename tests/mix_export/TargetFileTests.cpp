// What an export does to the file at its target and around it: a symbolic link is written
// through and stays, the permission bits stay, a read-only file is refused, names up to
// the file system's limit work, and an export killed half-way leaves nothing behind. The
// same rules hold for the hidden named version used where nameless files are not possible.
#include "mix_export/ExportRig.h"

#include "engine/FileReplacement.h"

#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

using namespace mixexport;

namespace
{
const juce::String cannotReplace = "Could not replace the existing export file.";
const juce::String cannotCreate = "Could not create the export file.";

mode_t modeOf (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? info.st_mode & 07777 : 0;
}

mode_t currentUmask()
{
    const auto mask = ::umask (022);
    ::umask (mask);
    return mask;
}

juce::MemoryBlock bytesOf (const char* text)
{
    return juce::MemoryBlock (text, std::strlen (text));
}

// Written in place: the framework's own replacing writes need room for a longer name.
void writeInPlace (const juce::File& file, const char* text)
{
    std::ofstream (file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc) << text;
}

juce::String linkText (const juce::File& link)
{
    return link.getNativeLinkedTarget();
}

// A name of exactly `length` characters ending in ".wav".
juce::String nameOfLength (int length)
{
    return juce::String::repeatedString ("n", length - 4) + ".wav";
}

// An engine with some tape on it and the file its export gives in a folder of its own, to
// compare every other export against.
class ExportTarget : public ::testing::Test
{
protected:
    ExportTarget()
    {
        rig.putOnTape (0, 0, 20000, [] (int64_t p) { return 0.3f * (float) std::sin (0.01 * (double) p); },
                       [] (int64_t p) { return -0.2f * (float) std::cos (0.013 * (double) p); });
        const auto file = referenceFolder.file ("reference.wav");
        EXPECT_EQ (rig->exportMix (file, req), juce::String());
        reference = contentsOf (file);
        EXPECT_GT (reference.getSize(), 1000u);
    }

    juce::String exportTo (const juce::File& target) { return rig->exportMix (target, req); }

    juce::File existing (const juce::String& name, const char* text = "the user's own file")
    {
        const auto file = folder.file (name);
        EXPECT_TRUE (file.replaceWithData (text, std::strlen (text)));
        return file;
    }

    const ExportSettings req = request (wav, 48000.0, 16, 0.5);
    ExportRig rig { 48000.0 };
    ScratchFolder folder, referenceFolder;
    juce::MemoryBlock reference;
};
} // namespace

TEST_F (ExportTarget, ReadOnlyFileIsRefusedAndStaysAsItWas)
{
    for (const mode_t mode : { 0444, 0400, 0555 })
    {
        SCOPED_TRACE (testing::Message() << std::oct << mode);
        const auto target = existing ("mix.wav");
        ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), mode), 0);
        const auto names = namesIn (folder.path());

        EXPECT_EQ (exportTo (target), cannotReplace);
        EXPECT_TRUE (contentsOf (target) == bytesOf ("the user's own file"));
        EXPECT_EQ (modeOf (target), mode);
        EXPECT_EQ (namesIn (folder.path()), names);

        ::chmod (target.getFullPathName().toRawUTF8(), 0644);
    }
}

TEST_F (ExportTarget, SymbolicLinkIsWrittenThroughAndStays)
{
    struct LinkCase
    {
        const char* name;
        bool absolute;      // the link holds an absolute path, else one relative to its folder
        bool chained;       // a link to a link
        bool fileExists;    // the linked file exists already
    };
    const LinkCase cases[] {
        { "relative", false, false, true },
        { "absolute", true, false, true },
        { "chain", false, true, true },
        { "dangling", false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchFolder here;
        const auto takes = here.file ("takes");
        ASSERT_TRUE (takes.createDirectory());
        const auto real = takes.getChildFile ("take.wav");
        if (c.fileExists)
        {
            ASSERT_TRUE (real.replaceWithText ("older take"));
        }

        const auto link = here.file ("mix.wav");
        const auto firstHop = c.chained ? here.file ("hop.wav") : link;
        ASSERT_TRUE (real.createSymbolicLink (firstHop, c.absolute ? real.getFullPathName() : "takes/take.wav", false));
        if (c.chained)
        {
            ASSERT_TRUE (firstHop.createSymbolicLink (link, "hop.wav", false));
        }
        const auto linkBefore = linkText (link);

        ASSERT_EQ (exportTo (link), juce::String());

        EXPECT_TRUE (link.isSymbolicLink());
        EXPECT_EQ (linkText (link), linkBefore);
        EXPECT_TRUE (contentsOf (real) == reference) << "the linked file holds the export";
        EXPECT_EQ (namesIn (takes), "take.wav");
        EXPECT_EQ (namesIn (here.path()), c.chained ? "hop.wav, mix.wav, takes" : "mix.wav, takes");
    }
}

TEST_F (ExportTarget, ReplacedFileKeepsItsPermissionBits)
{
    for (const mode_t mode : { 0600, 0640, 0664, 0666, 0604 })
    {
        SCOPED_TRACE (testing::Message() << std::oct << mode);
        const auto target = existing ("mix.wav");
        ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), mode), 0);

        ASSERT_EQ (exportTo (target), juce::String());
        EXPECT_EQ (modeOf (target), mode);
        EXPECT_TRUE (contentsOf (target) == reference);
        EXPECT_EQ (namesIn (folder.path()), "mix.wav");
    }

    // A new file gets what the user's umask leaves of read and write for everyone.
    const auto fresh = folder.file ("fresh.wav");
    ASSERT_EQ (exportTo (fresh), juce::String());
    EXPECT_EQ (modeOf (fresh), 0666 & ~currentUmask());
}

TEST_F (ExportTarget, NamesUpToTheFileSystemsLimitExport)
{
    for (const int length : { 242, 247, 250, 255 })
    {
        SCOPED_TRACE (length);
        const auto target = folder.file (nameOfLength (length));
        ASSERT_EQ (target.getFileName().length(), length);

        ASSERT_EQ (exportTo (target), juce::String()) << "a new file";
        EXPECT_TRUE (contentsOf (target) == reference);

        writeInPlace (target, "older");
        ASSERT_EQ (target.loadFileAsString(), "older");
        ASSERT_EQ (exportTo (target), juce::String()) << "over an existing file";
        EXPECT_TRUE (contentsOf (target) == reference);
        EXPECT_EQ (namesIn (folder.path()), target.getFileName());
        ASSERT_TRUE (target.deleteFile());
    }

    // One character more is not a name this file system takes.
    EXPECT_EQ (exportTo (folder.file (nameOfLength (256))), cannotCreate);
    EXPECT_EQ (namesIn (folder.path()), "");
}

// The user closes the program, or it dies, in the middle of a long export.
TEST_F (ExportTarget, KilledExportLeavesNothingBehind)
{
    // A minute of tape and the longest tail: about 25 MB to write, long enough to catch.
    rig.putConstant (1, 0, 60 * 48000, 0.1f, 0.1f);
    const auto target = existing ("mix.wav");
    const auto names = namesIn (folder.path());
    const auto folderPath = folder.path().getFullPathName();

    const auto child = ::fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        rig->exportMix (target, request (wav, 48000.0, 24, 30.0));
        ::_exit (0);
    }

    // Wait until the child has a file open in the folder with audio in it, then kill it.
    const auto fds = juce::File ("/proc/" + juce::String (child) + "/fd");
    bool caught = false;
    for (int round = 0; round < 100000 && ! caught; ++round)
    {
        int status = 0;
        if (::waitpid (child, &status, WNOHANG) == child)
            break;
        for (const auto& fd : fds.findChildFiles (juce::File::findFiles, false))
        {
            const auto opened = fd.getNativeLinkedTarget();
            struct stat info {};
            if (opened.startsWith (folderPath + "/") && ::stat (fd.getFullPathName().toRawUTF8(), &info) == 0
                && info.st_size > 100000)
                caught = true;
        }
        if (! caught)
            std::this_thread::sleep_for (std::chrono::microseconds (200));
    }

    ::kill (child, SIGKILL);
    int status = 0;
    ::waitpid (child, &status, 0);
    ASSERT_TRUE (caught) << "the export ended before it could be interrupted";

    EXPECT_EQ (namesIn (folder.path()), names);
    EXPECT_TRUE (contentsOf (target) == bytesOf ("the user's own file"));
}

// Where the file system cannot make a nameless file, the new version is a short hidden
// file beside the target; the same rules hold and nothing is left after either outcome.
TEST (FileReplacement, NamedVersionKeepsTheSameRules)
{
    for (const bool allowUnnamed : { true, false })
    {
        SCOPED_TRACE (allowUnnamed ? "nameless" : "named");
        ScratchFolder folder;
        const auto real = folder.file (nameOfLength (255));
        writeInPlace (real, "old");
        ASSERT_EQ (::chmod (real.getFullPathName().toRawUTF8(), 0640), 0);
        const auto link = folder.file ("link.wav");
        ASSERT_TRUE (real.createSymbolicLink (link, real.getFileName(), false));
        const auto names = namesIn (folder.path());

        {
            // Written, then dropped without being put in place.
            FileReplacement replacement (link, allowUnnamed);
            ASSERT_EQ (replacement.getStatus(), FileReplacement::Status::ready);
            EXPECT_EQ (replacement.isUnnamed(), allowUnnamed);
            EXPECT_EQ (replacement.getDestination(), real);
            bool failed = false;
            auto stream = replacement.createOutputStream (failed);
            ASSERT_NE (stream, nullptr);
            EXPECT_TRUE (stream->writeText ("abandoned", false, false, nullptr));
        }
        EXPECT_EQ (real.loadFileAsString(), "old");
        EXPECT_EQ (namesIn (folder.path()), names);

        {
            FileReplacement replacement (link, allowUnnamed);
            bool failed = false;
            {
                auto stream = replacement.createOutputStream (failed);
                ASSERT_NE (stream, nullptr);
                EXPECT_TRUE (stream->writeText ("new take, header to follow", false, false, nullptr));
                EXPECT_TRUE (stream->setPosition (0));
                EXPECT_TRUE (stream->writeText ("NEW", false, false, nullptr));
            }
            EXPECT_FALSE (failed);
            EXPECT_EQ (replacement.commit(), FileReplacement::Status::ready);
        }
        EXPECT_EQ (real.loadFileAsString(), "NEW take, header to follow");
        EXPECT_EQ (modeOf (real), 0640u);
        EXPECT_TRUE (link.isSymbolicLink());
        EXPECT_EQ (namesIn (folder.path()), names);

        // A read-only file: refused before anything is written, and nothing is left.
        ASSERT_EQ (::chmod (real.getFullPathName().toRawUTF8(), 0444), 0);
        {
            FileReplacement replacement (link, allowUnnamed);
            EXPECT_EQ (replacement.getStatus(), FileReplacement::Status::cannotReplace);
            bool failed = false;
            EXPECT_EQ (replacement.createOutputStream (failed), nullptr);
            EXPECT_EQ (replacement.commit(), FileReplacement::Status::cannotReplace);
        }
        EXPECT_EQ (real.loadFileAsString(), "NEW take, header to follow");
        EXPECT_EQ (namesIn (folder.path()), names);
        ::chmod (real.getFullPathName().toRawUTF8(), 0644);
    }
}

// Made read-only while the export was rendering: the finished render does not replace it.
TEST (FileReplacement, FileMadeReadOnlyMeanwhileIsNotReplaced)
{
    for (const bool allowUnnamed : { true, false })
    {
        SCOPED_TRACE (allowUnnamed ? "nameless" : "named");
        ScratchFolder folder;
        const auto target = folder.file ("mix.wav");
        ASSERT_TRUE (target.replaceWithText ("old"));

        FileReplacement replacement (target, allowUnnamed);
        bool failed = false;
        {
            auto stream = replacement.createOutputStream (failed);
            ASSERT_NE (stream, nullptr);
            EXPECT_TRUE (stream->writeText ("new", false, false, nullptr));
        }
        ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0444), 0);

        EXPECT_EQ (replacement.commit(), FileReplacement::Status::cannotReplace);
        EXPECT_EQ (target.loadFileAsString(), "old");
        EXPECT_EQ (namesIn (folder.path()), "mix.wav");
        ::chmod (target.getFullPathName().toRawUTF8(), 0644);
    }
}
