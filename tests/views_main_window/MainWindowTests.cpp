// The main window as the program opens it, on the harness's desktop. No test clicks into
// it before pressing a key unless the click is what it tests.
#include "theme/AppLookAndFeel.h"
#include "app/VelloranTapeApplication.h"
#include "chain_panel/ChainPanelProbe.h"
#include "device/TestAudioDevice.h"
#include "support/DesktopSession.h"
#include "support/TestEnvironment.h"
#include "views/MainComponent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

namespace
{
// The application's look, which also notes what the last alert was made to say.
struct NotingLookAndFeel final : AppLookAndFeel
{
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType icon,
                                          int numButtons, juce::Component* associated) override
    {
        alertTitle = title;
        alertMessage = message;
        return AppLookAndFeel::createAlertWindow (title, message, button1, button2, button3, icon, numButtons, associated);
    }

    juce::String alertTitle, alertMessage;
};

juce::AlertWindow* findAlert()
{
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
            return alert;
    return nullptr;
}

// Counts the keys that reach the main component while it has the focus.
struct KeyCounter final : juce::KeyListener
{
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override
    {
        presses += key.getKeyCode() == juce::KeyPress::spaceKey ? 1 : 0;
        return false;
    }
    int presses = 0;
};

struct MainWindowTest : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (testenv::hasDisplay()) << "needs the harness's display";
        // No audio: the JACK server belongs to the suites that run alone.
        ::unsetenv ("JACK_DEFAULT_SERVER");
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

        window = std::make_unique<VelloranTapeApplication::MainWindow> ("Velloran");
        main = dynamic_cast<MainComponent*> (window->getContentComponent());
        ASSERT_NE (main, nullptr);
        // The transport starts only while a device runs the engine: started on a test device
        // that never calls it, Space still shows by the transport that it reached the shortcuts.
        main->getEngine().audioDeviceAboutToStart (&device);
        // No device opens here: what the window says about it is noted, not shown.
        main->alerts.show = [this] (juce::MessageBoxIconType, const juce::String& title, const juce::String&) { shownTitles.add (title); };
        ASSERT_TRUE (testenv::waitForWindowOnScreen (*window, "Velloran"));
        // The window manager gives a new window the keyboard when it gets round to it: a
        // click or key before then meets a window that is still being brought up.
        ASSERT_TRUE (testenv::pumpUntil ([this] { return mainHasFocus(); }))
            << "the new window never took the keyboard; it is with " << keyboardOwner();
    }

    void TearDown() override
    {
        window.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    bool mainHasFocus() const { return juce::Component::getCurrentlyFocusedComponent() == main; }

    // Who has the keyboard, for failure messages.
    std::string keyboardOwner() const
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        if (focused == nullptr)
            return "nobody (window active: " + std::to_string (window->isActiveWindow()) + ")";
        return typeid (*focused).name() + std::string (main->isParentOf (focused) ? " in the main component" : "");
    }

    void clickAt (juce::Point<int> inMain)
    {
        const auto onScreen = main->localPointToGlobal (inMain);
        ASSERT_EQ (testenv::xdotool ({ "mousemove", juce::String (onScreen.x), juce::String (onScreen.y), "click", "1" }), 0);
    }

    void key (const char* name) { ASSERT_EQ (testenv::xdotool ({ "key", name }), 0); }

    // Space reaches the shortcuts: the transport starts, and the next Space stops it.
    void expectSpaceToggles()
    {
        key ("space");
        EXPECT_TRUE (testenv::pumpUntil ([this] { return main->getEngine().isPlaying(); })) << "Space did not start";
        key ("space");
        EXPECT_TRUE (testenv::pumpUntil ([this] { return ! main->getEngine().isPlaying(); })) << "Space did not stop";
    }

    juce::ScopedJuceInitialiser_GUI gui;
    TestAudioDevice device { 48000.0, 512 };
    NotingLookAndFeel lookAndFeel;
    std::unique_ptr<VelloranTapeApplication::MainWindow> window;
    MainComponent* main = nullptr;
    juce::StringArray shownTitles;
};
} // namespace

