// A PRE-TAPE panel with eight modules in a real window: its own timer, on JUCE's message loop
// and the high-resolution clock, moves the Chorus picture on screen.
#include "chain_panel_window/PanelWindow.h"

#include "views/chain/ModuleFaceGeometry.h"

using AnimationOnScreenTest = panelwindow::PanelWindowTest;

TEST_F (AnimationOnScreenTest, TheChorusPictureMovesOnScreen)
{
    for (auto type : { ModuleType::chorus, ModuleType::filter, ModuleType::eq, ModuleType::compressor, ModuleType::phaser,
                       ModuleType::spectrumAnalyzer, ModuleType::delay, ModuleType::utility })
        engine->addModule (ChainHandle::track (0), type);
    panel->setInputSources (TapeEngine::buildInputSourceList ({ "Left", "Right" }));
    panel->setTrackIndex (0);

    auto& content = probe.content();
    const auto face = probe.faceBounds (0);
    const auto display = FaceGeometry::modulationDisplay (face, probe.inContent (probe.chorusKnob (0, 4)).getX());
    const auto picture = content.localAreaToGlobal (juce::Rectangle<int> (display.left, display.top - 16, display.width,
                                                                          display.height + 32));
    const auto knobs = content.localAreaToGlobal (probe.inContent (probe.chorusKnob (0, 1)));
    const auto whole = window.getScreenBounds();

    testenv::pumpFor (100);
    const auto before = testenv::grabScreen (whole);
    ASSERT_TRUE (before.isValid());
    const auto phase = probe.chorusPhase (0);

    // A third of a radian at the start of the glide takes about a second of ticks.
    ASSERT_TRUE (testenv::pumpUntil ([&] { return std::abs (probe.chorusPhase (0) - phase) > 0.3f; }, 10000.0))
        << "the timer did not run";
    testenv::pumpFor (50); // its repaint reaches the screen
    const auto after = testenv::grabScreen (whole);
    ASSERT_TRUE (after.isValid());
    keepSnapshot (before, "chain-on-screen-a");
    keepSnapshot (after, "chain-on-screen-b");

    const auto inShot = [&whole] (juce::Rectangle<int> area) { return area - whole.getPosition(); };
    EXPECT_GT (countDifferingPixels (before, after, inShot (picture)), 200);
    EXPECT_EQ (countDifferingPixels (before, after, inShot (knobs)), 0);
}
