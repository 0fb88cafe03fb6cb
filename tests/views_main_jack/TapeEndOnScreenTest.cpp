// A take recorded from the keys into the end of the tape: the transport stops there, and
// the window shows it: the counter at the end, the play button and the record button out.
#include "theme/AppColours.h"
#include "support/DesktopSession.h"
#include "support/ImageDifference.h"
#include "support/RenderFolder.h"
#include "views/MainComponent.h"
#include "views/TapeViewFrame.h"
#include "views_main_jack/MainWindowOnJack.h"

#include <gtest/gtest.h>

using namespace programjack;

TEST (MainWindowOnJack, RecordingIntoTheEndOfTheTapeStopsThereAndTheWindowSaysSo)
{
    MainWindowRig rig;
    ASSERT_NO_FATAL_FAILURE (rig.start ("velloran-tape-end-test", { 0.5f, 0.5f }));
    auto* main = rig.main;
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
    // The audio thread stops the transport within a block, but publishes the playhead and the
    // tape's length only as that block ends: read them once it has.
    testenv::pumpUntil ([&engine] { return engine.getPlayhead() == end; }, 5000.0);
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
    EXPECT_TRUE (testenv::pumpUntil ([&] { return testenv::screenPixel (tapeView.localPointToGlobal (playFace)) == black; }, 10000.0))
        << "the play button stays lit";
    EXPECT_TRUE (testenv::pumpUntil ([&] { return testenv::screenPixel (tapeView.localPointToGlobal (overdubFace)) == black; }, 10000.0))
        << "the record button stays lit";
    testenv::saveRender (testenv::grabScreen (tapeView.getScreenBounds()), "tape-end");
}
