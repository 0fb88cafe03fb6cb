// The MIXER tab shows the mixer panel on the main component's own engine: what its
// controls set is what the engine plays, and its meters show what the engine meters.
#include "MainComponentRig.h"

#include "theme/AppColours.h"

#include <gtest/gtest.h>

TEST_F (MainComponentRig, TheMixerTabShowsTheMixerOfTheMainEngine)
{
    main->getTabButton (Panel::mixer).onClick(); // what a click on the tab runs
    auto* mixer = dynamic_cast<TrackMixerPanel*> (&main->getPanel (Panel::mixer));
    ASSERT_NE (mixer, nullptr) << "the MIXER tab shows a stand-in";
    EXPECT_TRUE (mixer->isVisible());
    EXPECT_EQ (mixer->getBounds(), main->getLayout().panels);

    // At the start size the whole row of strips fits: nothing scrolls.
    EXPECT_EQ (mixer->getViewport().getWidth(), mixerRowWidth);
    EXPECT_FALSE (mixer->getViewport().getHorizontalScrollBar().isVisible());

    mixer->getLevelFader (1).setValue (-6.5, juce::sendNotificationSync);
    mixer->getPanKnob (2).setValue (-0.25, juce::sendNotificationSync);
    mixer->getSendKnob (0, 3).setValue (0.5, juce::sendNotificationSync);
    EXPECT_EQ (engine().getVolumeDb (1), -6.5f);
    EXPECT_EQ (engine().getPan (2), -0.25f);
    EXPECT_EQ (engine().getSendLevel (3, 0), 0.5f);

    // Track 1's meter at full scale, as the audio thread leaves it: the bar shows in the
    // main component, below its top, in the track's colour; track 2's stays dark.
    engine().tracks[0].outputMeter.store (1.0f);
    const auto image = main->createComponentSnapshot (main->getLocalBounds(), true, 1.0f);
    const auto meterAt = [&] (int track, int y)
    {
        const auto inContent = juce::Point<int> (mixer->getLayout().tracks[(size_t) track].meterX - 3, y);
        return image.getPixelAt (inContent.x + mixer->getViewport().getX() + mixer->getX(),
                                 inContent.y + mixer->getViewport().getY() + mixer->getY());
    };
    EXPECT_EQ (meterAt (0, 60), AppColours::getTrackColour (0));
    EXPECT_NE (meterAt (1, 60), AppColours::getTrackColour (1));
}
