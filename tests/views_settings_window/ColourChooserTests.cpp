// The settings window as the gear button opens it over the main window, on the harness's
// desktop: a swatch opens the track's colour selector in a call-out, a chosen colour is
// stored and every view of that track shows it, and the window may close under the call-out.
#include "theme/AppLookAndFeel.h"
#include "app/VelloranTapeApplication.h"
#include "engine/AppSettings.h"
#include "support/DesktopSession.h"
#include "support/RenderFolder.h"
#include "support/TestEnvironment.h"
#include "views/MainComponent.h"
#include "views/settings/AppSettingsComponent.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace
{
juce::CallOutBox* findCallOut()
{
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* box = dynamic_cast<juce::CallOutBox*> (juce::Desktop::getInstance().getComponent (i)))
            return box;
    return nullptr;
}

juce::ColourSelector* selectorIn (juce::CallOutBox* box)
{
    if (box == nullptr)
        return nullptr;
    for (auto* child : box->getChildren())
        if (auto* selector = dynamic_cast<juce::ColourSelector*> (child))
            return selector;
    return nullptr;
}

struct SettingsWindowTest : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (testenv::hasDisplay()) << "needs the harness's display";
        ::unsetenv ("JACK_DEFAULT_SERVER"); // no audio needed
        AppSettings::getInstance().configureStorage();
        for (int track = 0; track < numTracks; ++track)
            AppSettings::getInstance().setTrackColourArgb (track, AppSettings::getDefaultTrackColourArgb (track));
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

        window = std::make_unique<VelloranTapeApplication::MainWindow> ("Velloran");
        main = dynamic_cast<MainComponent*> (window->getContentComponent());
        ASSERT_NE (main, nullptr);
        main->alerts.show = [] (juce::MessageBoxIconType, const juce::String&, const juce::String&) {}; // no device here
        ASSERT_TRUE (testenv::waitForWindowOnScreen (*window, "Velloran"));
    }

    void TearDown() override
    {
        window.reset();
        testenv::pumpFor (50);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    void clickOnScreen (juce::Point<int> point)
    {
        ASSERT_EQ (testenv::xdotool ({ "mousemove", juce::String (point.x), juce::String (point.y), "click", "1" }), 0);
    }

    // Opens the settings window with the gear, as a person does.
    AppSettingsComponent* openSettings()
    {
        clickOnScreen (main->localPointToGlobal (main->getLayout().settingsButton.getCentre()));
        if (! testenv::pumpUntil ([this] { return main->getSettingsWindow() != nullptr; }))
            return nullptr;
        auto* settings = main->getSettingsWindow();
        if (! testenv::waitForWindowOnScreen (*settings, "Settings"))
            return nullptr;
        return dynamic_cast<AppSettingsComponent*> (settings->getContentComponent());
    }

    // Clicks track's swatch in the dialog and waits for its selector's call-out.
    juce::ColourSelector* openColourSelector (AppSettingsComponent& dialog, int track)
    {
        const auto& swatch = dialog.getUserSection().getColourButton (track);
        clickOnScreen (swatch.getScreenBounds().getCentre());
        juce::ColourSelector* selector = nullptr;
        testenv::pumpUntil ([&] { return (selector = selectorIn (findCallOut())) != nullptr; });
        if (selector != nullptr)
            testenv::pumpFor (200); // the call-out finds its place on screen
        return selector;
    }

    // Clicks into the selector's saturation and brightness square, as a person picks a colour.
    void clickColourSpace (juce::ColourSelector& selector, float across, float down)
    {
        juce::Component* square = nullptr;
        for (auto* child : selector.getChildren())
            if (dynamic_cast<juce::Slider*> (child) == nullptr && child->getHeight() > 100
                && (square == nullptr || child->getWidth() > square->getWidth()))
                square = child;
        ASSERT_NE (square, nullptr);
        const auto area = square->getScreenBounds();
        clickOnScreen ({ area.getX() + juce::roundToInt ((float) area.getWidth() * across),
                         area.getY() + juce::roundToInt ((float) area.getHeight() * down) });
    }

    static juce::Colour storedColour (int track) { return juce::Colour (AppSettings::getInstance().getTrackColourArgb (track)); }

    juce::ScopedJuceInitialiser_GUI gui;
    AppLookAndFeel lookAndFeel;
    std::unique_ptr<VelloranTapeApplication::MainWindow> window;
    MainComponent* main = nullptr;
};
} // namespace

TEST_F (SettingsWindowTest, OpensOverTheMainWindow)
{
    auto* dialog = openSettings();
    ASSERT_NE (dialog, nullptr);
    testenv::pumpFor (300);

    const auto shot = testenv::grabScreen (main->getSettingsWindow()->getScreenBounds());
    ASSERT_TRUE (shot.isValid());
    testenv::saveRender (shot, "settings_window");
    testenv::saveRender (testenv::grabScreen (window->getScreenBounds()), "settings_window_over_main");
}