TEST_F (MainWindowTest, SaysSoWhenNoAudioDeviceOpens)
{
    EXPECT_TRUE (testenv::pumpUntil ([this] { return shownTitles.contains ("No Audio Device"); }))
        << "shown: " << shownTitles.joinIntoString (", ");
}

TEST_F (MainWindowTest, KeysReachTheShortcutsBeforeAnyClick)
{
    EXPECT_TRUE (testenv::pumpUntil ([this] { return mainHasFocus(); })) << "the window kept the keyboard for itself";
    expectSpaceToggles();
}

TEST_F (MainWindowTest, KeysReachTheShortcutsWhenTheWindowComesBackWithNothingFocused)
{
    ASSERT_TRUE (testenv::pumpUntil ([this] { return mainHasFocus(); }));
    juce::Component::unfocusAllComponents();

    juce::DocumentWindow other ("Other", juce::Colours::black, juce::DocumentWindow::closeButton);
    other.setUsingNativeTitleBar (true);
    other.centreWithSize (200, 100);
    other.setVisible (true);
    ASSERT_TRUE (testenv::waitForWindowOnScreen (other, "Other"));
    // Activated through the window manager, as a task bar does; asked again while the
    // window is not active yet (a loaded manager may not have taken it in when first asked).
    const auto activate = [] (const char* title, const std::function<bool()>& active)
    {
        for (int attempt = 0; attempt < 10; ++attempt)
            if (testenv::xdotool ({ "search", "--name", title, "windowactivate" }) == 0 && testenv::pumpUntil (active, 3000.0))
                return true;
        return false;
    };
    ASSERT_TRUE (activate ("^Other$", [&other] { return other.isActiveWindow(); })) << "the other window never became active";
    EXPECT_TRUE (activate ("^Velloran$", [this] { return mainHasFocus(); })) << "the main window never took the keyboard back";
    expectSpaceToggles();
}

TEST_F (MainWindowTest, SettingsWindowKeepsTheKeyboardAndItsWholeContentUntilEscape)
{
    clickAt (main->getLayout().settingsButton.getCentre());
    ASSERT_TRUE (testenv::pumpUntil ([this] { return main->getSettingsWindow() != nullptr; }));
    EXPECT_FALSE (mainHasFocus()) << "the main component took the keyboard as the dialog opened";
    auto* settings = main->getSettingsWindow();
    ASSERT_TRUE (testenv::waitForWindowOnScreen (*settings, "Settings"));

    EXPECT_TRUE (settings->isCurrentlyModal());
    EXPECT_TRUE (testenv::pumpUntil ([settings] { return settings->hasKeyboardFocus (true); }))
        << "the keyboard went back to the main window";
    ASSERT_NE (settings->getContentComponent(), nullptr);
    EXPECT_EQ (settings->getContentComponent()->getWidth(), 860) << "the settings content's own size";
    EXPECT_EQ (settings->getContentComponent()->getHeight(), 784) << "the settings content's own size";
    const auto offset = settings->getScreenBounds().getCentre() - main->getScreenBounds().getCentre();
    EXPECT_LE (std::abs (offset.x), 1) << "centred on the main window";
    EXPECT_LE (std::abs (offset.y), 1) << "centred on the main window";

    key ("Escape");
    EXPECT_TRUE (testenv::pumpUntil ([this] { return main->getSettingsWindow() == nullptr; })) << "Escape closes it";
    EXPECT_TRUE (testenv::pumpUntil ([this] { return mainHasFocus(); })) << "the keyboard is with " << keyboardOwner();
    expectSpaceToggles();
}

TEST_F (MainWindowTest, HelpAlertKeepsTheKeyboardUntilClosed)
{
    clickAt (main->getLayout().helpButton.getCentre());
    juce::AlertWindow* alert = nullptr;
    ASSERT_TRUE (testenv::pumpUntil ([&alert] { return (alert = findAlert()) != nullptr; }));
    EXPECT_FALSE (mainHasFocus()) << "the main component took the keyboard as the alert opened";
    EXPECT_EQ (lookAndFeel.alertTitle, "Keyboard Shortcuts");
    EXPECT_EQ (lookAndFeel.alertMessage, getKeyboardHelpText());
    EXPECT_TRUE (testenv::pumpUntil ([&alert] { return alert->hasKeyboardFocus (true); }))
        << "the keyboard went back to the main window";

    key ("Return");
    EXPECT_TRUE (testenv::pumpUntil ([] { return findAlert() == nullptr; })) << "Return closes it";
    EXPECT_TRUE (testenv::pumpUntil ([this] { return mainHasFocus(); })) << "the keyboard is with " << keyboardOwner();
    expectSpaceToggles();
}

