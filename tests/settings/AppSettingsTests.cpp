// The store is a process-wide singleton whose life only goes forward (unconfigured,
// configured, flushed) and every test works on a settings file of its own, so each
// test needs a process and a temporary HOME of its own, as ctest gives it.
#include <gtest/gtest.h>

#include "engine/AppSettings.h"
#include "support/BoundedWaits.h"
#include "support/FolderContents.h"
#include "support/SettingsFile.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <unistd.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

namespace
{
// Built-in ARGB colour for tracks 0 to 3, indexed by track; an index outside 0..3 reads the
// nearest end, as TrackColoursAreStoredAsSignedArgbAndTheIndexIsClamped requires.
constexpr uint32_t defaultColours[] { 0xffff5c5cu, 0xffffb84du, 0xff5ee9c4u, 0xff5e92ffu };

// Runs another copy of the program's settings store (tests/settings/another-copy) on this
// test's HOME, to its end; whether it ended by itself with success, and if not what it said.
::testing::AssertionResult runAnotherCopy (const juce::StringArray& arguments)
{
    // The first element is the executable path given by the build, and the arguments follow it, so
    // runBounded gets a whole command line.
    juce::StringArray command { VELLORAN_PROGRAM };
    command.addArray (arguments);
    const auto described = "another-copy " + arguments.joinIntoString (" ");
    const auto run = testenv::runBounded (command, 60000.0);
    // Comparing with optional<int>(0) is true only for a present exit code of 0. An empty optional
    // compares unequal, so a child killed by a signal or never ending fails.
    if (run.exitCode == std::optional<int> (0))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << described << " ended "
                                         << (run.exitCode.has_value() ? "with " + juce::String (*run.exitCode) : juce::String ("by a signal or not at all"))
                                         << "; it said:\n" << run.text();
}

juce::File homeFolder()
{
    // HOME is the per-test temporary folder that SetUp checks. An unset HOME gives a File from an
    // empty string, which SetUp's checks then reject.
    const char* home = std::getenv ("HOME");
    return juce::File (home != nullptr ? juce::String (home) : juce::String());
}

juce::File expectedSettingsFile()
{
    return homeFolder().getChildFile (".config").getChildFile ("Velloran Tape").getChildFile ("Velloran Tape.settings");
}

void writeSettingsFile (std::initializer_list<std::pair<const char*, const char*>> values)
{
    // Values are given as text, so hand edits such as "abc" or "95.7" can be put in the file
    // exactly as written.
    testenv::writeSettingsFile (expectedSettingsFile(), values);
}

// What the file on disk holds for a key, independent of the store's memory.
std::optional<juce::String> valueOnDisk (const juce::String& key)
{
    // Parses the file afresh on every call, so the result shows what was saved, not what the store
    // holds in memory. A missing or unparsable file gives nullopt.
    const auto root = juce::parseXML (expectedSettingsFile());
    if (root == nullptr)
        return std::nullopt;

    // Walks the VALUE children of the root in order and answers from the first one whose name
    // attribute equals key exactly; the comparison is case-sensitive.
    for (auto* entry : root->getChildWithTagNameIterator ("VALUE"))
    {
        if (entry->getStringAttribute ("name") != key)
            continue;

        // A value saved as an element, such as the device state, comes back as one-line XML
        // without a header, which juce::parseXML can read again. Plain values come from the val
        // attribute.
        if (auto* child = entry->getFirstChildElement())
            return child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

        // An entry without val gives an empty string here, not nullopt, so a key that is present
        // but empty stays distinct from a missing key.
        return entry->getStringAttribute ("val");
    }

    return std::nullopt;
}

// Sets an environment variable for one scope and puts back what was there.
class ScopedEnvironment
{
public:
    // Only the pointer is kept, so name must outlive the object; string literals are used here.
    ScopedEnvironment (const char* variableName, const char* value) : name (variableName)
    {
        // The old value is copied into a std::string because setenv and unsetenv may invalidate
        // the pointer that getenv returned.
        if (const char* old = std::getenv (name))
            previous = old;
        // nullptr removes the variable for the scope, which the XDG test uses for its unset case.
        // An empty string sets it to empty, which is a different case.
        if (value != nullptr)
            ::setenv (name, value, 1);
        else
            ::unsetenv (name);
    }

    // Restoring in the destructor puts the old value back even when an ASSERT returns from the
    // test early.
    ~ScopedEnvironment()
    {
        if (previous.has_value())
            ::setenv (name, previous->c_str(), 1);
        else
            ::unsetenv (name);
    }

private:
    const char* name;
    std::optional<std::string> previous;
};

// Compares field by field with EXPECT, so one call reports each field that differs rather than
// stopping at the first.
void expectExport (const ExportSettings& actual, const ExportSettings& expected)
{
    EXPECT_EQ (actual.formatId, expected.formatId);
    EXPECT_EQ (actual.sampleRate, expected.sampleRate);
    EXPECT_EQ (actual.bitDepth, expected.bitDepth);
    EXPECT_EQ (actual.tailSeconds, expected.tailSeconds);
}

// What a store with nothing stored gives.
void expectBuiltInDefaults (AppSettings& settings)
{
    // Built-in values: 120 bpm, 4 beats per bar, metronome off and count-in on. The export
    // defaults are format 1, 44100 Hz, 24 bit and a 2 s tail; ExportSettingsAreNormalisedOnWrite
    // also expects these fields when the written values are not valid.
    EXPECT_EQ (settings.getDefaultBpm(), 120);
    EXPECT_EQ (settings.getDefaultBeatsPerBar(), 4);
    EXPECT_FALSE (settings.getDefaultMetronomeEnabled());
    EXPECT_TRUE (settings.getDefaultCountInEnabled());
    expectExport (settings.getExportSettings(), { 1, 44100.0, 24, 2.0 });
    for (int track = 0; track < 4; ++track)
        EXPECT_EQ (settings.getTrackColourArgb (track), defaultColours[track]) << "track " << track;
}

struct ChangeCounter final : juce::ChangeListener
{
    // Registers with the singleton for the counter's whole life and unregisters in the destructor,
    // so no callback reaches a destroyed counter. It is created inside a test body, after the
    // fixture's JUCE runtime exists.
    ChangeCounter() { AppSettings::getInstance().addChangeListener (this); }
    ~ChangeCounter() override { AppSettings::getInstance().removeChangeListener (this); }

    // Counts deliveries, not writes. A ChangeBroadcaster folds every change message sent before
    // one dispatch into a single callback, so a setExportSettings that touches four keys adds one.
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    // Delivers a change message that has been sent and is still waiting in the queue.
    int deliver()
    {
        // dispatchPendingMessages runs a pending callback synchronously on this thread, so count
        // can be read right after without running the message loop. With nothing pending, the
        // count stays as it was.
        AppSettings::getInstance().dispatchPendingMessages();
        return count;
    }

    int count = 0;
};

class SettingsStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Function-static, so it counts tests across the whole process: the first test to run gets
        // 1 and every later one is skipped.
        static int testsInThisProcess = 0;
        if (++testsInThisProcess > 1)
            GTEST_SKIP() << "needs a process of its own (run it through ctest or with --gtest_filter)";

        // Never let the store near the real user's settings.
        const auto* account = ::getpwuid (::getuid());
        // Compares HOME with the account's home from the password database. A run without a
        // temporary HOME stops here, before the store is touched.
        ASSERT_NE (account, nullptr);
        ASSERT_NE (homeFolder(), juce::File (account->pw_dir));
        // HOME must be an existing directory so that files and folders can be created below it.
        ASSERT_TRUE (homeFolder().isDirectory());
    }

    // Returns the singleton without configuring it, which the unconfigured lifecycle test needs;
    // configuredStore configures it first.
    static AppSettings& store() { return AppSettings::getInstance(); }

    static AppSettings& configuredStore()
    {
        // Called on each use, including after flush. Several tests rely on a flushed store
        // accepting configureStorage again and reading the file afresh.
        store().configureStorage();
        return store();
    }

    // Fixture members are built before SetUp and destroyed after the test. The message manager
    // therefore exists for every use of the store's change broadcaster and for the dispatch loop
    // in ChangeMessagesArriveThroughTheMessageQueue.
    juce::ScopedJuceInitialiser_GUI juceRuntime;
};

// ---------------------------------------------------------------------------------------
// Defaults and location

TEST_F (SettingsStore, FreshUserGetsDefaultsWithoutCreatingAFile)
{
    // Configuring and reading alone must create neither the file nor its folders, which the last
    // check confirms.
    auto& settings = configuredStore();

    expectBuiltInDefaults (settings);
    for (int track = 0; track < 4; ++track)
        EXPECT_EQ (AppSettings::getDefaultTrackColourArgb (track), defaultColours[track]) << "track " << track;
    // With no stored device state, the loader gives null rather than an empty element.
    EXPECT_EQ (settings.loadAudioDeviceState(), nullptr);

    EXPECT_FALSE (expectedSettingsFile().exists());
}

