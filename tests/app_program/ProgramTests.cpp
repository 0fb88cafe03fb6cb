// The program as a person meets it: started, looked at, typed at and closed from outside.
#include "ProgramRig.h"

#include "theme/AppColours.h"
#include "engine/AppSettings.h"
#include "engine/AudioDeviceController.h"
#include "engine/TapeEngine.h"
#include "support/SettingsFile.h"

TEST_F (ProgramRig, OneWindowAtItsStartSizeTakesKeysBeforeAnyClick)
{
    auto& program = startProgram();
    // Waited for without waitForMainWindows, which would let the window settle first, so the size
    // below is read as the window first shows.
    const auto shown = testenv::waitForWindows ("Velloran", 1);
    ASSERT_TRUE (shown.has_value()) << program.output();
    const auto window = shown->front();
    // At its size from the moment it shows, not grown to it afterwards.
    EXPECT_EQ (testenv::clientArea (window).getWidth(), startWidth);
    EXPECT_EQ (testenv::clientArea (window).getHeight(), startHeight);
    // The same size again once it stands still: a window that showed at one size and then moved to
    // another fails one of the two pairs.
    ASSERT_TRUE (testenv::waitUntilSettled (window));
    EXPECT_EQ (testenv::clientArea (window).getWidth(), startWidth);
    EXPECT_EQ (testenv::clientArea (window).getHeight(), startHeight);

    // The window manager gives a new window the keyboard; Space then reaches the shortcuts
    // with nothing clicked, and the play button lights in the first track's colour.
    ASSERT_TRUE (testenv::pumpUntil ([&] { return testenv::focusedWindow() == window; }))
        << "the window manager gave the keyboard to window " << testenv::focusedWindow() << ", not " << window;
    // The button's position is in the tape view's coordinates; inTapeView moves it into the main
    // component, and pixelAt adds the client area's place on the screen.
    const auto playButton = inTapeView (tapeLayout().playButton.getPosition() + juce::Point<int> (10, 32));
    const auto lit = AppColours::getTrackColour (0).getARGB();
    // Checked dark first, so the match below can come only from the key.
    EXPECT_NE (pixelAt (window, playButton), lit) << "lit before the key";
    ASSERT_EQ (testenv::xdotool ({ "key", "space" }), 0);
    // Keeps the last pixel read, so a failure reports what the button showed instead.
    juce::uint32 playShows = 0;
    EXPECT_TRUE (testenv::pumpUntil ([&] { return (playShows = pixelAt (window, playButton)) == lit; }))
        << "the play button shows " << juce::String::toHexString ((juce::int64) playShows);

    // Gives a second window time to appear before the count.
    testenv::pumpFor (300);
    EXPECT_EQ (testenv::findWindows ("Velloran").size(), 1u) << "exactly one window";
    closeAndExpectCleanExit (window, program);
}

namespace
{
// The pixels of a tape view field as the program would draw them with this tempo and
// bar length: rendered here by the same view in the same look.
juce::Image renderField (float bpm, int beatsPerBar, juce::Rectangle<int> field)
{
    // The engine here is the rig's own, not the running program's: the set-up only decides what
    // the reference pixels look like.
    return ProgramRig::renderTapeView ([bpm, beatsPerBar] (TapeEngine& engine)
    {
        engine.setBpm (bpm);
        engine.setBeatsPerBar (beatsPerBar);
    }, field);
}
} // namespace

TEST_F (ProgramRig, StartsWithTheStoredTempoAndBarLength)
{
    // Written before the start, so the program reads 90 and 3 from its settings file.
    testenv::writeSettingsFile (AppSettings::getSettingsFile(), { { "defaultBpm", "90" }, { "defaultBeatsPerBar", "3" } });

    auto& program = startProgram();
    const auto windows = waitForMainWindows (1);
    ASSERT_EQ (windows.size(), 1u);

    struct Field
    {
        const char* shows;
        juce::Rectangle<int> area;
    };
    // Each field's area is in tape-view coordinates, used both for the render and for the grab.
    for (const Field field : { Field { "90", tapeLayout().bpmLabel }, Field { "3", tapeLayout().beatsPerBarLabel } })
    {
        SCOPED_TRACE (field.shows);
        const auto stored = renderField (90.0f, 3, field.area);
        const auto defaults = renderField (120.0f, 4, field.area);
        // If 90 and 3 drew like the defaults 120 and 4, a match on screen would prove nothing;
        // more than 20 differing pixels rules that out.
        ASSERT_GT (differingPixels (stored, defaults), 20) << "the two texts must look different";

        // Client area's screen position, plus the tape view's place in the main component, plus
        // the field's place in the tape view.
        const auto onScreen = testenv::clientArea (windows[0]).getPosition() + inTapeView (field.area.getPosition());
        // Stays -1 while a grab fails, so a failed grab never counts as a match.
        int differences = -1;
        // The result is not asserted here; the check below reports the last count of differing
        // pixels.
        testenv::pumpUntil ([&]
        {
            const auto shown = testenv::grabScreen (field.area.withPosition (onScreen));
            differences = shown.isValid() ? differingPixels (shown, stored) : -1;
            return differences == 0;
        });
        EXPECT_EQ (differences, 0) << "the field does not show " << field.shows;
    }
    closeAndExpectCleanExit (windows[0], program);
}