TEST_F (SettingsWindowTest, ASwatchOpensTheTracksColourSelectorInACallOut)
{
    auto* dialog = openSettings();
    ASSERT_NE (dialog, nullptr);

    auto* selector = openColourSelector (*dialog, 1);
    ASSERT_NE (selector, nullptr) << "no colour selector came up";
    EXPECT_EQ (selector->getName(), "Track Colour");
    EXPECT_EQ (selector->getCurrentColour(), storedColour (1));
    EXPECT_EQ (selector->getWidth(), 300);
    EXPECT_EQ (selector->getHeight(), 400);
    EXPECT_EQ (dialog->getUserSection().getEditingTrack(), 1);
    EXPECT_EQ (dialog->getUserSection().getActiveColourSelector(), selector);
    testenv::saveRender (testenv::grabScreen (findCallOut()->getScreenBounds()), "settings_colour_call_out");

    ASSERT_TRUE (testenv::eventsSentSoFarHandled()); // the click that opened it, and what it posted
    EXPECT_EQ (storedColour (1).getARGB(), AppSettings::getDefaultTrackColourArgb (1)) << "opening stored something";

    // The selector's alpha slider goes below 255: the store keeps all 32 bits.
    selector->setCurrentColour (juce::Colour (0x80ff0000));
    EXPECT_TRUE (testenv::pumpUntil ([] { return storedColour (1).getARGB() == 0x80ff0000u; }));
    AppSettings::getInstance().setTrackColourArgb (1, AppSettings::getDefaultTrackColourArgb (1));

    // A click outside dismisses it, and the section forgets the selector.
    clickOnScreen (dialog->getScreenBounds().getBottomLeft() + juce::Point<int> (20, -20));
    EXPECT_TRUE (testenv::pumpUntil ([] { return findCallOut() == nullptr; }));
    EXPECT_EQ (dialog->getUserSection().getActiveColourSelector(), nullptr);
}

TEST_F (SettingsWindowTest, AChosenColourIsStoredAndEveryViewOfTheTrackShowsIt)
{
    constexpr int track = 2;
    main->getTapeView().setSelectedTrack (track); // the PRE-TAPE panel shows this track
    auto* dialog = openSettings();
    ASSERT_NE (dialog, nullptr);
    auto* selector = openColourSelector (*dialog, track);
    ASSERT_NE (selector, nullptr);

    clickColourSpace (*selector, 0.85f, 0.3f);
    ASSERT_TRUE (testenv::pumpUntil ([&] { return selector->getCurrentColour().getARGB() != AppSettings::getDefaultTrackColourArgb (track); }))
        << "the click chose no colour";
    const auto chosen = selector->getCurrentColour();
    ASSERT_TRUE (testenv::pumpUntil ([&] { return storedColour (track) == chosen; })) << "not stored";

    // Every view follows the store's change message while the dialog is still open.
    auto& mixer = main->getMixerPanel();
    EXPECT_TRUE (testenv::pumpUntil ([&] { return mixer.getLevelFader (track).findColour (juce::Slider::thumbColourId) == chosen; }));
    EXPECT_EQ (mixer.getPanKnob (track).findColour (juce::Slider::rotarySliderFillColourId), chosen);
    EXPECT_EQ (main->getPreTapeChain().getAccentColour(), chosen);
    EXPECT_EQ (dialog->getUserSection().getColourButton (track).colour, chosen);
    EXPECT_EQ (storedColour (0).getARGB(), AppSettings::getDefaultTrackColourArgb (0)) << "another track changed";

    // On screen, left of the dialog: the lane's AUTO monitor segment is filled with the
    // colour, and the PRE-TAPE panel below draws its input strip in it, once repainted.
    const auto& lane = main->getTapeView().getLayout().lanes[(size_t) track];
    const auto autoSegment = lane.monitorSegments[1].translated (main->getTapeView().getScreenX(), main->getTapeView().getScreenY());
    juce::uint32 segmentPixel = 0;
    EXPECT_TRUE (testenv::pumpUntil ([&]
    {
        const auto shot = testenv::grabScreen (autoSegment);
        segmentPixel = shot.isValid() ? shot.getPixelAt (2, autoSegment.getHeight() / 2).getARGB() : 0;
        return segmentPixel == chosen.getARGB();
    })) << "the AUTO segment shows " << juce::String::toHexString ((juce::int64) segmentPixel) << ", not the colour";

    const auto chainArea = main->getPreTapeChain().getScreenBounds().withWidth (90);
    int pixelsInColour = 0;
    EXPECT_TRUE (testenv::pumpUntil ([&]
    {
        const auto chainShot = testenv::grabScreen (chainArea);
        pixelsInColour = 0;
        for (int y = 0; y < chainShot.getHeight(); ++y)
            for (int x = 0; x < chainShot.getWidth(); ++x)
                pixelsInColour += chainShot.getPixelAt (x, y).getARGB() == chosen.getARGB() ? 1 : 0;
        return pixelsInColour > 100;
    })) << "the PRE-TAPE panel does not show the colour: " << pixelsInColour << " pixels in it";
    testenv::saveRender (testenv::grabScreen (window->getScreenBounds()), "settings_colour_chosen");

    AppSettings::getInstance().setTrackColourArgb (track, AppSettings::getDefaultTrackColourArgb (track));
}

