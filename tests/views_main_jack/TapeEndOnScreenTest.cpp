// A take recorded from the keys into the end of the tape: the transport stops there, and
// the window shows it: the counter at the end, the play button and the record button out.
#include "theme/AppColours.h"
#include "theme/AppLookAndFeel.h"
#include "app/VelloranTapeApplication.h"
#include "support/DesktopSession.h"
#include "support/ImageDifference.h"
#include "support/RenderFolder.h"
#include "support/TestEnvironment.h"
#include "views/MainComponent.h"
#include "views/TapeViewFrame.h"
#include "views_main_jack/ProgramOnJack.h"

#include <gtest/gtest.h>

using namespace programjack;

namespace
{
juce::uint32 screenPixel (juce::Component& c, juce::Point<int> point)
{
    const auto image = testenv::grabScreen ({ c.localPointToGlobal (point), c.localPointToGlobal (point) + juce::Point<int> (1, 1) });
    return image.isValid() ? image.getPixelAt (0, 0).getARGB() : 0;
}
} // namespace

TEST (MainWindowOnJack, RecordingIntoTheEndOfTheTapeStopsThereAndTheWindowSaysSo)
{
    ASSERT_TRUE (testenv::hasDisplay()) << "needs the harness's display";
    ASSERT_TRUE (testenv::hasJackServer()) << "needs the harness's JACK server";
    juce::ScopedJuceInitialiser_GUI gui;
    AppLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    LoopbackClient client;
    ASSERT_TRUE (client.open ("velloran-tape-end-test")) << client.error;
    client.setToneAmplitude (0, 0.5f);
    client.setToneAmplitude (1, 0.5f);
    AppSettings::getInstance().configureStorage();
    saveDeviceStateFor (client);
    {
        VelloranTapeApplication::MainWindow window ("Velloran");
        auto* main = dynamic_cast<MainComponent*> (window.getContentComponent());
        ASSERT_NE (main, nullptr);
        ASSERT_TRUE (testenv::waitForWindowOnScreen (window, "Velloran"));
        ASSERT_NO_FATAL_FAILURE (waitForDeviceAndRoute (*main, client));
        ASSERT_TRUE (testenv::pumpUntil ([main] { return juce::Component::getCurrentlyFocusedComponent() == main; }))
            << "the main component does not have the keyboard";

        auto& engine = main->getEngine();
        auto& tapeView = main->getTapeView();
        const auto& layout = tapeView.getLayout();
        constexpr auto end = (double) TapeTrack::maxLength;

        // Wound to half a second before the end, R arms track 1 and Space records.
        engine.locate (end - 0.5 * serverRate);
        ASSERT_EQ (testenv::xdotool ({ "key", "r" }), 0);
        ASSERT_TRUE (testenv::pumpUntil ([&engine] { return engine.getRecordMode (0) == RecordMode::overdub; }, 5000.0))
            << "R did not arm track 1";
        ASSERT_EQ (testenv::xdotool ({ "key", "space" }), 0);
        ASSERT_TRUE (testenv::pumpUntil ([&engine] { return engine.isPlaying(); }, 5000.0)) << "Space did not start";
        ASSERT_TRUE (testenv::pumpUntil ([&engine] { return ! engine.isPlaying(); }, 20000.0))
            << "the transport still runs at " << engine.getPlayhead();
        EXPECT_EQ (engine.getPlayhead(), end);
        EXPECT_EQ (engine.getRecordMode (0), RecordMode::off);
        EXPECT_EQ (engine.getTapeLength (0), TapeTrack::maxLength);
        EXPECT_NE (engine.readTapeSample (0, 0, TapeTrack::maxLength - 1) + engine.readTapeSample (0, 0, TapeTrack::maxLength - 2),
                   0.0f) << "the tone did not reach the end of the tape";

        // The counter as the same view draws it at the end of the tape ("11:39:05" at 48 kHz).
        const auto counterArea = TapeViewFrame::areas (layout)[TapeViewFrame::counter];
        TapeEngine model;
        model.sampleRate = serverRate;
        model.locate (end);
        TapeView drawn (model);
        drawn.setSize (tapeView.getWidth(), tapeView.getHeight());
        const auto counterAtTheEnd = drawn.createComponentSnapshot (counterArea, true, 1.0f);
        const auto counterOnScreen = [&] { return testenv::grabScreen (tapeView.localAreaToGlobal (counterArea)); };
        int differing = 0;
        EXPECT_TRUE (testenv::pumpUntil ([&] { return (differing = testenv::differingPixels (counterOnScreen(), counterAtTheEnd)) == 0; }, 10000.0))
            << differing << " pixels of the counter differ from the end of the tape drawn";

        const auto black = AppColours::background.getARGB();
        const auto playFace = layout.playButton.getPosition() + juce::Point<int> (10, 32);
        const auto overdub = layout.lanes[0].recordButtons[0];
        const auto overdubFace = juce::Point<int> (overdub.getCentreX(), overdub.getY() + 3);
        EXPECT_TRUE (testenv::pumpUntil ([&] { return screenPixel (tapeView, playFace) == black; }, 10000.0)) << "the play button stays lit";
        EXPECT_TRUE (testenv::pumpUntil ([&] { return screenPixel (tapeView, overdubFace) == black; }, 10000.0))
            << "the record button stays lit";
        testenv::saveRender (testenv::grabScreen (tapeView.getScreenBounds()), "tape-end");
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
