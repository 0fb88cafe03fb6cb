// The tape lives only in memory: closing the program with a take no export has kept asks
// first, however the close comes (a polite close message, Alt+F4, the window manager's
// close), and the answer is given as a person gives it: Return and Escape keep the take,
// Quit is a click. The take is a tone fed by a JACK client of the test; the export after
// the question shows it was kept.
#include "app_warnings/TakeRig.h"

#include "views/Alerts.h"
#include "views/MainComponent.h"

#include <X11/Xlib.h>

namespace
{
// The alert's title "Quit Without Exporting?" as windows are searched for: a pattern.
const juce::String question = "Quit Without Exporting\\?";

// Asks the window manager to close the window, as its close button or a task bar does.
bool askWindowManagerToClose (testenv::WindowId window)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (Window) window;
    event.xclient.message_type = XInternAtom (display, "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2; // from a pager or task bar: what a person clicked
    const auto sent = XSendEvent (display, DefaultRootWindow (display), False,
                                  SubstructureRedirectMask | SubstructureNotifyMask, &event) != 0;
    XSync (display, False);
    XCloseDisplay (display);
    return sent;
}

// A way to close, and the key that then answers the question.
struct CloseWay
{
    const char* name;
    std::function<bool (testenv::WindowId)> close;
    const char* answer;
};

const CloseWay closeWays[] {
    { "a polite close message", [] (testenv::WindowId window) { return testenv::closePolitely (window); }, "Return" },
    { "Alt+F4", [] (testenv::WindowId) { return testenv::xdotool ({ "key", "alt+F4" }) == 0; }, "Escape" },
    { "the window manager", [] (testenv::WindowId window) { return askWindowManagerToClose (window); }, "KP_Enter" },
};
} // namespace

struct QuitQuestion : TakeRig
{
    QuitQuestion() : TakeRig (997.0, "velloran-quit", "quit-export") {}

    // The program with its audio on the harness's server and the test's client wired to it,
    // playing the tone into inputs 1 and 2.
    void startWithTone()
    {
        ASSERT_NO_FATAL_FAILURE (startTheProgram());
        ASSERT_NO_FATAL_FAILURE (waitForProgramPorts());
        ASSERT_NO_FATAL_FAILURE (playTheTone());
    }

    std::optional<std::vector<testenv::WindowId>> waitForQuestions (size_t count, double timeoutMs = patienceMs)
    {
        return testenv::waitForWindows (question, count, timeoutMs);
    }

    // Clicks a button of the question where the same alert, made here in the program's look,
    // has it; again while the question stays (a first click on a window that has just
    // opened may only bring it to the front).
    void clickInQuestion (const juce::String& buttonText)
    {
        const auto same = Alerts::makeQuestion (MainComponent::quitQuestionTitle, MainComponent::quitQuestionMessage, "Quit",
                                                Alerts::ReturnKey::cancels);
        const auto* button = same->getButton (buttonText);
        ASSERT_NE (button, nullptr) << buttonText;
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            const auto shown = testenv::findWindows (question);
            if (shown.empty())
                return;
            // A question just shown may still be taking its size from the window manager.
            auto width = 0;
            testenv::pumpUntil ([&] { return (width = testenv::clientArea (shown.front()).getWidth()) == same->getWidth(); }, 5000.0);
            ASSERT_EQ (width, same->getWidth()) << "the question is laid out otherwise (waited 5 s for its width)";
            testenv::clickIn (shown.front(), button->getBounds().getCentre());
            if (waitForQuestions (0, 2000.0).has_value())
                return;
        }
        FAIL() << "the question stays after five clicks on " << buttonText;
    }
};

TEST_F (QuitQuestion, EveryCloseAsksReturnAndEscapeKeepTheTakeForTheExportAndThenItClosesAtOnce)
{
    testenv::FakeZenity zenity; // before the program starts: its save dialog
    ASSERT_NO_FATAL_FAILURE (startWithTone());
    ASSERT_NO_FATAL_FAILURE (recordATake (0.6));

    for (const auto& way : closeWays)
    {
        SCOPED_TRACE (way.name);
        ASSERT_NO_FATAL_FAILURE (waitForKeyboard (mainWindow));
        ASSERT_TRUE (way.close (mainWindow));
        ASSERT_TRUE (waitForQuestions (1).has_value()) << "closed by " << way.name << " without a word";
        if (&way == &closeWays[0])
        {
            saveWindowScreenshot (question, "quit-question");
            // Asked again while the question is open: still one question.
            ASSERT_TRUE (testenv::closePolitely (mainWindow));
            testenv::pumpFor (800);
            EXPECT_EQ (testenv::findWindows (question).size(), 1u);
        }
        ASSERT_NO_FATAL_FAILURE (key (way.answer));
        ASSERT_TRUE (waitForQuestions (0).has_value()) << way.answer << " does not answer the question";
        testenv::pumpFor (300);
        ASSERT_TRUE (mainProgram->isRunning()) << way.answer << " ended the program";
        EXPECT_EQ (testenv::findWindows ("Velloran").size(), 1u) << "Cancel hid the window";
    }

    // The take is still on tape: the export holds the tone from the start of the file.
    const auto audio = exportTheMix (zenity, "kept");
    ASSERT_TRUE (audio.has_value());
    expectTheTone (*audio);

    // Exported: nothing left to lose, the close ends the program at once.
    closeAndExpectCleanExit (mainWindow, *mainProgram);
    EXPECT_TRUE (testenv::findWindows (question).empty());
}

TEST_F (QuitQuestion, AClickOnQuitEndsTheProgramCleanly)
{
    ASSERT_NO_FATAL_FAILURE (startWithTone());
    ASSERT_NO_FATAL_FAILURE (recordATake (0.3));

    ASSERT_TRUE (testenv::closePolitely (mainWindow));
    ASSERT_TRUE (waitForQuestions (1).has_value()) << "closed without a word";
    ASSERT_TRUE (mainProgram->isRunning());
    ASSERT_NO_FATAL_FAILURE (clickInQuestion ("Quit"));

    const auto status = mainProgram->waitForExit (10000.0);
    ASSERT_TRUE (status.has_value()) << "still running 10 s after Quit";
    EXPECT_EQ (*status, 0);
    EXPECT_TRUE (testenv::pumpUntil ([] { return programPorts().isEmpty(); }, patienceMs)) << "a client is left on the server";
}

// Nothing played in (a wrong input, a quiet source): the take is silence, which the export
// refuses to write, so a close has nothing to lose and asks nothing.
TEST_F (QuitQuestion, ASilentTakeClosesWithoutAQuestion)
{
    ASSERT_NO_FATAL_FAILURE (startWithTone());
    client.silenceAll();
    ASSERT_NO_FATAL_FAILURE (recordATake (0.5));

    closeAndExpectCleanExit (mainWindow, *mainProgram);
    EXPECT_TRUE (testenv::findWindows (question).empty()) << "asked before a close that loses nothing";
}