TEST_F (SettingsWindowTest, TheWindowMayCloseUnderAnOpenCallOut)
{
    auto* dialog = openSettings();
    ASSERT_NE (dialog, nullptr);
    auto* selector = openColourSelector (*dialog, 3);
    ASSERT_NE (selector, nullptr);
    juce::Component::SafePointer<juce::ColourSelector> stillThere (selector);

    main->closeSettingsWindow();
    testenv::pumpFor (100);
    ASSERT_EQ (main->getSettingsWindow(), nullptr);

    // The selector outlived the section that listened to it: a change reaches nobody.
    if (auto* orphan = stillThere.getComponent())
    {
        orphan->setCurrentColour (juce::Colour (0xff00ff00));
        testenv::pumpFor (100);
        if (auto* box = findCallOut())
            box->dismiss();
    }
    EXPECT_TRUE (testenv::pumpUntil ([] { return findCallOut() == nullptr; }));
    EXPECT_EQ (storedColour (3).getARGB(), AppSettings::getDefaultTrackColourArgb (3));

    // The program carries on: the dialog opens again with the stored colours.
    auto* again = openSettings();
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (again->getUserSection().getColourButton (3).colour, storedColour (3));
}

// The window manager reconfigures the main window while the selector is open (as it does,
// late on a busy machine, after a typed value restacks the modal windows): the selector stays
// and keeps the keyboard. A value typed into its green field and Return store the colour with
// the selector still open; Escape then closes it and the dialog has the keyboard back.
TEST_F (SettingsWindowTest, TheColourSelectorClosesForThePersonNotForTheWindowManager)
{
    constexpr int track = 3;
    auto* dialog = openSettings();
    ASSERT_NE (dialog, nullptr);
    auto* selector = openColourSelector (*dialog, track);
    ASSERT_NE (selector, nullptr);
    auto* callOut = findCallOut();

    const auto before = window->getScreenPosition();
    const auto moved = before + juce::Point<int> (40, 30);
    const auto windowId = juce::String ((juce::int64) (juce::pointer_sized_int) window->getPeer()->getNativeHandle());
    ASSERT_EQ (testenv::xdotool ({ "windowmove", windowId, juce::String (moved.x), juce::String (moved.y) }), 0);
    ASSERT_TRUE (testenv::pumpUntil ([&] { return window->getScreenPosition() != before; }))
        << "the window manager did not move the main window";
    ASSERT_TRUE (testenv::pumpPostedMessages());
    ASSERT_EQ (findCallOut(), callOut) << "the selector closed when the window manager moved the window behind it";
    ASSERT_TRUE (callOut->isShowing());

    // Tab from the colour square's field to the green one; Return takes what was typed.
    ASSERT_TRUE (testenv::pumpUntil ([&] { return callOut->getPeer() != nullptr && callOut->getPeer()->isFocused(); }))
        << "the selector does not hold the keyboard";
    ASSERT_EQ (testenv::xdotool ({ "key", "Tab", "ctrl+a" }), 0);
    ASSERT_EQ (testenv::xdotool ({ "type", "--delay", "30", "20" }), 0);
    ASSERT_EQ (testenv::xdotool ({ "key", "Return" }), 0);
    const juce::Colour original (AppSettings::getDefaultTrackColourArgb (track));
    const juce::Colour wanted (original.getRed(), (juce::uint8) 0x20, original.getBlue(), original.getAlpha());
    EXPECT_TRUE (testenv::pumpUntil ([&] { return storedColour (track) == wanted; }))
        << "stored " << storedColour (track).toString() << ", typed green 20 into " << wanted.toString();
    ASSERT_TRUE (testenv::eventsSentSoFarHandled());
    EXPECT_EQ (findCallOut(), callOut) << "Return closed the selector";

    ASSERT_EQ (testenv::xdotool ({ "key", "Escape" }), 0);
    EXPECT_TRUE (testenv::pumpUntil ([] { return findCallOut() == nullptr; })) << "Escape does not close the selector";
    EXPECT_EQ (dialog->getUserSection().getActiveColourSelector(), nullptr);
    EXPECT_TRUE (testenv::pumpUntil ([&] { return main->getSettingsWindow()->getPeer()->isFocused(); }))
        << "the dialog does not get the keyboard back";
    EXPECT_NE (main->getSettingsWindow(), nullptr) << "Escape closed the dialog too";

    AppSettings::getInstance().setTrackColourArgb (track, AppSettings::getDefaultTrackColourArgb (track));
}