TEST_F (MainWindowTest, HeldSpaceTogglesOnceAndThePressAfterTheReleaseAgain)
{
    ASSERT_TRUE (testenv::pumpUntil ([this] { return mainHasFocus(); }));
    KeyCounter counter;
    main->addKeyListener (&counter);

    ASSERT_EQ (testenv::xdotool ({ "keydown", "space" }), 0);
    EXPECT_TRUE (testenv::pumpUntil ([&counter] { return counter.presses >= 4; })) << "the key did not repeat";
    ASSERT_EQ (testenv::xdotool ({ "keyup", "space" }), 0);
    ASSERT_TRUE (testenv::eventsSentSoFarHandled());
    EXPECT_TRUE (main->getEngine().isPlaying()) << "after " << counter.presses << " presses";

    key ("space");
    EXPECT_TRUE (testenv::pumpUntil ([this] { return ! main->getEngine().isPlaying(); }));
    main->removeKeyListener (&counter);
}

// Ctrl and Alt matter only to the digits: Ctrl+M mutes like M.
TEST_F (MainWindowTest, CtrlWithALetterActsAsTheLetter)
{
    ASSERT_TRUE (testenv::pumpUntil ([this] { return mainHasFocus(); }));
    key ("ctrl+m");
    EXPECT_TRUE (testenv::pumpUntil ([this] { return main->getEngine().isMuted (0); }));
    key ("ctrl+2");
    ASSERT_TRUE (testenv::eventsSentSoFarHandled());
    EXPECT_EQ (main->getActivePanel(), Panel::preTape) << "Ctrl+2 is not a shortcut";
}

TEST_F (MainWindowTest, ATextBeingTypedKeepsItsKeys)
{
    auto& field = main->getTapeView().getTempoField();
    clickAt (main->getLocalPoint (&field, field.getLocalBounds().getCentre()));
    ASSERT_TRUE (testenv::pumpUntil ([&field] { return field.getCurrentTextEditor() != nullptr; }));

    key ("space");
    key ("r");
    ASSERT_TRUE (testenv::eventsSentSoFarHandled());
    EXPECT_FALSE (main->getEngine().isPlaying());
    EXPECT_EQ (main->getEngine().getRecordMode (0), RecordMode::off);

    key ("Escape");
    EXPECT_TRUE (testenv::pumpUntil ([&field] { return field.getCurrentTextEditor() == nullptr; }));
}

namespace
{
// A dialog that leaves its modal state when it is raised: ending the modal state below it
// raises it, so ending one ends two.
struct LeavesWhenRaised final : juce::DocumentWindow
{
    LeavesWhenRaised() : juce::DocumentWindow ("Raised", juce::Colours::black, juce::DocumentWindow::closeButton) {}

    void broughtToFront() override
    {
        if (armed && isCurrentlyModal (false))
            exitModalState (0);
    }

    bool armed = false;
};
} // namespace

TEST_F (MainWindowTest, ShutDownSkipsModalStatesThatEndedWithAnother)
{
    juce::DocumentWindow below ("Below", juce::Colours::black, juce::DocumentWindow::closeButton);
    LeavesWhenRaised above;
    for (auto* dialog : { static_cast<juce::DocumentWindow*> (&below), static_cast<juce::DocumentWindow*> (&above) })
    {
        dialog->setUsingNativeTitleBar (true);
        dialog->centreWithSize (200, 100);
        dialog->setVisible (true);
        dialog->enterModalState (true, nullptr, false);
    }
    above.armed = true;
    ASSERT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 2);

    main->prepareForShutdown();
    EXPECT_FALSE (below.isCurrentlyModal (false));
    EXPECT_FALSE (above.isCurrentlyModal (false));
    EXPECT_FALSE (main->getEngine().isPlaying());
}

