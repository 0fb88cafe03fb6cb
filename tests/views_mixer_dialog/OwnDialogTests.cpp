// On a desktop without zenity or kdialog JUCE shows a save dialog of its own inside the
// program. The export works there as well, and that dialog too asks before the user picks
// a file that exists.
#include "views_mixer_window/MixerWindowRig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace mixerwindow;

namespace
{
// PATH holds only the programs the test itself runs, so that no dialog program is found
// whatever this machine has installed.
class PathWithoutDialogPrograms
{
public:
    PathWithoutDialogPrograms()
    {
        folder.createDirectory();
        for (const auto* tool : { "xdotool", "import", "sox", "which" })
            if (const auto found = findOnPath (tool); found.existsAsFile())
                found.createSymbolicLink (folder.getChildFile (tool), true);
        previous = std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : "";
        ::setenv ("PATH", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~PathWithoutDialogPrograms()
    {
        ::setenv ("PATH", previous.c_str(), 1);
        folder.deleteRecursively();
    }

private:
    static juce::File findOnPath (const char* name)
    {
        for (const auto& entry : juce::StringArray::fromTokens (std::getenv ("PATH"), ":", ""))
            if (const auto candidate = juce::File (entry).getChildFile (name); entry.isNotEmpty() && candidate.existsAsFile())
                return candidate;
        return {};
    }

    juce::File folder = juce::File::createTempFile ("-tools");
    std::string previous;
};

struct OwnDialogTest : MixerWindowRig
{
    PathWithoutDialogPrograms path;

    // The size JUCE gives its own save dialog (no preview): the window manager may have
    // given it another by the time the test sees it.
    static constexpr juce::Point<int> jucesDialogSize { 600, 500 };

    // JUCE's save dialog once it is up, at its size and still, or null.
    static juce::FileChooserDialogBox* waitForDialog()
    {
        juce::FileChooserDialogBox* dialog = nullptr;
        testenv::pumpUntil ([&]
        {
            dialog = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
            return dialog != nullptr;
        });
        if (dialog != nullptr)
        {
            EXPECT_TRUE (testenv::waitForWindowOnScreen (*dialog, dialog->getName(), jucesDialogSize));
        }
        return dialog;
    }

    // The dialog's file name box: the one text editor the browser holds itself.
    static juce::TextEditor* fileNameBox (juce::Component& dialog)
    {
        for (auto* browser : dialog.getChildren())
            for (auto* inner : browser->getChildren())
                if (auto* found = findNameBox (*inner))
                    return found;
        return nullptr;
    }

    static juce::TextEditor* findNameBox (juce::Component& component)
    {
        if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (&component))
            for (auto* child : browser->getChildren())
                if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
                    return editor;
        for (auto* child : component.getChildren())
            if (auto* found = findNameBox (*child))
                return found;
        return nullptr;
    }

    static juce::Button* findButton (juce::Component& component, const juce::String& text)
    {
        if (auto* button = dynamic_cast<juce::Button*> (&component); button != nullptr && button->getButtonText() == text)
            return button;
        for (auto* child : component.getChildren())
            if (auto* found = findButton (*child, text))
                return found;
        return nullptr;
    }

    // Types a full path into the name box and presses Return twice: the first goes to the
    // folder, the second saves.
    static void typeName (juce::TextEditor& box, const juce::File& file)
    {
        // The dialog has just opened: a first click may only bring its window to the front.
        bool focused = false;
        for (int attempt = 0; attempt < 5 && ! focused; ++attempt)
        {
            clickAt (box, box.getLocalBounds().getCentre());
            focused = testenv::pumpUntil ([&box] { return box.hasKeyboardFocus (false); }, 2000.0);
        }
        ASSERT_TRUE (focused) << "the name box never took the keyboard";
        ASSERT_EQ (testenv::xdotool ({ "key", "ctrl+a", "BackSpace" }), 0);
        ASSERT_EQ (testenv::xdotool ({ "type", "--delay", "10", file.getFullPathName() }), 0);
        ASSERT_EQ (testenv::xdotool ({ "key", "Return" }), 0);
        ASSERT_TRUE (testenv::pumpUntil ([&box, &file] { return box.getText() == file.getFileName(); }));
        ASSERT_EQ (testenv::xdotool ({ "key", "Return" }), 0);
    }
};
} // namespace

TEST_F (OwnDialogTest, TheExportGoesThroughJucesOwnDialog)
{
    recordTone();
    clickExport();
    auto* dialog = waitForDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Export Mix");
    testenv::pumpFor (300);
    testenv::saveRender (testenv::grabScreen (dialog->getScreenBounds()), "mixer-own-save-dialog");

    auto* box = fileNameBox (*dialog);
    ASSERT_NE (box, nullptr);
    ASSERT_NO_FATAL_FAILURE (typeName (*box, folder.file ("take")));

    ASSERT_TRUE (testenv::pumpUntil ([this] { return ! shown.empty(); }, 20000.0));
    EXPECT_EQ (shown[0].title, "Export Complete");
    EXPECT_EQ (testenv::namesIn (folder.folder), "take.wav");
    EXPECT_EQ (testenv::soxInfo (folder.file ("take.wav"), "-s").getLargeIntValue(), 3 * 44100);
}

TEST_F (OwnDialogTest, JucesOwnDialogAsksBeforeAFileThatExistsIsChosen)
{
    recordTone();
    const auto existing = folder.file ("mix.wav");
    ASSERT_TRUE (existing.replaceWithText ("an earlier take"));
    const auto before = bytesOf (existing);

    clickExport();
    auto* dialog = waitForDialog();
    ASSERT_NE (dialog, nullptr);
    auto* box = fileNameBox (*dialog);
    ASSERT_NE (box, nullptr);
    ASSERT_NO_FATAL_FAILURE (typeName (*box, existing));

    // The dialog's own question, on top of it.
    juce::AlertWindow* question = nullptr;
    ASSERT_TRUE (testenv::pumpUntil ([&]
    {
        question = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        return question != nullptr;
    })) << "no question came up";
    // Its size as it was laid out, before the window manager could give it one of its own.
    ASSERT_TRUE (testenv::waitForWindowOnScreen (*question, question->getName()));
    EXPECT_EQ (question->getName(), "File already exists");
    EXPECT_TRUE (shown.empty());
    EXPECT_TRUE (bytesOf (existing) == before);

    // Declined, then the dialog cancelled: nothing is written and nothing shown.
    for (auto* modal : { (juce::Component*) question, (juce::Component*) dialog })
    {
        ASSERT_TRUE (testenv::pumpUntil ([modal] { return juce::Component::getCurrentlyModalComponent() == modal; }));
        auto* cancel = findButton (*modal, "Cancel");
        ASSERT_NE (cancel, nullptr);
        clickAt (*cancel, cancel->getLocalBounds().getCentre());
    }
    ASSERT_TRUE (testenv::pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
    testenv::pumpFor (300);
    EXPECT_TRUE (shown.empty());
    EXPECT_TRUE (bytesOf (existing) == before);
    EXPECT_EQ (testenv::namesIn (folder.folder), "mix.wav");
}