TEST_F (SettingsStore, SettingsLiveInTheUsersConfigFolder)
{
    // getSettingsFile is static and gives the path without configuring, so it can be called before
    // anything exists on disk.
    EXPECT_EQ (AppSettings::getSettingsFile(), expectedSettingsFile());

    auto& settings = configuredStore();
    // One write saves at once: the file and its parent folders exist right after it, without a
    // flush.
    settings.setDefaultBpm (99);

    ASSERT_NE (settings.getPropertiesFile(), nullptr);
    EXPECT_EQ (settings.getPropertiesFile()->getFile(), expectedSettingsFile());
    EXPECT_TRUE (expectedSettingsFile().existsAsFile());
    // Nothing may be created directly under HOME with the program's folder name; the file goes
    // only under .config.
    EXPECT_FALSE (homeFolder().getChildFile ("Velloran Tape").exists());
    EXPECT_EQ (valueOnDisk ("defaultBpm"), juce::String ("99"));
}

TEST_F (SettingsStore, ConfigurationFolderFollowsXdgConfigHomeWhenItIsAbsolute)
{
    const auto home = homeFolder();
    const auto usual = expectedSettingsFile();
    const auto elsewhere = home.getChildFile ("elsewhere");
    const auto inElsewhere = elsewhere.getChildFile ("Velloran Tape").getChildFile ("Velloran Tape.settings");

    struct Case
    {
        const char* value; // nullptr: not set
        juce::File expected;
    };
    // These std::strings outlive cases, whose char pointers point into them.
    const auto elsewhereText = elsewhere.getFullPathName().toStdString();
    // A trailing slash must lead to the same file: "<HOME>/elsewhere/" and "<HOME>/elsewhere" both
    // give inElsewhere.
    const auto withSlash = elsewhereText + "/";
    const Case cases[] {
        { nullptr, usual },
        { elsewhereText.c_str(), inElsewhere },
        { withSlash.c_str(), inElsewhere },
        { "", usual },
        { "elsewhere", usual },   // relative: not a valid value
        { "~/elsewhere", usual }, // a shell would have expanded it
    };
    // Each case sets the variable in a scope of its own, so the next case starts from the
    // environment the test had before the loop.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value != nullptr ? c.value : "(unset)");
        ScopedEnvironment xdg ("XDG_CONFIG_HOME", c.value);
        EXPECT_EQ (AppSettings::getSettingsFile(), c.expected);
    }

    // The store reads and writes there.
    ScopedEnvironment xdg ("XDG_CONFIG_HOME", elsewhereText.c_str());
    // Writes directly to the file under the variable's folder, because expectedSettingsFile and
    // writeSettingsFile always point at the usual one.
    testenv::writeSettingsFile (inElsewhere, { { "defaultBpm", "97" } });
    // Configured while the variable is set, so the store resolves its file through it; reading 97
    // shows that it read from there.
    auto& settings = configuredStore();
    EXPECT_EQ (settings.getDefaultBpm(), 97);
    settings.setDefaultBeatsPerBar (5);
    settings.flush();
    // flush saves whatever is pending, so the key must be in the file under the variable's folder,
    // and nothing may appear at the usual place.
    EXPECT_TRUE (juce::parseXML (inElsewhere)->toString().contains ("defaultBeatsPerBar"));
    EXPECT_FALSE (usual.exists());
}

