// What the mixer shows: its texts, the meters read from the engine, and the track colours
// taken from the settings store.
#include "MixerRig.h"
#include "theme/AppLookAndFeel.h"
#include "views/TrackMixerPainting.h"

#include <vector>

TEST (MixerTexts, PanAsTheKnobShowsIt)
{
    // Values as a knob of step 0.01 holds them, after it snapped what it was given.
    juce::Slider knob;
    knob.setRange (-1.0, 1.0, 0.01);
    const std::vector<std::pair<double, const char*>> cases = {
        { 0.0, "C" }, { -0.01, "C" }, { 0.01, "C" }, { -0.02, "L0.02" }, { 0.02, "R0.02" },
        { -0.5, "L0.50" }, { 0.37, "R0.37" }, { -1.0, "L1.00" }, { 1.0, "R1.00" },
    };
    for (const auto& [value, text] : cases)
    {
        knob.setValue (value, juce::dontSendNotification);
        EXPECT_EQ (formatPan (knob.getValue()), text) << value;
    }
}

TEST (MixerTexts, SendLevelsAsWholePercentages)
{
    const std::vector<std::pair<double, const char*>> cases = {
        { 0.37, "37%" }, { 0.0, "0%" }, { 1.0, "100%" }, { 0.375, "38%" }, // half away from zero
        { 0.994, "99%" }, { 1.5, "100%" }, { -0.2, "0%" },
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ (formatSendLevel (value), text) << value;
}

TEST (MixerTexts, FaderLevelsAsTheFaderHoldsThem)
{
    juce::Slider fader;
    fader.setRange (-24.0, 12.0, 0.1);
    const std::vector<std::pair<double, const char*>> cases = {
        { -6.5, "-6.5 dB" }, { 0.0, "0.0 dB" }, { 12.0, "12.0 dB" }, { -24.0, "-24.0 dB" }, { -0.1, "-0.1 dB" }, { 3.3, "3.3 dB" },
    };
    for (const auto& [value, text] : cases)
    {
        fader.setValue (value, juce::dontSendNotification);
        EXPECT_EQ (formatFaderLevel (fader.getValue()), text) << value;
    }
}

//==============================================================================
namespace
{
// The meter of a track strip: a 6 px bar left of the fader, hanging from y 18. Its middle
// column lies on the faint meter track, which shows wherever the bar does not reach.
struct MeterProbe
{
    int x; // the bar's middle column

    static MeterProbe of (const TrackMixerLayout& layout, int track) { return { layout.tracks[(size_t) track].meterX - 3 }; }
};

const juce::Colour black { 0xff000000 };
const juce::Colour meterTrackGrey { 0xff333333 }; // white at alpha 0.2 over black
} // namespace

TEST_F (MixerRig, MetersHangFromTheTopAndGrowDownWithTheLevel)
{
    makePanel();
    struct Case
    {
        float level;
        int barHeight; // 106 - round((1 - level) x 106), the level limited to 0..1
    };
    const Case cases[] = { { 0.0f, 0 }, { 0.25f, 26 }, { 0.5f, 53 }, { 0.8f, 85 }, { 1.0f, 106 }, { 1.7f, 106 }, { -0.3f, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        EXPECT_EQ (meterBarHeight (c.level), c.barHeight);

        for (int track = 0; track < numTracks; ++track)
            engine->tracks[(size_t) track].outputMeter.store (track == 2 ? c.level : 0.0f);
        const auto image = snapshotContent();
        const auto colour = AppColours::getTrackColour (2);
        const auto probe = MeterProbe::of (panel->getLayout(), 2);

        if (c.barHeight > 2)
        {
            EXPECT_EQ (image.getPixelAt (probe.x, 21), colour) << "the top of the bar stays at the top";
            EXPECT_EQ (image.getPixelAt (probe.x, 18 + c.barHeight - 2), colour) << "its lowest row";
        }
        if (c.barHeight < 100)
            EXPECT_EQ (image.getPixelAt (probe.x, 18 + c.barHeight + 3), meterTrackGrey) << "the unlit track below it";
        else
            EXPECT_EQ (image.getPixelAt (probe.x, 121), colour);

        // Another track's meter shows nothing.
        EXPECT_EQ (image.getPixelAt (MeterProbe::of (panel->getLayout(), 1).x, 60), meterTrackGrey);
    }
}

TEST_F (MixerRig, TrackColoursFollowTheSettingsStore)
{
    makePanel();
    engine->tracks[1].outputMeter.store (1.0f);
    const auto before = AppColours::getTrackColour (0);
    const juce::Colour changed (0xff123456);

    AppColours::setTrackColour (1, changed);
    deliverSettingsChange();

    using S = juce::Slider;
    EXPECT_EQ (panel->getLevelFader (1).findColour (S::thumbColourId), changed);
    EXPECT_EQ (panel->getPanKnob (1).findColour (S::rotarySliderFillColourId), changed);
    for (int send = 0; send < numSends; ++send)
    {
        EXPECT_EQ (panel->getSendKnob (send, 1).findColour (S::rotarySliderFillColourId), changed);
        EXPECT_EQ (panel->getSendKnob (send, 0).findColour (S::rotarySliderFillColourId), before);
    }
    EXPECT_EQ (panel->getLevelFader (0).findColour (S::thumbColourId), before);

    const auto image = snapshotContent();
    EXPECT_EQ (image.getPixelAt (MeterProbe::of (panel->getLayout(), 1).x, 60), changed) << "the meter bar too";
    AppColours::setTrackColour (1, juce::Colour (AppSettings::getDefaultTrackColourArgb (1)));
}

TEST_F (MixerRig, StripsShowTheirValuesAndTitles)
{
    // A text is in its place when its area holds light pixels; the space between two
    // strips holds none.
    makePanel();
    panel->getLevelFader (0).setValue (-6.5, juce::sendNotificationSync);
    const auto image = snapshotContent();
    const auto hasInk = [&image] (juce::Rectangle<int> area)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.3f) // above any faint line
                    return true;
        return false;
    };

    const auto& layout = panel->getLayout();
    const auto strip = layout.tracks[0].area;
    EXPECT_TRUE (hasInk ({ strip.getX() + 4, 128, strip.getWidth() - 8, 10 })) << "the fader's level under it";
    // The pan knob's arc opens at the bottom, where the pan text sits.
    EXPECT_TRUE (hasInk ({ strip.getCentreX() - 6, 188, 12, 10 })) << "the pan text at the foot";
    EXPECT_TRUE (hasInk ({ layout.sends[1].area.getX() + 20, 8, 96, 12 })) << "SEND 2";
    EXPECT_TRUE (hasInk ({ layout.exportBlock.area.getX() + 60, 8, 114, 12 })) << "EXPORT";
    EXPECT_FALSE (hasInk ({ strip.getRight() + 1, 20, 8, 160 })) << "the gap between two strips";
}

TEST_F (MixerRig, RendersForAPersonToLookAt)
{
    for (int track = 0; track < numTracks; ++track)
    {
        engine->setVolumeDb (track, -3.0f * (float) track);
        engine->setPan (track, -0.6f + 0.4f * (float) track);
        engine->tracks[(size_t) track].outputMeter.store (0.9f - 0.25f * (float) track);
        for (int send = 0; send < numSends; ++send)
            engine->setSendLevel (track, send, 0.1f * (float) (track + 3 * send));
    }
    for (const auto width : { startWidth, 928 })
    {
        makePanel (width, startHeight);
        testenv::saveRender (panel->createComponentSnapshot (panel->getLocalBounds(), true, 1.0f), "mixer-panel-" + juce::String (width));
    }
}

// The mixer as the program shows it, with its look-and-feel installed as the default: the
// export boxes and button take their colours from there.
TEST_F (MixerRig, RendersWithTheProgramsLookForAPersonToLookAt)
{
    AppLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    makePanel (startWidth, startHeight);
    const auto image = panel->createComponentSnapshot (panel->getLocalBounds(), true, 1.0f);
    testenv::saveRender (image, "mixer-panel-app-look");
    panel.reset();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