// Return and Escape end the edit of a field and give the keyboard back to the window: the
// next key is a shortcut again.
TEST_F (MainWindowTest, ReturnInAnEqFrequencyFieldStoresItAndGivesTheKeysBack)
{
    ASSERT_GE (main->getEngine().addModule (main->getPreTapeChain().getShownChain(), ModuleType::eq), 0);
    main->getPreTapeChain().refreshFromEngine();
    auto& field = ChainPanelProbe { main->getPreTapeChain() }.eqFrequencyEditor (0, 1);
    clickAt (main->getLocalPoint (&field, field.getLocalBounds().getCentre()));
    ASSERT_TRUE (testenv::pumpUntil ([&field] { return field.hasKeyboardFocus (false); })) << "the field did not take the keyboard";

    key ("ctrl+a");
    ASSERT_EQ (testenv::xdotool ({ "type", "2.5k" }), 0);
    key ("Return");
    EXPECT_TRUE (testenv::pumpUntil ([this] { return mainHasFocus(); })) << "the keyboard is with " << keyboardOwner();

    key ("2");
    EXPECT_TRUE (testenv::pumpUntil ([this] { return main->getActivePanel() == Panel::mixer; })) << "2 did not open MIXER";
    expectSpaceToggles();
    EXPECT_EQ (main->getEngine().getChain (ChainHandle::track (0))->eqFrequency[0][1].load(), 2500.0f);
    EXPECT_EQ (field.getText(), "2.5k");

    key ("1");
    ASSERT_TRUE (testenv::pumpUntil ([this] { return main->getActivePanel() == Panel::preTape; }));
    clickAt (main->getLocalPoint (&field, field.getLocalBounds().getCentre()));
    ASSERT_TRUE (testenv::pumpUntil ([&field] { return field.hasKeyboardFocus (false); })) << "the field did not take the keyboard";
    key ("ctrl+a");
    ASSERT_EQ (testenv::xdotool ({ "type", "300" }), 0);
    key ("Escape");
    EXPECT_TRUE (testenv::pumpUntil ([this] { return mainHasFocus(); })) << "the keyboard is with " << keyboardOwner();
    EXPECT_EQ (main->getEngine().getChain (ChainHandle::track (0))->eqFrequency[0][1].load(), 2500.0f) << "Escape drops the entry";
    EXPECT_EQ (field.getText(), "2.5k");
}

TEST_F (MainWindowTest, ReturnAndEscapeInTheTapeViewFieldsGiveTheKeysBack)
{
    auto& engine = main->getEngine();
    auto& tempo = main->getTapeView().getTempoField();
    clickAt (main->getLocalPoint (&tempo, tempo.getLocalBounds().getCentre()));
    ASSERT_TRUE (testenv::pumpUntil ([&tempo] { return tempo.getCurrentTextEditor() != nullptr; }));
    key ("ctrl+a");
    ASSERT_EQ (testenv::xdotool ({ "type", "97" }), 0);
    key ("Return");
    EXPECT_TRUE (testenv::pumpUntil ([this] { return mainHasFocus(); })) << "the keyboard is with " << keyboardOwner();
    EXPECT_EQ (engine.getBpm(), 97.0f);
    key ("2");
    EXPECT_TRUE (testenv::pumpUntil ([this] { return main->getActivePanel() == Panel::mixer; })) << "2 after Return";

    const auto beatsPerBar = engine.getBeatsPerBar();
    auto& beats = main->getTapeView().getBeatsPerBarField();
    clickAt (main->getLocalPoint (&beats, beats.getLocalBounds().getCentre()));
    ASSERT_TRUE (testenv::pumpUntil ([&beats] { return beats.getCurrentTextEditor() != nullptr; }));
    key ("ctrl+a");
    ASSERT_EQ (testenv::xdotool ({ "type", "7" }), 0);
    key ("Escape");
    EXPECT_TRUE (testenv::pumpUntil ([this] { return mainHasFocus(); })) << "the keyboard is with " << keyboardOwner();
    EXPECT_EQ (engine.getBeatsPerBar(), beatsPerBar) << "Escape drops what was typed";
    key ("1");
    EXPECT_TRUE (testenv::pumpUntil ([this] { return main->getActivePanel() == Panel::preTape; })) << "1 after Escape";
    expectSpaceToggles();
}