// People keep their settings in a folder of their own and link them into place.
TEST_F (SettingsStore, LinkedSettingsFileIsWrittenThroughAndTheLinkStays)
{
    // The store's usual path becomes a symbolic link in each case, while the real file lives in
    // HOME/dotfiles.
    const auto link = expectedSettingsFile();
    const auto mine = homeFolder().getChildFile ("dotfiles");
    ASSERT_TRUE (mine.createDirectory());
    ASSERT_TRUE (link.getParentDirectory().createDirectory());

    struct Case
    {
        const char* name;
        const char* linkText;
        juce::File real;
        bool exists;
    };
    // In the relative case, the link text resolves from HOME/.config/<program folder>, two levels
    // up, to HOME/dotfiles/velloran.xml. In the absolute case, nullptr means the real file's full
    // path is used. In the dangling case, the link points to a file that does not exist yet.
    const Case cases[] {
        { "relative", "../../dotfiles/velloran.xml", mine.getChildFile ("velloran.xml"), true },
        { "absolute", nullptr, mine.getChildFile ("absolute.xml"), true },
        { "dangling", "../../dotfiles/new.xml", mine.getChildFile ("new.xml"), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Only existing targets hold bpm 88. The dangling target must read as the built-in 120,
        // and the save must create it.
        if (c.exists)
            testenv::writeSettingsFile (c.real, { { "defaultBpm", "88" } });
        const auto target = c.linkText != nullptr ? juce::String (c.linkText) : c.real.getFullPathName();
        // The last argument replaces the link left by the previous case, so each case starts with
        // a link to its own target.
        ASSERT_TRUE (juce::File::createSymbolicLink (link, target, true));

        // Configured again for each case: the previous case's flush closed the store, so this
        // reads through the new link.
        auto& settings = configuredStore();
        EXPECT_EQ (settings.getDefaultBpm(), c.exists ? 88 : 120);
        settings.setDefaultBeatsPerBar (6);
        settings.flush();

        // The save must write through to the target: the link stays a link with the same text, not
        // a regular file put in its place.
        EXPECT_TRUE (link.isSymbolicLink());
        EXPECT_EQ (link.getNativeLinkedTarget(), target);
        const auto saved = juce::parseXML (c.real);
        ASSERT_NE (saved, nullptr);
        EXPECT_TRUE (saved->toString().contains ("defaultBeatsPerBar"));
        // defaultBpm is in the saved file only where the target already held it (88), since the
        // dangling target started empty.
        EXPECT_EQ (saved->toString().contains ("defaultBpm"), c.exists);
        // The link's folder holds only the link, and no name in the target's folder contains
        // "temp", so a save leaves no temporary file on either side.
        EXPECT_EQ (testenv::namesIn (link.getParentDirectory()), "Velloran Tape.settings");
        EXPECT_EQ (testenv::namesIn (mine).contains ("temp"), false);
    }
}

// ---------------------------------------------------------------------------------------
// Normalisation on write, saved at once

TEST_F (SettingsStore, StartupDefaultsAreClampedOnWriteAndSavedAtOnce)
{
    auto& settings = configuredStore();

    struct Case { int written, stored; };
    // Bpm clamps to 30..300: 10 stores 30, 1000 stores 300, and 30, 300 and 140 pass unchanged.
    // Each result is checked both in memory and on disk right after the write.
    for (const auto c : { Case { 10, 30 }, Case { 1000, 300 }, Case { 30, 30 }, Case { 300, 300 }, Case { 140, 140 } })
    {
        settings.setDefaultBpm (c.written);
        EXPECT_EQ (settings.getDefaultBpm(), c.stored) << "bpm " << c.written;
        EXPECT_EQ (valueOnDisk ("defaultBpm"), juce::String (c.stored)) << "bpm " << c.written;
    }

    // Beats per bar clamps to 1..16: 0 and -5 store 1, 20 stores 16, and 1, 16 and 7 pass
    // unchanged.
    for (const auto c : { Case { 0, 1 }, Case { -5, 1 }, Case { 20, 16 }, Case { 1, 1 }, Case { 16, 16 }, Case { 7, 7 } })
    {
        settings.setDefaultBeatsPerBar (c.written);
        EXPECT_EQ (settings.getDefaultBeatsPerBar(), c.stored) << "beats " << c.written;
        EXPECT_EQ (valueOnDisk ("defaultBeatsPerBar"), juce::String (c.stored)) << "beats " << c.written;
    }

    // The booleans are set both ways, and memory must follow each write.
    settings.setDefaultMetronomeEnabled (true);
    settings.setDefaultCountInEnabled (false);
    EXPECT_TRUE (settings.getDefaultMetronomeEnabled());
    EXPECT_FALSE (settings.getDefaultCountInEnabled());
    settings.setDefaultMetronomeEnabled (false);
    settings.setDefaultCountInEnabled (true);
    EXPECT_FALSE (settings.getDefaultMetronomeEnabled());
    EXPECT_TRUE (settings.getDefaultCountInEnabled());
}

TEST_F (SettingsStore, ExportSettingsAreNormalisedOnWrite)
{
    auto& settings = configuredStore();

    struct Case { ExportSettings written, stored; };
    // These cases require the following. An unknown format id becomes 1. A rate less than 1 Hz
    // from 48000 becomes 48000 (47999.5 and 48000.9), while 47999.0, 96000 and 0 become 44100. Bit
    // depths other than 16 and 24 become 24. Tails other than 1, 2, 4 and 8 s become 2. Fields
    // fall back independently: in the first case, 32 bit and 3 s fall back while the rate snaps to
    // 48000.
    const Case cases[] {
        { { 7, 47999.5, 32, 3.0 }, { 1, 48000.0, 24, 2.0 } },
        { { 2, 47999.0, 16, 8.0 }, { 2, 44100.0, 16, 8.0 } }, // exactly 1 Hz off is not 48 kHz
        { { 2, 48000.9, 24, 1.0 }, { 2, 48000.0, 24, 1.0 } },
        { { 1, 44100.0, 16, 4.0 }, { 1, 44100.0, 16, 4.0 } },
        { { 0, 96000.0, 0, 4.5 }, { 1, 44100.0, 24, 2.0 } },
        { { -2, 0.0, 8, 0.0 }, { 1, 44100.0, 24, 2.0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "written " << c.written.formatId << ", " << c.written.sampleRate << ", "
                                         << c.written.bitDepth << ", " << c.written.tailSeconds);
        // The static normalised must give exactly what the setter stores, so a caller can predict
        // a write without a store.
        expectExport (AppSettings::normalised (c.written), c.stored);

        settings.setExportSettings (c.written);
        expectExport (settings.getExportSettings(), c.stored);
        EXPECT_EQ (valueOnDisk ("exportFormatId"), juce::String (c.stored.formatId));
        // Rates and tails are compared after reading the stored text as a double. A missing key
        // gives "" and so 0.0, which matches none of the expected values.
        EXPECT_EQ (valueOnDisk ("exportSampleRate").value_or ("").getDoubleValue(), c.stored.sampleRate);
        EXPECT_EQ (valueOnDisk ("exportBitDepth"), juce::String (c.stored.bitDepth));
        EXPECT_EQ (valueOnDisk ("exportTailSeconds").value_or ("").getDoubleValue(), c.stored.tailSeconds);
    }
}

TEST_F (SettingsStore, GenericWritesAreNormalisedByKey)
{
    auto& settings = configuredStore();

    // setValue by key follows the same rules as the typed setters. 1000 bpm stores 300, 0 beats
    // stores 1, format 5 stores 1, 47999.5 Hz stores 48000 and 3 s stores 2; 16 bit is valid and
    // is kept.
    settings.setValue ("defaultBpm", 1000);
    settings.setValue ("defaultBeatsPerBar", 0);
    settings.setValue ("exportFormatId", 5);
    settings.setValue ("exportSampleRate", 47999.5);
    settings.setValue ("exportBitDepth", 16);
    settings.setValue ("exportTailSeconds", 3.0);

    EXPECT_EQ (settings.getDefaultBpm(), 300);
    EXPECT_EQ (settings.getDefaultBeatsPerBar(), 1);
    expectExport (settings.getExportSettings(), { 1, 48000.0, 16, 2.0 });
}

// ---------------------------------------------------------------------------------------
// Reading what is in the file

TEST_F (SettingsStore, HandEditedValuesAreReadLiterally)
{
    // 0x80112233 is negative as a signed 32-bit value, and its decimal text is what the file
    // holds. Reading it back must give the same bits as unsigned.
    const auto oddColour = static_cast<int32_t> (0x80112233u);
    const auto oddColourText = juce::String (oddColour);
    // None of these values is clamped or normalised on read: 500 bpm, format 7, 12345.5 Hz, 32 bit
    // and a 3 s tail all come back as written.
    writeSettingsFile ({ { "defaultBpm", "500" },
                         { "DefaultBeatsPerBar", "9" }, // keys are case-sensitive
                         { "defaultMetronomeEnabled", "1" },
                         { "defaultCountInEnabled", "0" },
                         { "exportFormatId", "7" },
                         { "exportSampleRate", "12345.5" },
                         { "exportBitDepth", "32" },
                         { "exportTailSeconds", "3" },
                         { "trackColour2", oddColourText.toRawUTF8() } });

    auto& settings = configuredStore();

    EXPECT_EQ (settings.getDefaultBpm(), 500);
    // The key with different case is a different key, so beats per bar stays at the built-in 4.
    EXPECT_EQ (settings.getDefaultBeatsPerBar(), 4);
    EXPECT_TRUE (settings.getDefaultMetronomeEnabled());
    EXPECT_FALSE (settings.getDefaultCountInEnabled());
    expectExport (settings.getExportSettings(), { 7, 12345.5, 32, 3.0 });
    EXPECT_EQ (settings.getTrackColourArgb (2), 0x80112233u);
    // Tracks without a key in the file keep their built-in colour.
    EXPECT_EQ (settings.getTrackColourArgb (1), defaultColours[1]);
}

TEST_F (SettingsStore, UnreadableFileGivesDefaultsAndTheFirstWriteReplacesIt)
{
    ASSERT_TRUE (expectedSettingsFile().getParentDirectory().createDirectory());
    // The text is not XML, and reading must fall back to defaults rather than fail.
    ASSERT_TRUE (expectedSettingsFile().replaceWithText ("this is not a settings file"));

    auto& settings = configuredStore();
    EXPECT_EQ (settings.getDefaultBpm(), 120);
    expectExport (settings.getExportSettings(), { 1, 44100.0, 24, 2.0 });

    // The first write saves a readable file in its place.
    settings.setDefaultBpm (100);
    EXPECT_EQ (valueOnDisk ("defaultBpm"), juce::String ("100"));
}

TEST_F (SettingsStore, FileIsReadAtTheFirstAccessAfterConfiguring)
{
    // The file is written after configuring, yet its value is seen: configuring does not read the
    // file, the first access does.
    store().configureStorage();
    writeSettingsFile ({ { "defaultBpm", "95" } });

    EXPECT_EQ (store().getDefaultBpm(), 95);
}

TEST_F (SettingsStore, HandEditsThatAreNotNumbersReadAsTheDefault)
{
    // Each entry is text that does not read as a number, and each must give its built-in default.
    // This includes a colour given in hex ("0xff00ff00") or by name.
    writeSettingsFile ({ { "defaultBpm", "abc" },
                         { "defaultBeatsPerBar", "" },
                         { "defaultMetronomeEnabled", "yes" },
                         { "defaultCountInEnabled", "off" },
                         { "exportFormatId", "aiff" },
                         { "exportSampleRate", "48k" },
                         { "exportBitDepth", "16 bit" },
                         { "exportTailSeconds", "long" },
                         { "trackColour0", "abc" },
                         { "trackColour1", "0xff00ff00" },
                         { "trackColour2", "red" } });

    auto& settings = configuredStore();
    expectBuiltInDefaults (settings);

    // Numbers keep their reading, whatever their form.
    struct Case
    {
        const char* text;
        int asInt;
    };
    // Text that starts with a number reads as that number: spaces and a plus sign are allowed, and
    // "-20" and "500" stay unclamped. "95.7" reads as 95 for integer keys but as 95.7 for the
    // tail. For "-20", the colour is the bits of -20 read as unsigned (0xffffffec), and the
    // metronome is on because the value is not zero.
    for (const auto c : { Case { "95", 95 }, Case { " 95 ", 95 }, Case { "+95", 95 }, Case { "-20", -20 },
                          Case { "95.7", 95 }, Case { "500", 500 }, Case { "0", 0 } })
    {
        SCOPED_TRACE (c.text);
        writeSettingsFile ({ { "defaultBpm", c.text }, { "defaultMetronomeEnabled", c.text },
                             { "exportTailSeconds", c.text }, { "trackColour3", c.text } });
        // reload re-reads the file into the same properties object, so the store sees each case's
        // text without being configured again.
        ASSERT_TRUE (settings.getPropertiesFile()->reload());
        EXPECT_EQ (settings.getDefaultBpm(), c.asInt);
        EXPECT_EQ (settings.getDefaultMetronomeEnabled(), c.asInt != 0);
        EXPECT_EQ (settings.getExportSettings().tailSeconds, juce::String (c.text).getDoubleValue());
        EXPECT_EQ (settings.getTrackColourArgb (3), static_cast<uint32_t> (c.asInt));
    }
}

// A damaged file (cut short by a failed disk, a bad hand edit) keeps what it still holds:
// before the first save replaces it, it is kept beside the new one.
TEST_F (SettingsStore, UnreadableFileIsKeptBeforeTheFirstSaveReplacesIt)
{
    const auto file = expectedSettingsFile();
    const auto folder = file.getParentDirectory();
    // The starting file holds three values, so cutting it in half goes through real XML.
    writeSettingsFile ({ { "defaultBpm", "95" }, { "exportTailSeconds", "8" }, { "trackColour1", "-16711936" } });
    const auto whole = file.loadFileAsString();

    const juce::String damaged[] {
        // Keeps the first half of the characters (300 of 600, for example), which cuts the XML off
        // part-way.
        whole.substring (0, whole.length() / 2), // cut short
        "this is not a settings file",
        "",
        "<?xml version=\"1.0\"?>\n<SETTINGS><VALUE name=\"defaultBpm\" val=\"95\"/></SETTINGS>",
    };
    juce::StringArray kept;
    for (int round = 0; round < (int) std::size (damaged); ++round)
    {
        SCOPED_TRACE (round);
        // A raw stream puts these exact bytes on disk, including the empty file, without the
        // helper's formatting.
        std::ofstream (file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc) << damaged[round];

        // Each round starts from a flushed store (see the end of the loop), so configuring reads
        // the damaged file. The fourth text is well-formed XML whose root is SETTINGS, yet it
        // reads as defaults: 120, not its 95.
        auto& settings = configuredStore();
        EXPECT_EQ (settings.getDefaultBpm(), 120);
        settings.setDefaultBeatsPerBar (3);
        // The write itself saves at once, and the copy must already exist beside the new file.
        EXPECT_EQ (valueOnDisk ("defaultBeatsPerBar"), juce::String ("3"));

        const auto name = "Velloran Tape.settings" + (round > 0 ? "." + juce::String (round + 1) : juce::String()) + ".unreadable";
        const auto copy = folder.getChildFile (name);
        ASSERT_TRUE (copy.existsAsFile()) << name;
        // The copy holds exactly the damaged bytes, also in round 2, where the file was empty.
        EXPECT_EQ (copy.loadFileAsString(), damaged[round]);
        kept.add (name);

        // Earlier kept copies are never touched.
        for (int earlier = 0; earlier < round; ++earlier)
            EXPECT_EQ (folder.getChildFile (kept[earlier]).loadFileAsString(), damaged[earlier]) << kept[earlier];

        // The saved file reads, so the next save keeps nothing more.
        settings.flush();
        // flush left the store unconfigured, so configuring again re-reads the file this round
        // saved, which must show 3.
        settings.configureStorage();
        EXPECT_EQ (settings.getDefaultBeatsPerBar(), 3);
        settings.setDefaultBpm (111);
        settings.flush();
        auto expected = kept;
        expected.add ("Velloran Tape.settings");
        // The expected names are sorted to compare with namesIn's listing. The main file name is a
        // prefix of every kept copy, so it sorts first.
        expected.sort (false);
        EXPECT_EQ (testenv::namesIn (folder), expected.joinIntoString (", "));
    }
}

TEST_F (SettingsStore, ReadableFileIsNeverKeptAside)
{
    writeSettingsFile ({ { "defaultBpm", "95" } });
    auto& settings = configuredStore();
    settings.setDefaultBpm (96);
    settings.flush();
    // A save over a file that read correctly leaves only the settings file in the folder.
    EXPECT_EQ (testenv::namesIn (expectedSettingsFile().getParentDirectory()), "Velloran Tape.settings");
}

// ---------------------------------------------------------------------------------------
// Track colours

TEST_F (SettingsStore, TrackColoursAreStoredAsSignedArgbAndTheIndexIsClamped)
{
    auto& settings = configuredStore();
    // One colour per track, covering a value with the high bit set, zero, the largest positive
    // signed value and all bits set.
    constexpr uint32_t written[] { 0xff102030u, 0x00000000u, 0x7fffffffu, 0xffffffffu };
    for (int track = 0; track < 4; ++track)
        settings.setTrackColourArgb (track, written[track]);

    for (int track = 0; track < 4; ++track)
    {
        const auto key = "trackColour" + juce::String (track);
        EXPECT_EQ (AppSettings::getTrackColourKey (track), key);
        // Each colour is stored as the signed decimal of its bits: 0xff102030 is -15720400,
        // 0x00000000 is 0, 0x7fffffff is 2147483647 and 0xffffffff is -1.
        EXPECT_EQ (valueOnDisk (key), juce::String (static_cast<int32_t> (written[track]))) << key;
    }

    struct Case { int asked, used; };
    // Reads clamp the index to 0..3: -3 and -1 read track 0, while 4 and 9 read track 3. The
    // static default lookup clamps the same way.
    for (const auto c : { Case { -3, 0 }, Case { -1, 0 }, Case { 0, 0 }, Case { 1, 1 }, Case { 2, 2 },
                          Case { 3, 3 }, Case { 4, 3 }, Case { 9, 3 } })
    {
        EXPECT_EQ (settings.getTrackColourArgb (c.asked), written[c.used]) << "track " << c.asked;
        EXPECT_EQ (AppSettings::getDefaultTrackColourArgb (c.asked), defaultColours[c.used]) << "track " << c.asked;
    }
}

TEST_F (SettingsStore, TrackColourWithABadIndexIsNotStored)
{
    auto& settings = configuredStore();
    settings.setTrackColourArgb (0, 0xff000001u);

    // Unlike reads, writes with an index outside 0..3 are dropped, not clamped. Index 4 does not
    // overwrite track 3, -1 does not overwrite track 0, and no key is created for either.
    settings.setTrackColourArgb (4, 0xff000002u);
    settings.setTrackColourArgb (-1, 0xff000003u);

    EXPECT_FALSE (valueOnDisk ("trackColour4").has_value());
    EXPECT_FALSE (valueOnDisk ("trackColour-1").has_value());
    EXPECT_EQ (settings.getTrackColourArgb (0), 0xff000001u);
    EXPECT_EQ (settings.getTrackColourArgb (3), defaultColours[3]);
}

// ---------------------------------------------------------------------------------------
// Audio device state

TEST_F (SettingsStore, DeviceStateRoundTripsThroughMemoryAndDisk)
{
    juce::XmlElement state ("DEVICESETUP");
    state.setAttribute ("deviceType", "ALSA");
    state.setAttribute ("audioOutputDeviceName", "Built-in Audio Analog Stereo");
    state.setAttribute ("audioInputDeviceName", "Built-in Audio Analog Stereo");
    state.setAttribute ("audioDeviceRate", 48000.0);
    state.setAttribute ("audioDeviceBufferSize", 256);
    // The "&" in the child's attribute must be escaped in XML, so the round trip also covers
    // escaping.
    state.createNewChildElement ("MIDIINPUT")->setAttribute ("name", "keys & pads");

    auto& settings = configuredStore();
    settings.saveAudioDeviceState (&state);

    const auto stored = settings.getPropertiesFile()->getValue ("audioDeviceState");
    // The stored text must be a whole XML document with a header and CRLF line ends.
    EXPECT_TRUE (stored.startsWith ("<?xml"));
    EXPECT_TRUE (stored.contains ("\r\n"));

    const auto loaded = settings.loadAudioDeviceState();
    ASSERT_NE (loaded, nullptr);
    // Passing false to isEquivalentTo makes attribute order count, besides names, values and
    // children.
    EXPECT_TRUE (loaded->isEquivalentTo (&state, false));

    // What the next run of the program would read back.
    const auto onDisk = valueOnDisk ("audioDeviceState");
    ASSERT_TRUE (onDisk.has_value());
    // valueOnDisk gives the saved element as one-line XML, and parsing it must give the same
    // element, so the state survives a restart.
    const auto reparsed = juce::parseXML (*onDisk);
    ASSERT_NE (reparsed, nullptr);
    EXPECT_TRUE (reparsed->isEquivalentTo (&state, false));
}

TEST_F (SettingsStore, NullDeviceStateIsStoredAsEmptyTextAndLoadsAsNull)
{
    auto& settings = configuredStore();
    juce::XmlElement state ("DEVICESETUP");
    state.setAttribute ("deviceType", "JACK");
    settings.saveAudioDeviceState (&state);
    ASSERT_NE (settings.loadAudioDeviceState(), nullptr);

    // nullptr clears the state by storing an empty string under the key; it does not remove the
    // key.
    settings.saveAudioDeviceState (nullptr);

    EXPECT_TRUE (settings.getPropertiesFile()->containsKey ("audioDeviceState"));
    EXPECT_EQ (settings.getPropertiesFile()->getValue ("audioDeviceState"), juce::String());
    // valueOnDisk returns the empty val attribute, not nullopt, so the key is present on disk as
    // well.
    EXPECT_EQ (valueOnDisk ("audioDeviceState"), juce::String());
    EXPECT_EQ (settings.loadAudioDeviceState(), nullptr);
}

TEST_F (SettingsStore, UnparsableDeviceStateLoadsAsNull)
{
    auto& settings = configuredStore();

    // Plain text, a header with no root element, broken tags and a lone closing tag must all load
    // as null.
    for (const auto* text : { "not xml at all", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<<>>", "</DEVICESETUP>" })
    {
        // Stored with the generic setter, as a hand edit of the key would leave it.
        settings.setValue ("audioDeviceState", juce::String (text));
        EXPECT_EQ (settings.loadAudioDeviceState(), nullptr) << text;
    }
}

// ---------------------------------------------------------------------------------------
// Change messages

TEST_F (SettingsStore, RewritingAValueLeavesTheFileAloneButStillNotifies)
{
    auto& settings = configuredStore();
    ChangeCounter changes;

    // The change message waits in the queue until deliver dispatches it, so nothing has arrived
    // yet.
    settings.setDefaultBpm (140);
    EXPECT_EQ (changes.count, 0);
    EXPECT_EQ (changes.deliver(), 1);
    // Deleting the file shows whether the next write saves, because a save would create it again.
    ASSERT_TRUE (expectedSettingsFile().deleteFile());

    // The same value again: there is no save, so the file stays absent, but a change message still
    // goes out.
    settings.setDefaultBpm (140);
    EXPECT_EQ (changes.deliver(), 2);
    EXPECT_FALSE (expectedSettingsFile().exists());

    // Writing the built-in export values saves, because the keys were not stored yet; the
    // deleteFile below needs that file. The same four values a second time save nothing.
    settings.setExportSettings ({ 1, 44100.0, 24, 2.0 });
    EXPECT_EQ (changes.deliver(), 3);
    ASSERT_TRUE (expectedSettingsFile().deleteFile());
    settings.setExportSettings ({ 1, 44100.0, 24, 2.0 });
    EXPECT_EQ (changes.deliver(), 4);
    EXPECT_FALSE (expectedSettingsFile().exists());

    // A different value saves again, so only unchanged values skip the save.
    settings.setDefaultBpm (150);
    EXPECT_EQ (changes.deliver(), 5);
    EXPECT_EQ (valueOnDisk ("defaultBpm"), juce::String ("150"));
}

TEST_F (SettingsStore, ChangeMessagesArriveThroughTheMessageQueue)
{
    auto& settings = configuredStore();
    ChangeCounter changes;

    settings.setDefaultBpm (130);
    EXPECT_EQ (changes.count, 0);

    // Queued behind the change message; stopping the loop is final, so this runs once per process.
    juce::MessageManager::callAsync ([] { juce::MessageManager::getInstance()->stopDispatchLoop(); });
    // Blocks here, running the message loop until the queued stop runs. The change callback runs
    // first because it was queued first.
    juce::MessageManager::getInstance()->runDispatchLoop();

    EXPECT_EQ (changes.count, 1);
}

// ---------------------------------------------------------------------------------------
// Lifecycle: unconfigured -> configured -> flushed -> destroyed at exit

TEST_F (SettingsStore, UnconfiguredStoreGivesDefaultsAndIgnoresWrites)
{
    // The file holds bpm 90, and everything below must ignore it until the store is configured.
    writeSettingsFile ({ { "defaultBpm", "90" } });
    const auto fileBefore = expectedSettingsFile().loadFileAsString();

    auto& settings = store();
    ChangeCounter changes;
    // Before configureStorage there is no properties file, and reads give built-in values, not the
    // file's.
    EXPECT_FALSE (settings.isStorageConfigured());
    EXPECT_EQ (settings.getPropertiesFile(), nullptr);
    EXPECT_EQ (settings.getDefaultBpm(), 120);

    juce::XmlElement state ("DEVICESETUP");
    // Each kind of write, typed or generic, is dropped: memory keeps the defaults, no change
    // message is sent, and the file's bytes stay as they were.
    settings.setDefaultBpm (200);
    settings.setDefaultBeatsPerBar (7);
    settings.setDefaultMetronomeEnabled (true);
    settings.setExportSettings ({ 2, 48000.0, 16, 8.0 });
    settings.setTrackColourArgb (0, 0xff000000u);
    settings.saveAudioDeviceState (&state);
    settings.setValue ("defaultCountInEnabled", false);

    EXPECT_EQ (settings.getDefaultBpm(), 120);
    EXPECT_EQ (settings.getDefaultBeatsPerBar(), 4);
    EXPECT_FALSE (settings.getDefaultMetronomeEnabled());
    EXPECT_TRUE (settings.getDefaultCountInEnabled());
    expectExport (settings.getExportSettings(), { 1, 44100.0, 24, 2.0 });
    EXPECT_EQ (settings.getTrackColourArgb (0), defaultColours[0]);
    EXPECT_EQ (settings.loadAudioDeviceState(), nullptr);
    EXPECT_EQ (changes.deliver(), 0);
    EXPECT_EQ (expectedSettingsFile().loadFileAsString(), fileBefore);

    // Configuring reads the file as it was: nothing from before was kept in memory.
    settings.configureStorage();
    EXPECT_TRUE (settings.isStorageConfigured());
    EXPECT_EQ (settings.getDefaultBpm(), 90);
    EXPECT_EQ (settings.getDefaultBeatsPerBar(), 4);
    // Beats per bar reads 4 and there is no device state, so the 7 and the state written before
    // configuring were not kept.
    EXPECT_EQ (settings.loadAudioDeviceState(), nullptr);
}

TEST_F (SettingsStore, FlushedStoreGivesDefaultsAndIgnoresWrites)
{
    auto& settings = configuredStore();
    ChangeCounter changes;
    juce::XmlElement state ("DEVICESETUP");
    settings.setDefaultBpm (90);
    settings.setExportSettings ({ 2, 48000.0, 16, 8.0 });
    settings.saveAudioDeviceState (&state);
    // Messages sent so far are delivered now, so later deliver calls can show that no new ones
    // arrive.
    const auto changesBeforeFlush = changes.deliver();
    ASSERT_GT (changesBeforeFlush, 0);
    // A change that has not been saved yet, as the properties file's own delayed save leaves it.
    settings.getPropertiesFile()->setValue ("defaultBeatsPerBar", 6);

    // flush saves the value the properties file still held unsaved, then closes the store.
    // Afterwards it has no properties file, and reads give defaults.
    settings.flush();
    EXPECT_EQ (valueOnDisk ("defaultBeatsPerBar"), juce::String ("6"));

    EXPECT_FALSE (settings.isStorageConfigured());
    EXPECT_EQ (settings.getPropertiesFile(), nullptr);
    EXPECT_EQ (settings.getDefaultBpm(), 120);
    expectExport (settings.getExportSettings(), { 1, 44100.0, 24, 2.0 });
    EXPECT_EQ (settings.loadAudioDeviceState(), nullptr);

    // Writes after flush are dropped: no message is sent, and the file keeps the 90 bpm and the 8
    // s tail saved before the flush.
    settings.setDefaultBpm (200);
    settings.setExportSettings ({ 1, 44100.0, 24, 4.0 });
    EXPECT_EQ (settings.getDefaultBpm(), 120);
    EXPECT_EQ (changes.deliver(), changesBeforeFlush);
    EXPECT_EQ (valueOnDisk ("defaultBpm"), juce::String ("90"));
    EXPECT_EQ (valueOnDisk ("exportTailSeconds").value_or ("").getDoubleValue(), 8.0);
}
TEST_F (SettingsStore, ChangesLeftUnsavedAreSavedWhenTheStoreIsDestroyedAtExit)
{
    // The child runs write 76 5 and then exit on this test's HOME; the test passes when the file
    // afterwards holds both values.
    ASSERT_TRUE (runAnotherCopy ({ "write", "76", "5", "exit" }));

    EXPECT_EQ (valueOnDisk ("defaultBpm"), juce::String ("76"));
    EXPECT_EQ (valueOnDisk ("defaultBeatsPerBar"), juce::String ("5"));
}

// The application's own end: the store is flushed in its shut-down (or not, if that is
// skipped), then JUCE shuts down, then the process exits and destroys the store. Under the
// sanitizer builds, freed memory touched on the way out fails the child.
TEST_F (SettingsStore, ConfigureWriteFlushAndExitTouchNothingFreed)
{
    // Two runs on the same file. The first flushes in shut-down with 81 and 7; the second leaves
    // it to JUCE's shut-down with 82 and 8. The distinct values show that each run's own save
    // reached disk.
    for (const bool flushFirst : { true, false })
    {
        SCOPED_TRACE (flushFirst ? "flushed" : "left to JUCE's shut-down");
        ASSERT_TRUE (runAnotherCopy ({ "write", flushFirst ? "81" : "82", flushFirst ? "7" : "8",
                                       flushFirst ? "flush-and-shut-down" : "shut-down" }));

        EXPECT_EQ (valueOnDisk ("defaultBpm"), juce::String (flushFirst ? 81 : 82));
        EXPECT_EQ (valueOnDisk ("defaultBeatsPerBar"), juce::String (flushFirst ? 7 : 8));
    }
}

// ---------------------------------------------------------------------------------------
// Several copies of the program at once

// What another copy of the program does when it saves: it writes its whole copy of the
// values, here what the file holds with one value changed or added.
void saveAsAnotherCopy (const juce::String& key, const juce::String& value)
{
    // Written straight to the file, past the store, whose memory still holds the earlier values.
    testenv::editSettingsFile (expectedSettingsFile(), { { key.toRawUTF8(), value } });
}

TEST_F (SettingsStore, EveryWriteKeepsWhatAnotherCopySavedSinceTheFileWasRead)
{
    writeSettingsFile ({ { "defaultBpm", "95" } });
    auto& settings = configuredStore();
    ASSERT_EQ (settings.getDefaultBpm(), 95);

    struct Writer
    {
        const char* name;
        std::function<void()> write;
        const char* key;
        const char* stored;
    };
    // One writer for each kind of write the store offers, each checked through its own key on
    // disk. Track 1's colour 0xff102030 saves as -15720400, a null device state as an empty value,
    // and true as "1".
    const Writer writers[] {
        { "a start-up default", [&] { settings.setDefaultBeatsPerBar (3); }, "defaultBeatsPerBar", "3" },
        { "the export settings", [&] { settings.setExportSettings ({ 2, 48000.0, 16, 4.0 }); }, "exportFormatId", "2" },
        { "a track colour", [&] { settings.setTrackColourArgb (1, 0xff102030u); }, "trackColour1", "-15720400" },
        { "the device state", [&] { settings.saveAudioDeviceState (nullptr); }, "audioDeviceState", "" },
        { "a generic write", [&] { settings.setValue ("defaultMetronomeEnabled", true); }, "defaultMetronomeEnabled", "1" },
    };
    // Before each writer, the other copy saves a new bpm (101, 102, up to 105), so a write that
    // saved stale memory would put back the previous number.
    int otherBpm = 100;
    for (const auto& writer : writers)
    {
        SCOPED_TRACE (writer.name);
        saveAsAnotherCopy ("defaultBpm", juce::String (++otherBpm));

        writer.write();
        EXPECT_EQ (valueOnDisk (writer.key), juce::String (writer.stored));
        EXPECT_EQ (valueOnDisk ("defaultBpm"), juce::String (otherBpm)) << "the other copy's value was put back";
        // The store's memory takes the other copy's bpm as well, so the write re-read the file
        // before saving.
        EXPECT_EQ (settings.getDefaultBpm(), otherBpm) << "this copy reads what it wrote over";
    }
    // The first writer's 3 survives the four later rounds of reading and saving.
    EXPECT_EQ (valueOnDisk ("defaultBeatsPerBar"), juce::String ("3")) << "earlier writes stay";
}

// Another copy in the middle of its own write holds the lock: this copy waits, then reads
// what that one saved before it saves.
TEST_F (SettingsStore, AWriteWaitsForACopyThatHoldsTheLock)
{
    writeSettingsFile ({ { "defaultBpm", "95" } });
    auto& settings = configuredStore();
    ASSERT_EQ (settings.getDefaultBpm(), 95);

    const auto folder = expectedSettingsFile().getParentDirectory().getFullPathName().toStdString();
    const auto file = expectedSettingsFile().getFullPathName().toStdString();
    // A whole file as the other copy would save it: bpm 95 unchanged and beats per bar 7. At the
    // end, both this 7 and this copy's 100 must be in the file.
    const std::string othersValues = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                                     "  <VALUE name=\"defaultBpm\" val=\"95\"/>\n"
                                     "  <VALUE name=\"defaultBeatsPerBar\" val=\"7\"/>\n</PROPERTIES>\n";
    // The child uses the pipe to say it holds the lock, which tells the parent when to start its
    // own write.
    int lockTaken[2];
    ASSERT_EQ (::pipe (lockTaken), 0);

    // The strings above are built before fork, so the child needs no allocation.
    const auto other = ::fork();
    ASSERT_GE (other, 0);
    if (other == 0)
    {
        // The other copy: only calls that are safe in a forked child of a threaded process.
        const auto lock = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY);
        // The lock is an exclusive flock on the settings folder, not on the file. The child uses
        // _exit rather than exit, so no atexit handler or static destructor from the parent's
        // state runs in it, such as the store's save at exit.
        if (lock < 0 || ::flock (lock, LOCK_EX) != 0)
            ::_exit (1);
        const char taken = 1;
        // One byte means the lock is held; the child ends with 1 if it cannot send it.
        if (::write (lockTaken[1], &taken, 1) != 1)
            ::_exit (1);
        ::usleep (300 * 1000); // still busy with its write
        // Truncates and rewrites the file in place while still holding the lock. If the open
        // failed, the write fails too and the exit code is 1.
        const auto out = ::open (file.c_str(), O_WRONLY | O_TRUNC);
        const auto written = ::write (out, othersValues.data(), othersValues.size());
        ::_exit (written == (ssize_t) othersValues.size() ? 0 : 1); // ending drops the lock
    }

    // The other copy says it holds the lock (while it holds it); should it end or hang
    // first, the test goes on after a bounded wait rather than waiting for ever.
    ::close (lockTaken[1]);
    // poll also returns 1 when the child ends without writing, because closing the parent's write
    // end above left the child as the only writer. The read below tells the cases apart: 1 byte
    // means the lock is held, 0 means end of file.
    pollfd said { lockTaken[0], POLLIN, 0 };
    ASSERT_EQ (::poll (&said, 1, 30000), 1) << "the other copy did not take the lock within 30 s";
    char taken = 0;
    ASSERT_EQ (::read (lockTaken[0], &taken, 1), 1) << "the other copy ended without taking the lock";
    ::close (lockTaken[0]);
    // Starts while the child holds the lock, 300 ms before it writes. The write must wait for the
    // lock, then read the child's 7 before saving.
    settings.setDefaultBpm (100);

    // An empty result means the child did not end within the bound.
    const auto ended = testenv::waitForChild (other, 30000.0, "the other copy to write and end");
    ASSERT_TRUE (ended.has_value());
    const auto status = *ended;
    // Exit code 0 means the child took the lock and wrote the whole text.
    ASSERT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
    EXPECT_EQ (valueOnDisk ("defaultBeatsPerBar"), juce::String ("7")) << "what the other copy saved was lost";
    EXPECT_EQ (valueOnDisk ("defaultBpm"), juce::String ("100")) << "this copy's value was lost";
}

// A file damaged since it was read is kept beside the new one before a write replaces it,
// once; the values in memory are what is saved.
TEST_F (SettingsStore, FileDamagedSinceItWasReadIsKeptBeforeAWriteReplacesIt)
{
    writeSettingsFile ({ { "defaultBpm", "95" } });
    auto& settings = configuredStore();
    ASSERT_EQ (settings.getDefaultBpm(), 95);

    // The file is damaged after the store read it, while the store's memory still holds bpm 95.
    ASSERT_TRUE (expectedSettingsFile().replaceWithText ("this is not a settings file"));
    settings.setDefaultBeatsPerBar (3);
    // Two writes: the first keeps the damaged text beside the new file, and the second finds a
    // readable file and keeps nothing, so exactly one ".unreadable" exists.
    settings.setDefaultBeatsPerBar (5);

    const auto folder = expectedSettingsFile().getParentDirectory();
    EXPECT_EQ (testenv::namesIn (folder), "Velloran Tape.settings, Velloran Tape.settings.unreadable");
    EXPECT_EQ (folder.getChildFile ("Velloran Tape.settings.unreadable").loadFileAsString(), "this is not a settings file");
    // The saved values come from memory: 95 from the first read and 5 from the last write.
    EXPECT_EQ (valueOnDisk ("defaultBpm"), juce::String ("95"));
    EXPECT_EQ (valueOnDisk ("defaultBeatsPerBar"), juce::String ("5"));
}

// A value whose save failed stays in memory and goes to disk with the next write that
// saves, also when the file was read again in between.
TEST_F (SettingsStore, AValueWhoseSaveFailedIsSavedByTheNextWrite)
{
    writeSettingsFile ({ { "defaultBpm", "95" } });
    auto& settings = configuredStore();
    ASSERT_EQ (settings.getDefaultBpm(), 95);

    // A folder where the file should be: no save can succeed.
    ASSERT_TRUE (expectedSettingsFile().deleteFile());
    // A folder at the file's path makes the save fail, yet the value must still read back from
    // memory.
    ASSERT_TRUE (expectedSettingsFile().createDirectory());
    settings.setDefaultBeatsPerBar (3);
    EXPECT_EQ (settings.getDefaultBeatsPerBar(), 3);

    ASSERT_TRUE (expectedSettingsFile().deleteRecursively());
    // The folder is removed and a file with bpm 96 is written in its place, as another copy's save
    // would leave it.
    writeSettingsFile ({ { "defaultBpm", "96" } }); // another copy saved meanwhile
    // This write re-reads the file, taking 96, and saves what memory holds that has not reached
    // disk, including the 3 whose save failed.
    settings.setDefaultMetronomeEnabled (true);
    EXPECT_EQ (valueOnDisk ("defaultBeatsPerBar"), juce::String ("3"));
    EXPECT_EQ (valueOnDisk ("defaultMetronomeEnabled"), juce::String ("1"));
    EXPECT_EQ (valueOnDisk ("defaultBpm"), juce::String ("96"));
}
} // namespace

namespace
{
// Maps each choice to its stored key; the final "" is reached only for a value outside the four
// enumerators.
const char* exportKeyOf (ExportChoice choice)
{
    switch (choice)
    {
        case ExportChoice::format:     return "exportFormatId";
        case ExportChoice::sampleRate: return "exportSampleRate";
        case ExportChoice::bitDepth:   return "exportBitDepth";
        case ExportChoice::tail:       return "exportTailSeconds";
    }
    return "";
}

// Returns the chosen field as a double, so integer and real fields compare alike with the doubles
// read from disk.
double exportValueOf (const ExportSettings& settings, ExportChoice choice)
{
    switch (choice)
    {
        case ExportChoice::format:     return settings.formatId;
        case ExportChoice::sampleRate: return settings.sampleRate;
        case ExportChoice::bitDepth:   return settings.bitDepth;
        case ExportChoice::tail:       return settings.tailSeconds;
    }
    return 0.0;
}

// What a copy's boxes show once the user picks another item for one choice.
ExportSettings withOtherPick (ExportSettings settings, ExportChoice choice)
{
    // Swaps to the other of two valid values. Format 2 goes to 1 and any other to 2; rate 48000
    // goes to 44100 and any other to 48000; bits 16 go to 24 and any other to 16; tail 8 goes to 1
    // and any other to 8. From {1, 44100, 24, 2}, this gives format 2, 48000 Hz, 16 bit or an 8 s
    // tail, all values that normalising keeps.
    switch (choice)
    {
        case ExportChoice::format:     settings.formatId = settings.formatId == 2 ? 1 : 2; break;
        case ExportChoice::sampleRate: settings.sampleRate = settings.sampleRate == 48000.0 ? 44100.0 : 48000.0; break;
        case ExportChoice::bitDepth:   settings.bitDepth = settings.bitDepth == 16 ? 24 : 16; break;
        case ExportChoice::tail:       settings.tailSeconds = settings.tailSeconds == 8.0 ? 1.0 : 8.0; break;
    }
    return settings;
}

// Another copy of the program, which read the file as this one has it, stores one export
// choice as a pick in its mixer or settings dialog does, and ends.
::testing::AssertionResult storeExportChoiceInAnotherCopy (ExportChoice choice, const ExportSettings& shown)
{
    // The key names the choice to store, and the four shown values follow as text; runAnotherCopy
    // requires exit code 0.
    return runAnotherCopy ({ "export-choice", exportKeyOf (choice), juce::String (shown.formatId),
                             juce::String (shown.sampleRate), juce::String (shown.bitDepth), juce::String (shown.tailSeconds) });
}
} // namespace

// Each copy shows the export settings as they were when both read the file; the user
// changes one choice in one copy, then another choice in the other. Both changes stay,
// and the choices nobody touched keep what the file held.
TEST_F (SettingsStore, TwoCopiesEachKeepTheExportChoiceTheyChanged)
{
    writeSettingsFile ({ { "defaultBpm", "95" } });
    auto& settings = configuredStore();

    const ExportChoice choices[] { ExportChoice::format, ExportChoice::sampleRate, ExportChoice::bitDepth, ExportChoice::tail };
    // Every ordered pair of two different choices, 4 × 3 = 12 runs, each starting from atStart.
    for (const auto otherCopys : choices)
    {
        for (const auto thisCopys : choices)
        {
            if (thisCopys == otherCopys)
                continue;
            SCOPED_TRACE (testing::Message() << "the other copy changes " << exportKeyOf (otherCopys)
                                             << ", then this one " << exportKeyOf (thisCopys));
            const ExportSettings atStart { 1, 44100.0, 24, 2.0 };
            // Resets memory and disk to atStart, undoing the previous pair's changes so every pair
            // starts from the same state.
            settings.setExportSettings (atStart);

            ASSERT_TRUE (storeExportChoiceInAnotherCopy (otherCopys, withOtherPick (atStart, otherCopys)));
            // Both chosen fields changed and the other two as at start. For example, when the
            // other copy changes format and this one the rate, the result is {2, 48000, 24, 2}.
            const auto afterBoth = withOtherPick (withOtherPick (atStart, otherCopys), thisCopys);
            // Checks that the child's save reached disk before this copy writes, so a failure here
            // is told apart from a change that was lost later.
            ASSERT_EQ (valueOnDisk (exportKeyOf (otherCopys)).value_or ("").getDoubleValue(),
                       exportValueOf (afterBoth, otherCopys)) << "the other copy saved nothing";

            // Stores only thisCopys from what this copy shows. The shown value for otherCopys is
            // still the old one and must not overwrite the child's pick.
            settings.setExportChoice (thisCopys, withOtherPick (atStart, thisCopys));

            for (const auto choice : choices)
                EXPECT_EQ (valueOnDisk (exportKeyOf (choice)).value_or ("").getDoubleValue(), exportValueOf (afterBoth, choice))
                    << exportKeyOf (choice);
            // Memory must also hold the child's pick, so the store read the file during its write.
            expectExport (settings.getExportSettings(), afterBoth);
            // defaultBpm, which neither copy touched, keeps its 95.
            EXPECT_EQ (valueOnDisk ("defaultBpm"), juce::String ("95"));
        }
    }
}

// ---------------------------------------------------------------------------------------
// The file's own protection: a save replaces it by the rules of every file the program
// replaces.

namespace
{
struct FileInfo
{
    // Only the mode bits below the file type are kept; owner and group are compared before and
    // after each save.
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
};

std::optional<FileInfo> infoOf (const juce::File& file)
{
    // stat follows symbolic links, so for a linked file it reports on the target.
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return std::nullopt;
    // Masking with 07777 keeps the permission, set-user-ID, set-group-ID and sticky bits and drops
    // the file type bits.
    return FileInfo { info.st_mode & 07777, info.st_uid, info.st_gid };
}

mode_t currentUmask()
{
    // umask can only be read by setting it, so this sets 022 briefly, puts the old mask back and
    // returns the old one.
    const auto mask = ::umask (022);
    ::umask (mask);
    return mask;
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    // Loads the whole file, so two files can be compared byte for byte.
    file.loadFileAsData (bytes);
    return bytes;
}
} // namespace

TEST_F (SettingsStore, SavedFileKeepsItsPermissionBitsAndOwner)
{
    const auto file = expectedSettingsFile();

    // A new file gets what the user's umask leaves of read and write for everyone.
    configuredStore().setDefaultBpm (90);
    ASSERT_TRUE (infoOf (file).has_value());
    // For example, umask 022 gives 0644 and umask 077 gives 0600.
    EXPECT_EQ (infoOf (file)->mode, 0666 & ~currentUmask());

    // Private settings stay private, also through a link. Root may give the file away
    // (to the account nobody) and it stays theirs.
    const auto mine = homeFolder().getChildFile ("dotfiles").getChildFile ("velloran.xml");
    // Giving the file away needs root; for any other user, those cases run as plain mode checks.
    const auto canGiveAway = ::geteuid() == 0;
    struct Case
    {
        mode_t mode;
        bool linked;
        bool givenAway;
    };
    // Four modes on the plain file, then two through a link. Only the plain 0660 case and the
    // linked 0644 case change the owner, and only when running as root.
    const Case cases[] { { 0600, false, false }, { 0640, false, false }, { 0604, false, false }, { 0660, false, canGiveAway },
                         { 0600, true, false }, { 0644, true, canGiveAway } };
    int bpm = 100;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << std::oct << c.mode << (c.linked ? " linked" : "") << (c.givenAway ? " given away" : ""));
        // Configured again each round, because the previous round's flush closed the store.
        auto& settings = configuredStore();
        const auto real = c.linked ? mine : file;
        // The first linked case moves the file into HOME/dotfiles and links it back. The next
        // linked case finds the link already in place.
        if (c.linked && ! file.isSymbolicLink())
        {
            ASSERT_TRUE (mine.getParentDirectory().createDirectory());
            ASSERT_TRUE (file.moveFileTo (mine));
            ASSERT_TRUE (juce::File::createSymbolicLink (file, mine.getFullPathName(), true));
        }
        // Mode and owner are set on the real file, which is the link's target when linked.
        ASSERT_EQ (::chmod (real.getFullPathName().toRawUTF8(), c.mode), 0);
        const uid_t nobody = 65534;
        if (c.givenAway)
        {
            ASSERT_EQ (::chown (real.getFullPathName().toRawUTF8(), nobody, nobody), 0);
        }
        const auto before = infoOf (real);
        ASSERT_TRUE (before.has_value());

        settings.setDefaultBpm (++bpm);
        // The save must keep the mode exactly, so 0604 stays 0604 rather than taking the bits a
        // new file would get. It must also keep owner and group, even when the owner is another
        // account.
        settings.flush();

        EXPECT_EQ (valueOnDisk ("defaultBpm"), juce::String (bpm));
        const auto after = infoOf (real);
        ASSERT_TRUE (after.has_value());
        EXPECT_EQ (after->mode, c.mode);
        EXPECT_EQ (after->owner, before->owner);
        EXPECT_EQ (after->group, before->group);
        if (c.givenAway)
        {
            EXPECT_EQ (after->owner, nobody);
        }
        // A linked file is still a link after the save, and a plain file does not become one.
        EXPECT_EQ (file.isSymbolicLink(), c.linked);
        // No temporary or backup file is left beside the settings file.
        EXPECT_EQ (testenv::namesIn (file.getParentDirectory()), "Velloran Tape.settings");
    }
}

