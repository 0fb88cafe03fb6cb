#include "theme/AppColours.h"
#include "theme/AppLookAndFeel.h"
#include "support/DesktopSession.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
struct LookOnScreenTest : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (testenv::hasDisplay()) << "needs the harness's display";
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    }

    void TearDown() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    juce::ScopedJuceInitialiser_GUI gui;
    AppLookAndFeel lookAndFeel;
};

struct Swatch final : public juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (AppColours::getTrackColour (2)); }
};

juce::AlertWindow* findAlert()
{
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
            return alert;
    return nullptr;
}
} // namespace

// The window manager maps and places a plain top-level window, and what it paints reaches
// the screen.
TEST_F (LookOnScreenTest, ATopLevelWindowShowsWhatItPaints)
{
    juce::DocumentWindow window ("Swatch", juce::Colours::black, juce::DocumentWindow::closeButton);
    window.setUsingNativeTitleBar (true);
    window.setContentOwned (new Swatch(), false);
    window.centreWithSize (300, 200);
    window.setVisible (true);

    auto* content = window.getContentComponent();
    ASSERT_TRUE (testenv::waitForWindowOnScreen (window, "Swatch"));

    const auto expected = AppColours::getTrackColour (2).getARGB();
    juce::uint32 shown = 0;
    testenv::pumpUntil ([&]
    {
        return (shown = testenv::screenPixel (content->getScreenBounds().getCentre())) == expected;
    }, 10000.0);
    EXPECT_EQ (shown, expected);
}

// Alerts are JUCE's own, in the application's look: black, a faint rounded outline, black
// buttons with white text, and no icon whatever their type.
TEST_F (LookOnScreenTest, AlertsShowNoIconAndBlackButtons)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Export Failed",
                                            "Nothing has been recorded yet.");
    juce::AlertWindow* alert = nullptr;
    ASSERT_TRUE (testenv::pumpUntil ([&] { return (alert = findAlert()) != nullptr && alert->isShowing(); }));

    int buttons = 0;
    for (auto* child : alert->getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
        {
            ++buttons;
            EXPECT_EQ (button->findColour (juce::TextButton::buttonColourId).getARGB(), 0xff000000u);
            EXPECT_EQ (button->findColour (juce::TextButton::textColourOffId).getARGB(), 0xffffffffu);
        }
    }
    EXPECT_EQ (buttons, 1);

    const auto snapshot = alert->createComponentSnapshot (alert->getLocalBounds(), false);
    // JUCE's version 4 alert puts a warning triangle in its left part, below the title;
    // here the band between the message and the button stays black.
    const auto iconArea = juce::Rectangle<int> (4, 70, 200, 60).getIntersection (snapshot.getBounds());
    for (int y = iconArea.getY(); y < iconArea.getBottom(); ++y)
        for (int x = iconArea.getX(); x < iconArea.getRight(); ++x)
            ASSERT_EQ (snapshot.getPixelAt (x, y).getARGB(), 0xff000000u) << x << "," << y;

    // The outline: faint white along the edge.
    const auto edge = snapshot.getPixelAt (alert->getWidth() / 2, 0);
    EXPECT_NEAR (edge.getRed(), 0x2e, 2);

    alert->exitModalState (0);
    testenv::pumpFor (50);
}
