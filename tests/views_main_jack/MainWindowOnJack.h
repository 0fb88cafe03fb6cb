#pragma once

// The main window as a person starts the program, in the program's look, its device the
// test's JACK client as chosen in an earlier session: where the suite's tests begin.
#include "theme/AppLookAndFeel.h"
#include "app/VelloranTapeApplication.h"
#include "engine/AppSettings.h"
#include "support/DesktopSession.h"
#include "support/TestEnvironment.h"
#include "views/MainComponent.h"
#include "views_main_jack/ProgramOnJack.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

namespace programjack
{
// A test declares it first (after a FakeZenity, which must be there before JUCE starts);
// the window closes before the look it is drawn in goes.
struct MainWindowRig
{
    MainWindowRig() { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }

    ~MainWindowRig()
    {
        window.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // Opens the client under this name, playing its tones at these levels in order, and
    // stores it as the device the window's start opens.
    void openClient (const char* clientName, std::initializer_list<float> toneLevels = {})
    {
        ASSERT_TRUE (testenv::hasDisplay()) << "needs the harness's display";
        ASSERT_TRUE (testenv::hasJackServer()) << "needs the harness's JACK server";
        ASSERT_TRUE (client.open (clientName)) << client.error;
        ASSERT_EQ (client.sampleRate, (jack_nframes_t) serverRate);
        int tone = 0;
        for (const auto level : toneLevels)
            client.setToneAmplitude (tone++, level);
        AppSettings::getInstance().configureStorage();
        saveDeviceStateFor (client);
    }

    // Opens the window and waits until the window manager shows it.
    void openWindow()
    {
        window = std::make_unique<VelloranTapeApplication::MainWindow> ("Velloran");
        main = dynamic_cast<MainComponent*> (window->getContentComponent());
        ASSERT_NE (main, nullptr);
        ASSERT_TRUE (testenv::waitForWindowOnScreen (*window, "Velloran"));
    }

    // Waits until the device runs, wired to the client, and the keys reach the shortcuts.
    void waitUntilPlayable()
    {
        ASSERT_NO_FATAL_FAILURE (waitForDeviceAndRoute (*main, client));
        ASSERT_TRUE (testenv::pumpUntil ([this] { return juce::Component::getCurrentlyFocusedComponent() == main; }))
            << "the main component does not have the keyboard";
    }

    // All three, for a test that starts from the keys.
    void start (const char* clientName, std::initializer_list<float> toneLevels = {})
    {
        ASSERT_NO_FATAL_FAILURE (openClient (clientName, toneLevels));
        ASSERT_NO_FATAL_FAILURE (openWindow());
        ASSERT_NO_FATAL_FAILURE (waitUntilPlayable());
    }

    juce::ScopedJuceInitialiser_GUI gui;
    AppLookAndFeel lookAndFeel;
    LoopbackClient client;
    std::unique_ptr<VelloranTapeApplication::MainWindow> window;
    MainComponent* main = nullptr; // the window's content
};
} // namespace programjack