TEST_F (ProgramRig, GearOpensSettingsEscapeClosesItAndKeysWorkAgain)
{
    auto& program = startProgram();
    const auto windows = waitForMainWindows (1);
    ASSERT_EQ (windows.size(), 1u);
    const auto window = windows[0];

    // The main component fills the client area, so its layout's points are the window's.
    testenv::clickIn (window, mainLayout().settingsButton.getCentre());
    const auto settings = testenv::waitForWindows ("Settings", 1);
    ASSERT_TRUE (settings.has_value()) << program.output();
    // Escape reaches the settings only once the window manager has given them the keyboard.
    EXPECT_TRUE (testenv::pumpUntil ([&] { return testenv::focusedWindow() == settings->front(); }))
        << "the settings window has the keyboard";

    ASSERT_EQ (testenv::xdotool ({ "key", "Escape" }), 0);
    // A count of 0 waits until no window of that title is left.
    EXPECT_TRUE (testenv::waitForWindows ("Settings", 0).has_value()) << "Escape closes the settings";

    const auto playButton = inTapeView (tapeLayout().playButton.getPosition() + juce::Point<int> (10, 32));
    // Space must go to the main window again, not to a window left from the settings.
    ASSERT_TRUE (testenv::pumpUntil ([&] { return testenv::focusedWindow() == window; }));
    ASSERT_EQ (testenv::xdotool ({ "key", "space" }), 0);
    EXPECT_TRUE (testenv::pumpUntil ([&] { return pixelAt (window, playButton) == AppColours::getTrackColour (0).getARGB(); }))
        << "Space plays once the settings are closed";

    closeAndExpectCleanExit (window, program);
}

TEST_F (ProgramRig, HelpButtonShowsTheShortcuts)
{
    auto& program = startProgram();
    const auto windows = waitForMainWindows (1);
    ASSERT_EQ (windows.size(), 1u);

    // Same place as the gear: the main layout's button centre in the client area.
    testenv::clickIn (windows[0], mainLayout().helpButton.getCentre());
    const auto help = testenv::waitForWindows ("Keyboard Shortcuts", 1);
    ASSERT_TRUE (help.has_value()) << program.output();
    // Return goes to the window that has the keyboard: the alert, once the window manager
    // has given it the keyboard.
    ASSERT_TRUE (testenv::pumpUntil ([&] { return testenv::focusedWindow() == help->front(); }))
        << "the alert never took the keyboard; window " << testenv::focusedWindow() << " has it";
    // Return presses the alert's OK.
    ASSERT_EQ (testenv::xdotool ({ "key", "Return" }), 0);
    EXPECT_TRUE (testenv::waitForWindows ("Keyboard Shortcuts", 0).has_value()) << "OK closes it";

    closeAndExpectCleanExit (windows[0], program);
}

TEST_F (ProgramRig, ClosesPolitelyWithADialogOpen)
{
    struct Dialog
    {
        const char* title;
        juce::Rectangle<int> button;
    };
    // The main window is closed while each dialog stands open; each dialog gets a program of its
    // own.
    for (const Dialog dialog : { Dialog { "Settings", mainLayout().settingsButton },
                                 Dialog { "Keyboard Shortcuts", mainLayout().helpButton } })
    {
        SCOPED_TRACE (dialog.title);
        // Started inside the loop, so the rig's list holds one program per dialog, and outputs()
        // shows them all.
        auto& program = startProgram();
        const auto windows = waitForMainWindows (1);
        ASSERT_EQ (windows.size(), 1u);

        testenv::clickIn (windows[0], dialog.button.getCentre());
        ASSERT_TRUE (testenv::waitForWindows (dialog.title, 1).has_value()) << program.output();
        // The close goes to the main window, not to the dialog.
        closeAndExpectCleanExit (windows[0], program);
    }
}

TEST_F (ProgramRig, TwoCopiesRunSideBySideAndCloseCleanly)
{
    auto& first = startProgram();
    auto& second = startProgram();
    // Both are found by title alone, in no known order against first and second.
    const auto windows = waitForMainWindows (2);
    ASSERT_EQ (windows.size(), 2u);

    // Each opens the JACK server's default device: two clients with 16 inputs and 2 outputs.
    static constexpr int portsEach = AudioDeviceController::numInputChannelsWanted + AudioDeviceController::numOutputChannelsWanted;
    // Both clients' ports, counted among the server's lines that start with JUCEJack, within ten
    // seconds.
    EXPECT_TRUE (testenv::pumpUntil ([] { return programPorts().size() == 2 * portsEach; }, 10000.0))
        << programPorts().joinIntoString (" ") << "\n" << outputs();

    // Which window is whose does not matter: both must go.
    for (const auto window : windows)
        ASSERT_TRUE (testenv::closePolitely (window));
    // Each waits up to closeBoundMs in turn, so a hang in either shows as its own failure.
    for (auto* program : { &first, &second })
    {
        const auto status = program->waitForExit (closeBoundMs);
        ASSERT_TRUE (status.has_value()) << "still running " << closeBoundMs / 1000.0 << " s after the close\n" << program->output();
        EXPECT_EQ (*status, 0) << program->output();
    }
    // Read only after both have ended, so any JUCEJack port still listed belongs to a client that
    // stayed.
    EXPECT_TRUE (programPorts().isEmpty()) << "no client is left on the server";
}
