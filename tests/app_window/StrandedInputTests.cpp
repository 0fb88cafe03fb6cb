#include "app/StrandedInputWatch.h"
#include "support/DesktopSession.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace
{
struct ClickCounter final : public juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
    void mouseDown (const juce::MouseEvent&) override { ++clicks; }
    int clicks = 0;
};
} // namespace

// JUCE's own round trips to the X server (a finished paint, a focus query) read the socket
// and leave a click that came with the reply in Xlib's queue, where a window at rest sends
// nothing that would wake the event loop for it: the watch hands it on.
TEST (StrandedInput, AClickReadDuringARoundTripOfAWindowAtRestIsHandled)
{
    ASSERT_TRUE (testenv::hasDisplay()) << "needs the harness's display";
    juce::ScopedJuceInitialiser_GUI gui;
    juce::DocumentWindow window ("Clicks", juce::Colours::black, juce::DocumentWindow::closeButton);
    StrandedInputWatch watch { window };
    window.setUsingNativeTitleBar (true);
    auto* counter = new ClickCounter();
    window.setContentOwned (counter, false);
    window.centreWithSize (300, 200);
    window.setVisible (true);
    ASSERT_TRUE (testenv::waitForWindowOnScreen (window, "Clicks"));
    const auto centre = counter->getScreenBounds().getCentre();
    ASSERT_EQ (testenv::xdotool ({ "mousemove", juce::String (centre.x), juce::String (centre.y) }), 0);
    testenv::pumpFor (300.0); // painted and at rest: nothing more comes from the server

    // Sent while the event loop does not run (the rig's own runner would run it meanwhile).
    ASSERT_EQ (std::system ("timeout 20 xdotool click 1"), 0);
    std::this_thread::sleep_for (std::chrono::milliseconds (300)); // the press reaches the socket
    ASSERT_NE (window.getPeer(), nullptr);
    juce::ignoreUnused (window.getPeer()->isFocused()); // a round trip: reads it into Xlib's queue
    ASSERT_EQ (counter->clicks, 0);

    EXPECT_TRUE (testenv::pumpUntil ([counter] { return counter->clicks > 0; }, 3000.0))
        << "the click stayed in Xlib's queue";
}
