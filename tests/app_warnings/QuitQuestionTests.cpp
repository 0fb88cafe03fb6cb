// The tape lives only in memory: closing the program with a take no export has kept asks
// first, however the close comes (a polite close message, Alt+F4, the window manager's
// close), and the answer is given as a person gives it: Return and Escape keep the take,
// Quit is a click. The take is a tone fed by a JACK client of the test; the export after
// the question shows it was kept.
#include "app_program/ProgramRig.h"
#include "session/SessionClient.h"

#include "theme/AppColours.h"
#include "engine/AudioDeviceController.h"
#include "engine/MixerLaw.h"
#include "support/FakeZenity.h"
#include "support/FolderContents.h"
#include "support/RenderFolder.h"
#include "support/SoxReading.h"
#include "views/Alerts.h"
#include "views/MainComponent.h"
#include "views/TrackMixerLayout.h"
#include "views_main_jack/ProgramOnJack.h"

#include <X11/Xlib.h>

namespace
{
constexpr double patienceMs = 15000.0;
constexpr double toneHz = 997.0, toneLevel = 0.5;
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

struct QuitQuestion : ProgramRig
{
    void TearDown() override
    {
        if (HasFailure())
            std::cout << "\n--- the program's output ---\n" << outputs() << "--- end ---\n";
        client.close();
        ProgramRig::TearDown();
    }

    // The program with its audio on the harness's server and the test's client wired to it,
    // playing the tone into inputs 1 and 2.
    void startWithTone()
    {
        program = &startProgram();
        const auto windows = waitForMainWindows (1);
        ASSERT_EQ (windows.size(), 1u);
        window = windows[0];

        static constexpr int ports = AudioDeviceController::numInputChannelsWanted + AudioDeviceController::numOutputChannelsWanted;
        ASSERT_TRUE (testenv::pumpUntil ([] { return programPorts().size() == ports; }, 20000.0))
            << "the program's ports: " << programPorts().joinIntoString (" ");
        const auto programClient = programPorts()[0].upToFirstOccurrenceOf (":", false, false);
        ASSERT_TRUE (client.open ("velloran-quit")) << client.error;
        ASSERT_EQ (client.connectTo (programClient.toStdString()), SessionClient::numFeeds + SessionClient::numReturns);
        for (const int feed : { 0, 1 })
            client.play (feed, { toneHz, (float) toneLevel });
    }

    void key (const juce::String& keys) { ASSERT_EQ (testenv::xdotool ({ "key", keys }), 0) << keys; }

    void waitForKeyboard()
    {
        ASSERT_TRUE (testenv::pumpUntil ([this] { return testenv::focusedWindow() == window; }, patienceMs))
            << "the main window does not have the keyboard";
    }

    void expectPixel (juce::Point<int> point, juce::Colour colour, const char* failure)
    {
        juce::uint32 shown = 0;
        EXPECT_TRUE (testenv::pumpUntil ([&] { return (shown = pixelAt (window, point)) == colour.getARGB(); }, patienceMs))
            << failure << ": " << juce::String::toHexString ((juce::int64) shown);
    }

    // R arms track 1, Space records until the server's clock has run `seconds`, Space stops.
    void recordATake (double seconds)
    {
        ASSERT_NO_FATAL_FAILURE (waitForKeyboard());
        const auto overdubFace = [] { const auto b = tapeLayout().lanes[0].recordButtons[0]; return inTapeView ({ b.getCentreX(), b.getY() + 3 }); }();
        const auto playFace = inTapeView (tapeLayout().playButton.getPosition() + juce::Point<int> (10, 32));
        const auto track1 = AppColours::getTrackColour (0);

        ASSERT_NO_FATAL_FAILURE (key ("r"));
        expectPixel (overdubFace, track1, "R did not arm track 1");
        ASSERT_NO_FATAL_FAILURE (key ("space"));
        expectPixel (playFace, track1, "Space did not start the transport");
        const auto until = client.framesDone() + (int64_t) (seconds * client.sampleRate);
        ASSERT_TRUE (testenv::pumpUntil ([&] { return client.framesDone() >= until; }, 10000.0 + 4000.0 * seconds)) << "the server stalled";
        ASSERT_NO_FATAL_FAILURE (key ("space"));
        expectPixel (playFace, juce::Colours::black, "Space did not stop the transport");
        ASSERT_NO_FATAL_FAILURE (key ("r"));
        expectPixel (overdubFace, juce::Colours::black, "R did not disarm track 1");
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
            ASSERT_EQ (testenv::clientArea (shown.front()).getWidth(), same->getWidth()) << "the question is laid out otherwise";
            testenv::clickIn (shown.front(), button->getBounds().getCentre());
            if (waitForQuestions (0, 2000.0).has_value())
                return;
        }
        FAIL() << "the question stays after five clicks on " << buttonText;
    }

