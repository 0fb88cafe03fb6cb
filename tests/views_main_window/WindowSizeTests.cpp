// The program's main window on the harness's desktop, made smaller from outside: its main
// component is never laid out smaller than the size at which the layout holds, not even for
// a moment.
#include "theme/AppLookAndFeel.h"
#include "app/VelloranTapeApplication.h"
#include "support/DesktopSession.h"
#include "support/TestEnvironment.h"
#include "views/MainComponent.h"
#include "views/SmallestWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace
{
// The narrowest and the lowest the component has been since it started watching.
struct SizeWatch final : juce::ComponentListener
{
    explicit SizeWatch (juce::Component& c) : watched (c), narrowest (c.getWidth()), lowest (c.getHeight())
    {
        watched.addComponentListener (this);
    }
    ~SizeWatch() override { watched.removeComponentListener (this); }

    void componentMovedOrResized (juce::Component& c, bool, bool) override
    {
        narrowest = std::min (narrowest, c.getWidth());
        lowest = std::min (lowest, c.getHeight());
    }

    juce::Component& watched;
    int narrowest, lowest;
};
} // namespace

TEST (MainWindowSize, AskedToBecomeSmallerItStopsAtTheSizeItsLayoutHolds)
{
    ASSERT_TRUE (testenv::hasDisplay()) << "needs the harness's display";
    ::unsetenv ("JACK_DEFAULT_SERVER"); // no audio here: the JACK server belongs to suites that run alone
    juce::ScopedJuceInitialiser_GUI gui;
    AppLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    {
        VelloranTapeApplication::MainWindow window ("Velloran");
        auto* main = dynamic_cast<MainComponent*> (window.getContentComponent());
        ASSERT_NE (main, nullptr);
        main->alerts.show = [] (juce::MessageBoxIconType, const juce::String&, const juce::String&) {}; // "No Audio Device"
        ASSERT_TRUE (testenv::waitForWindowOnScreen (window, "Velloran"));
        SizeWatch watch (*main);

        const auto id = juce::String ((juce::int64) (juce::pointer_sized_int) window.getPeer()->getNativeHandle());
        ASSERT_EQ (testenv::xdotool ({ "windowsize", id, "600", "400" }), 0);

        const auto smallest = smallestTidyMainComponent();
        EXPECT_TRUE (testenv::pumpUntil ([&] { return main->getWidth() == smallest.width && main->getHeight() == smallest.height; }))
            << "the main component is " << main->getWidth() << " x " << main->getHeight();
        EXPECT_EQ (watch.narrowest, smallest.width);
        EXPECT_EQ (watch.lowest, smallest.height);
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
