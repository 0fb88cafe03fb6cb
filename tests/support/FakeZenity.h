#pragma once

// JUCE's save dialog on Linux runs zenity (or kdialog) and reads the chosen path from its
// output. A FakeZenity puts the stand-in support/fake-zenity first on PATH as "zenity" and
// tells it what to answer. JUCE decides once per process, at its first file chooser,
// whether a native dialog exists: make this before the first chooser.
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

namespace testenv
{
class FakeZenity
{
public:
    FakeZenity()
    {
        folder = juce::File::createTempFile ("-fake-zenity");
        folder.createDirectory();
        const auto script = juce::File (VELLORAN_TEST_SUPPORT_DIR).getChildFile ("fake-zenity");
        script.createSymbolicLink (folder.getChildFile ("zenity"), true);

        const char* path = std::getenv ("PATH");
        previousPath = path != nullptr ? path : "";
        ::setenv ("PATH", (folder.getFullPathName().toStdString() + ":" + previousPath).c_str(), 1);
    }

    ~FakeZenity()
    {
        ::setenv ("PATH", previousPath.c_str(), 1);
        folder.deleteRecursively();
    }

    // The next dialogs choose this file; after cancel() they are cancelled.
    void choose (const juce::File& file) { folder.getChildFile ("answer").replaceWithText (file.getFullPathName()); }
    void cancel() { folder.getChildFile ("answer").deleteFile(); }

    // How long the user takes to answer.
    void takeSeconds (double seconds) { folder.getChildFile ("delay").replaceWithText (juce::String (seconds)); }

    // What `zenity --version` says (JUCE asks before it passes --confirm-overwrite).
    void reportVersion (const juce::String& version) { folder.getChildFile ("version").replaceWithText (version); }

    // The arguments of each dialog shown so far, oldest first.
    juce::Array<juce::StringArray> calls() const
    {
        juce::Array<juce::StringArray> all;
        juce::StringArray current;
        for (const auto& line : juce::StringArray::fromLines (folder.getChildFile ("calls").loadFileAsString()))
        {
            if (line == "--end--")
            {
                all.add (current);
                current.clear();
            }
            else
            {
                current.add (line);
            }
        }
        return all;
    }

private:
    juce::File folder;
    std::string previousPath;
};
} // namespace testenv