// A settings file without write permission was made read-only on purpose: no save
// replaces it, also not for root, and nothing is left beside it. The program runs on with
// its settings in memory, and once the file may be written again, the next save holds
// every value the refused ones did not.
TEST_F (SettingsStore, ReadOnlyFileIsNotReplacedAndTheProgramRunsOnWithItsSettingsInMemory)
{
    const auto file = expectedSettingsFile();
    const auto folder = file.getParentDirectory();
    // Beats count up 3, 4, 5, so each round writes a value different from the last.
    int beats = 2;
    // 0555 adds execute bits but still has no write bit, so it counts as read-only as well.
    for (const mode_t mode : { 0444, 0400, 0555 })
    {
        SCOPED_TRACE (testing::Message() << std::oct << mode);
        // The previous round left mode 0644, so each round starts with a writable file holding bpm
        // 95 before the chmod.
        writeSettingsFile ({ { "defaultBpm", "95" } });
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), mode), 0);
        const auto bytesBefore = bytesOf (file);

        auto& settings = configuredStore();
        ASSERT_EQ (settings.getDefaultBpm(), 95);
        // Three writes of different kinds: none reaches disk, and all stay in memory.
        settings.setDefaultBpm (100);
        settings.setExportChoice (ExportChoice::tail, { 1, 44100.0, 24, 8.0 });
        settings.setDefaultBeatsPerBar (++beats);

        // Same bytes, same mode and nothing beside the file: a refused save leaves no trace on
        // disk.
        EXPECT_TRUE (bytesOf (file) == bytesBefore) << "the read-only file was replaced";
        EXPECT_EQ (infoOf (file)->mode, mode);
        EXPECT_EQ (testenv::namesIn (folder), "Velloran Tape.settings");
        EXPECT_EQ (settings.getDefaultBpm(), 100);
        EXPECT_EQ (settings.getExportSettings().tailSeconds, 8.0);
        EXPECT_EQ (settings.getDefaultBeatsPerBar(), beats);
        // needsToBeSaved stays true, so the values are still pending for the store's next save.
        EXPECT_TRUE (settings.getPropertiesFile()->needsToBeSaved()) << "a refused save counted as done";

        // Writable again: the next write saves what the refused ones held.
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0644), 0);
        // A single new write after the chmod must save the three held values along with its own.
        settings.setDefaultMetronomeEnabled (true);
        EXPECT_EQ (valueOnDisk ("defaultBpm"), juce::String ("100"));
        EXPECT_EQ (valueOnDisk ("exportTailSeconds").value_or ("").getDoubleValue(), 8.0);
        EXPECT_EQ (valueOnDisk ("defaultBeatsPerBar"), juce::String (beats));
        EXPECT_EQ (valueOnDisk ("defaultMetronomeEnabled"), juce::String ("1"));
        // Closes the store so that the next round configures and reads afresh.
        settings.flush();
    }
}