    void saveQuestionScreenshot (const juce::String& name)
    {
        if (const auto shown = testenv::findWindows (question); ! shown.empty())
            testenv::saveRender (testenv::grabScreen (testenv::clientArea (shown.front())), name);
    }

    SessionClient client;
    testenv::BackgroundProgram* program = nullptr;
    testenv::WindowId window = 0;
};

TEST_F (QuitQuestion, EveryCloseAsksReturnAndEscapeKeepTheTakeForTheExportAndThenItClosesAtOnce)
{
    testenv::FakeZenity zenity; // before the program starts: its save dialog
    ASSERT_NO_FATAL_FAILURE (startWithTone());
    ASSERT_NO_FATAL_FAILURE (recordATake (0.6));

    for (const auto& way : closeWays)
    {
        SCOPED_TRACE (way.name);
        ASSERT_NO_FATAL_FAILURE (waitForKeyboard());
        ASSERT_TRUE (way.close (window));
        ASSERT_TRUE (waitForQuestions (1).has_value()) << "closed by " << way.name << " without a word";
        if (&way == &closeWays[0])
        {
            saveQuestionScreenshot ("quit-question");
            // Asked again while the question is open: still one question.
            ASSERT_TRUE (testenv::closePolitely (window));
            testenv::pumpFor (800);
            EXPECT_EQ (testenv::findWindows (question).size(), 1u);
        }
        ASSERT_NO_FATAL_FAILURE (key (way.answer));
        ASSERT_TRUE (waitForQuestions (0).has_value()) << way.answer << " does not answer the question";
        testenv::pumpFor (300);
        ASSERT_TRUE (program->isRunning()) << way.answer << " ended the program";
        EXPECT_EQ (testenv::findWindows ("Velloran").size(), 1u) << "Cancel hid the window";
    }

    // The take is still on tape: the export holds the tone from the start of the file.
    const auto folder = juce::File (VELLORAN_RENDER_DIR).getChildFile ("quit-export");
    folder.deleteRecursively();
    ASSERT_TRUE (folder.createDirectory());
    zenity.choose (folder.getChildFile ("kept"));
    testenv::clickIn (window, mainLayout().tabs[1].getCentre()); // MIXER
    const auto panels = mainLayout().panels;
    const auto viewport = mixerViewportBounds (panels.getWidth(), panels.getHeight()) + panels.getPosition();
    const auto mixer = layoutTrackMixer (viewport.getWidth(), viewport.getHeight());
    testenv::pumpFor (300);
    testenv::clickIn (window, (mixer.exportBlock.exportButton + viewport.getPosition()).getCentre());
    ASSERT_TRUE (testenv::waitForWindows ("Export Complete", 1, 60000.0).has_value()) << "the folder holds: " << testenv::namesIn (folder);
    ASSERT_NO_FATAL_FAILURE (key ("Return"));
    ASSERT_TRUE (testenv::waitForWindows ("Export Complete", 0).has_value());

    const auto audio = testenv::readWithSox (folder.getChildFile ("kept.wav"));
    ASSERT_TRUE (audio.has_value());
    const auto heard = mixerLaw::stripOutput ({ (float) toneLevel, (float) toneLevel }, mixerLaw::faderGain (0.0f), 0.0f);
    const auto rate = (double) audio->rate;
    const auto level = programjack::medianToneLevel ([&audio] (int64_t n)
    {
        const auto& left = audio->samples[0];
        return n >= 0 && n < (int64_t) left.size() ? left[(size_t) n] : 0.0f;
    }, (int64_t) (0.05 * rate), (int64_t) (0.55 * rate), (int64_t) (0.04 * rate), toneHz, rate);
    EXPECT_NEAR (level, heard.left, 0.03 * heard.left) << "the exported take does not hold the tone";

    // Exported: nothing left to lose, the close ends the program at once.
    closeAndExpectCleanExit (window, *program);
    EXPECT_TRUE (testenv::findWindows (question).empty());
}

TEST_F (QuitQuestion, AClickOnQuitEndsTheProgramCleanly)
{
    ASSERT_NO_FATAL_FAILURE (startWithTone());
    ASSERT_NO_FATAL_FAILURE (recordATake (0.3));

    ASSERT_TRUE (testenv::closePolitely (window));
    ASSERT_TRUE (waitForQuestions (1).has_value()) << "closed without a word";
    ASSERT_TRUE (program->isRunning());
    ASSERT_NO_FATAL_FAILURE (clickInQuestion ("Quit"));

    const auto status = program->waitForExit (10000.0);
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

    closeAndExpectCleanExit (window, *program);
    EXPECT_TRUE (testenv::findWindows (question).empty()) << "asked before a close that loses nothing";
}