// In the settings dialog the keyboard goes back to the dialog's content, where the next
// Escape closes the dialog.
TEST_F (MainWindowTest, ReturnInASettingsFieldGivesTheKeysToTheDialog)
{
    clickAt (main->getLayout().settingsButton.getCentre());
    ASSERT_TRUE (testenv::pumpUntil ([this] { return main->getSettingsWindow() != nullptr; }));
    auto* settings = main->getSettingsWindow();
    ASSERT_TRUE (testenv::waitForWindowOnScreen (*settings, "Settings"));
    auto* content = dynamic_cast<AppSettingsComponent*> (settings->getContentComponent());
    ASSERT_NE (content, nullptr);

    auto& field = content->getUserSection().getBpmLabel();
    const auto centre = field.localPointToGlobal (field.getLocalBounds().getCentre());
    ASSERT_EQ (testenv::xdotool ({ "mousemove", juce::String (centre.x), juce::String (centre.y), "click", "1" }), 0);
    ASSERT_TRUE (testenv::pumpUntil ([&field] { return field.getCurrentTextEditor() != nullptr; }));
    key ("ctrl+a");
    ASSERT_EQ (testenv::xdotool ({ "type", "133" }), 0);
    key ("Return");
    EXPECT_TRUE (testenv::pumpUntil ([content] { return juce::Component::getCurrentlyFocusedComponent() == content; }))
        << "the keyboard is with " << keyboardOwner();
    EXPECT_EQ (field.getText(), "133");
    EXPECT_EQ (main->getEngine().getBpm(), 133.0f) << "the start-up tempo entered goes to the transport too";

    key ("Escape");
    EXPECT_TRUE (testenv::pumpUntil ([this] { return main->getSettingsWindow() == nullptr; })) << "Escape closes the dialog";
    EXPECT_TRUE (testenv::pumpUntil ([this] { return mainHasFocus(); })) << "the keyboard is with " << keyboardOwner();
    expectSpaceToggles();
}

namespace
{
// Counts the changes of the transport's play state, watched from a thread of its own so
// that it sees them whatever the message thread is doing.
struct PlayStateWatch
{
    explicit PlayStateWatch (TapeEngine& e) : engine (e) {}
    ~PlayStateWatch()
    {
        done.store (true);
        watcher.join();
    }

    // Once the events are handled the engine's state is final, but the watcher, on a busy
    // machine, may not have looked since: two more of its rounds and it has seen it.
    ::testing::AssertionResult caughtUp()
    {
        const auto from = rounds.load();
        if (testenv::spinUntil ([&] { return rounds.load() >= from + 2; }, testenv::desktopWaitMs))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the play-state watcher did not look again within "
                                             << testenv::desktopWaitMs / 1000.0 << " s";
    }

    TapeEngine& engine;
    std::atomic<int> changes { 0 };
    std::atomic<int> rounds { 0 };
    std::atomic<bool> done { false };
    std::thread watcher { [this]
    {
        auto playing = engine.isPlaying();
        while (! done.load())
        {
            if (engine.isPlaying() != playing)
            {
                playing = ! playing;
                changes.fetch_add (1);
            }
            rounds.fetch_add (1);
            std::this_thread::sleep_for (std::chrono::microseconds (50));
        }
    } };
};

// Keeps every core busy while it lives (at most `limit`), as another build would.
struct BusyCores
{
    explicit BusyCores (std::chrono::seconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (unsigned i = 0; i < std::max (2u, std::thread::hardware_concurrency()); ++i)
            spinners.emplace_back ([this, end]
            {
                volatile unsigned long spins = 0;
                while (! done.load (std::memory_order_relaxed) && std::chrono::steady_clock::now() < end)
                    spins = spins + 1;
            });
    }
    ~BusyCores()
    {
        done.store (true);
        for (auto& spinner : spinners)
            spinner.join();
    }

    std::atomic<bool> done { false };
    std::vector<std::thread> spinners;
};
} // namespace

