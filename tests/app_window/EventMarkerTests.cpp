#include "app/StrandedInputWatch.h"
#include "support/DesktopSession.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
// Counts the keys it is handed and, as a button does with its click, posts what a key does.
struct KeyTaker final : public juce::Component
{
    KeyTaker() { setWantsKeyboardFocus (true); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
    bool keyPressed (const juce::KeyPress&) override
    {
        ++keysTaken;
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<KeyTaker> (this)]
        {
            if (safe != nullptr)
                ++safe->postedEffects;
        });
        return true;
    }
    int keysTaken = 0, postedEffects = 0;
};
} // namespace

// The marker the window tests wait for before they check that input had no effect: when it
// returns, a key sent before it has been handled and what its handler posted has run, and
// the marker itself (Shift alone) reached no key handler.
TEST (EventMarker, WhenItReturnsEarlierKeysAndWhatTheyPostedAreHandled)
{
    ASSERT_TRUE (testenv::hasDisplay()) << "needs the harness's display";
    juce::ScopedJuceInitialiser_GUI gui;

    juce::DocumentWindow window ("Marker", juce::Colours::black, juce::DocumentWindow::closeButton);
    // As every window the marker is used on has: a key read into Xlib's queue during one of
    // JUCE's round trips would otherwise wait there until something else arrives.
    StrandedInputWatch watch { window };
    window.setUsingNativeTitleBar (true);
    auto* taker = new KeyTaker();
    window.setContentOwned (taker, false);
    window.centreWithSize (300, 200);
    window.setVisible (true);
    ASSERT_TRUE (testenv::waitForWindowOnScreen (window, "Marker"));
    taker->grabKeyboardFocus();
    ASSERT_TRUE (testenv::pumpUntil ([taker] { return taker->hasKeyboardFocus (false); })) << "the window did not take the keyboard";

    for (int round = 1; round <= 3; ++round)
    {
        SCOPED_TRACE (round);
        // Sent without the message loop running, so nothing is handled before the marker.
        ASSERT_EQ (testenv::runBounded ({ "xdotool", "key", "a" }, 20000.0).exitCode, 0);
        ASSERT_TRUE (testenv::eventsSentSoFarHandled());
        EXPECT_EQ (taker->keysTaken, round) << "the key before the marker, and nothing for the marker";
        EXPECT_EQ (taker->postedEffects, round) << "what the key posted";
        EXPECT_FALSE (juce::ModifierKeys::currentModifiers.isShiftDown());
    }
}
