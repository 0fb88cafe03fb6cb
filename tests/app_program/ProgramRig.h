#pragma once

// The program started from a fresh home folder (every test process has its own), and
// where its controls lie in its window: the main component fills the window's client area.
#include "theme/AppLookAndFeel.h"
#include "engine/TapeEngine.h"
#include "support/ImageDifference.h"
#include "support/TestEnvironment.h"
#include "support/program/ProgramSession.h"
#include "views/MainComponentLayout.h"
#include "views/TapeView.h"
#include "views/TapeViewLayout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

struct ProgramRig : ::testing::Test
{
    static constexpr int startWidth = 1100, startHeight = 920;

    void SetUp() override
    {
        // The look the program draws in, for what the tests draw to compare with the screen.
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        ASSERT_TRUE (testenv::hasDisplay()) << "needs the harness's display";
        ASSERT_TRUE (testenv::hasJackServer()) << "needs the harness's JACK server";
    }

    void TearDown() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    // Starts a copy of the program; its window is found with waitForMainWindows.
    testenv::BackgroundProgram& startProgram()
    {
        programs.push_back (std::make_unique<testenv::BackgroundProgram> (juce::StringArray { VELLORAN_PROGRAM }));
        EXPECT_TRUE (programs.back()->started());
        return *programs.back();
    }

    // The windows titled "Velloran", once there are this many and they stand still.
    std::vector<testenv::WindowId> waitForMainWindows (size_t count)
    {
        auto windows = testenv::waitForWindows ("Velloran", count);
        EXPECT_TRUE (windows.has_value()) << "expected " << count << " main windows, see "
                                          << testenv::findWindows ("Velloran").size() << "\n" << outputs();
        for (const auto window : windows.value_or (std::vector<testenv::WindowId> {}))
            EXPECT_TRUE (testenv::waitUntilSettled (window));
        return windows.value_or (std::vector<testenv::WindowId> {});
    }

    // How long a program may take to end after one close. The views at rest repaint nothing,
    // so even the sanitizers' build, which paints a frame in about half a second, ends within
    // a second or two on a busy machine; the bound only tells a hang from a slow exit.
    static constexpr double closeBoundMs = 20000.0;

    // Closes the window politely; the program must end by itself, with status 0.
    void closeAndExpectCleanExit (testenv::WindowId window, testenv::BackgroundProgram& program)
    {
        ASSERT_TRUE (testenv::closePolitely (window));
        const auto status = program.waitForExit (closeBoundMs);
        ASSERT_TRUE (status.has_value()) << "still running " << closeBoundMs / 1000.0 << " s after the close\n" << program.output();
        EXPECT_EQ (*status, 0) << program.output();
    }

    juce::String outputs() const
    {
        juce::String all;
        for (const auto& program : programs)
            all << program->output();
        return all;
    }

    static MainComponentLayout mainLayout() { return layoutMainComponent (startWidth, startHeight); }
    static TapeViewLayout tapeLayout()
    {
        const auto area = mainLayout().tapeView;
        return layoutTapeView (area.getWidth(), area.getHeight());
    }
    // A point of the tape view in the main component.
    static juce::Point<int> inTapeView (juce::Point<int> point) { return mainLayout().tapeView.getPosition() + point; }

    // One pixel of a window's client area as the screen shows it.
    static juce::uint32 pixelAt (testenv::WindowId window, juce::Point<int> point)
    {
        return testenv::screenPixel (testenv::clientArea (window).getPosition() + point);
    }

    // A part of a tape view as the program draws it, on an engine set up as the program's
    // should be: what the screen must show there.
    static juce::Image renderTapeView (const std::function<void (TapeEngine&)>& setUp, juce::Rectangle<int> area)
    {
        TapeEngine engine;
        setUp (engine);
        TapeView view (engine);
        view.setSize (mainLayout().tapeView.getWidth(), mainLayout().tapeView.getHeight());
        return view.createComponentSnapshot (area, true, 1.0f);
    }

    static int differingPixels (const juce::Image& a, const juce::Image& b) { return testenv::differingPixels (a, b); }

    // The JACK ports of the program's clients on the server. jack_lsp gets a few seconds:
    // past them it is killed and the test fails, rather than waiting on a stuck server.
    static juce::StringArray programPorts()
    {
        juce::StringArray ports;
        const auto listed = testenv::runBounded ({ "jack_lsp" }, 15000.0, false);
        for (const auto& port : juce::StringArray::fromLines (listed.text()))
            if (port.startsWith ("JUCEJack"))
                ports.add (port);
        return ports;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    AppLookAndFeel lookAndFeel;
    std::vector<std::unique_ptr<testenv::BackgroundProgram>> programs;
};