// A stop would take the arming that waits for the bar line: the arming still waiting after
// the hold shows that the transport never stopped, however quickly it may have restarted.
TEST_F (MainWindowTest, SpaceHeldForSecondsOnABusyMachineStartsOnceAndNeverStops)
{
    ASSERT_TRUE (testenv::pumpUntil ([this] { return mainHasFocus(); }));
    auto& engine = main->getEngine();
    KeyCounter counter;
    main->addKeyListener (&counter);
    PlayStateWatch watch (engine);

    ASSERT_EQ (testenv::xdotool ({ "keydown", "space" }), 0);
    ASSERT_TRUE (testenv::pumpUntil ([&engine] { return engine.isPlaying(); })) << "Space did not start";
    engine.tracks[0].pendingRecordMode.store (toInt (RecordMode::overdub));
    {
        BusyCores busy (std::chrono::seconds (12));
        testenv::pumpFor (8000.0);
    }
    ASSERT_EQ (testenv::xdotool ({ "keyup", "space" }), 0);
    ASSERT_TRUE (testenv::eventsSentSoFarHandled());
    ASSERT_TRUE (watch.caughtUp());
    main->removeKeyListener (&counter);

    EXPECT_GE (counter.presses, 10) << "the key did not repeat";
    EXPECT_TRUE (engine.isPlaying()) << "after " << counter.presses << " presses";
    EXPECT_EQ (engine.getPendingRecordMode (0), RecordMode::overdub) << "the transport stopped in between";
    EXPECT_EQ (watch.changes.load(), 1) << "after " << counter.presses << " presses";

    key ("space");
    EXPECT_TRUE (testenv::pumpUntil ([&engine] { return ! engine.isPlaying(); })) << "the press after the release did not stop";
}

TEST_F (MainWindowTest, TwentyQuickSpacePressesToggleTwentyTimes)
{
    ASSERT_TRUE (testenv::pumpUntil ([this] { return mainHasFocus(); }));
    auto& engine = main->getEngine();

    // Each press is sent as soon as the one before has toggled the transport: as quick as
    // the program takes them, and none may read as a held key's repeat. (A watcher thread
    // counting the changes misses two that come between its looks on a loaded machine.)
    for (int press = 1; press <= 20; ++press)
    {
        ASSERT_EQ (testenv::xdotool ({ "key", "space" }), 0);
        const auto playing = press % 2 == 1;
        ASSERT_TRUE (testenv::pumpUntil ([&] { return engine.isPlaying() == playing; }))
            << "press " << press << " did not " << (playing ? "start" : "stop") << " the transport";
    }
    ASSERT_TRUE (testenv::eventsSentSoFarHandled());
    EXPECT_FALSE (engine.isPlaying());
}

// Right and Left typed into the window at 110 BPM, where a beat is no whole number of
// samples (26181.8 at 48 kHz): each press reaches the next or previous beat. No device
// opens here; the test runs the engine's callback itself between the presses.
TEST_F (MainWindowTest, RightAndLeftStepThroughTheBeatsAt110Bpm)
{
    ASSERT_EQ (main->getDeviceController().getDeviceManager().getCurrentAudioDevice(), nullptr)
        << "a device drives the engine already";
    ASSERT_TRUE (testenv::pumpUntil ([this] { return mainHasFocus(); }));
    auto& engine = main->getEngine(); // started at 48 kHz on the fixture's test device
    engine.setBpm (110.0f);

    // Beat n starts on the first whole sample at or after n x 48000 x 60 / 110.
    const auto beatStart = [] (int beat) { return (double) ((beat * 2880000 + 109) / 110); };
    const auto step = [this, &engine] (const char* name)
    {
        key (name);
        const auto posted = testenv::pumpUntil ([&engine] { return engine.locateRequest.load() >= 0.0; });
        CallbackBuffers (2, 2, 1).run (engine); // the stopped engine takes the locate
        return posted;
    };

    for (int beat = 1; beat <= 4; ++beat)
    {
        ASSERT_TRUE (step ("Right")) << "Right posted no locate";
        EXPECT_EQ (engine.getPlayhead(), beatStart (beat)) << "Right to beat " << beat;
    }
    for (int beat = 3; beat >= 0; --beat)
    {
        ASSERT_TRUE (step ("Left")) << "Left posted no locate";
        EXPECT_EQ (engine.getPlayhead(), beatStart (beat)) << "Left to beat " << beat;
    }
    engine.audioDeviceStopped();
}