// Read-only at the end: what is left unsaved when the store closes stays unsaved.
TEST_F (SettingsStore, ReadOnlyFileIsNotReplacedWhenTheStoreCloses)
{
    const auto file = expectedSettingsFile();
    writeSettingsFile ({ { "defaultBpm", "95" } });
    auto& settings = configuredStore();
    settings.setDefaultBpm (100);
    // The file already holds 100 before it is made read-only, so the unchanged-bytes check below
    // concerns only the later 6.
    ASSERT_EQ (valueOnDisk ("defaultBpm"), juce::String ("100"));

    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0444), 0);
    const auto bytesBefore = bytesOf (file);
    // Left for the properties file's own delayed save, as after a save that failed.
    settings.getPropertiesFile()->setValue ("defaultBeatsPerBar", 6);
    settings.flush();

    EXPECT_TRUE (bytesOf (file) == bytesBefore);
    // The unsigned literal matches mode_t in the comparison.
    EXPECT_EQ (infoOf (file)->mode, 0444u);
    EXPECT_EQ (testenv::namesIn (file.getParentDirectory()), "Velloran Tape.settings");
}

// The file stays one the framework's properties file reads as its own, byte for byte what
// it would have written: values as attributes, a device state as an element.
TEST_F (SettingsStore, SavedFileIsWhatTheFrameworksPropertiesFileWrites)
{
    auto& settings = configuredStore();
    juce::XmlElement state ("DEVICESETUP");
    state.setAttribute ("deviceType", "ALSA");
    // Quotes, an ampersand and angle brackets in an attribute, so the escaping must match the
    // framework's byte for byte.
    state.setAttribute ("audioOutputDeviceName", "Built-in Audio \"Analog\" & <Stereo>");
    state.createNewChildElement ("MIDIINPUT")->setAttribute ("name", "keys & pads");
    settings.setDefaultBpm (133);
    settings.saveAudioDeviceState (&state);
    settings.setExportSettings ({ 2, 48000.0, 16, 8.0 });
    settings.setTrackColourArgb (2, 0x80112233u);
    // A key with spaces and quotes, and a value with angle brackets and a line break.
    settings.setValue ("a key with spaces & \"quotes\"", juce::String ("text with <angle> brackets\nand a line"));
    settings.flush();

    const auto file = expectedSettingsFile();
    const auto ours = bytesOf (file);

    // The framework's own save of what it reads from the file.
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    // XML storage and no automatic saving: with a negative delay, the file is saved only when save
    // is called.
    options.millisecondsBeforeSaving = -1;
    // A JUCE PropertiesFile that reads the store's file must find it valid and get every value
    // back.
    juce::PropertiesFile read (file, options);
    ASSERT_TRUE (read.isValidFile());
    EXPECT_EQ (read.getIntValue ("defaultBpm"), 133);
    EXPECT_EQ (read.getIntValue ("trackColour2"), static_cast<int32_t> (0x80112233u));
    EXPECT_EQ (read.getValue ("a key with spaces & \"quotes\""), "text with <angle> brackets\nand a line");
    const auto readState = juce::parseXML (read.getValue ("audioDeviceState"));
    ASSERT_NE (readState, nullptr);
    EXPECT_TRUE (readState->isEquivalentTo (&state, false));

    const auto theirsFile = homeFolder().getChildFile ("framework.settings");
    {
        juce::PropertiesFile theirs (theirsFile, options);
        // Copies the values read into a second properties file at another path, marks it as
        // changed so save writes it, and saves. The block ends before the bytes are compared.
        theirs.getAllProperties() = read.getAllProperties();
        theirs.setNeedsToBeSaved (true);
        ASSERT_TRUE (theirs.save());
    }
    // On failure, the message prints both files' text one after the other.
    EXPECT_TRUE (bytesOf (theirsFile) == ours) << bytesOf (theirsFile).toString() << "\n----\n" << ours.toString();
}
