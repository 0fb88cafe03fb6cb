// What the view paints, probed at the few pixels that carry meaning.
#include "TapeViewRig.h"

#include <cmath>

namespace
{
struct PaintingTest : TapeViewRig
{
    // Takes a new snapshot on each call, so each probe sees the view as it is at that moment.
    juce::Colour pixel (juce::Point<int> at) { return snapshot().getPixelAt (at.x, at.y); }

    // Probes 8 px in from the button's left edge at its vertical centre, which is inside the face
    // fill.
    static juce::Point<int> insideButton (juce::Rectangle<int> button) { return { button.getX() + 8, button.getCentreY() }; }
    // Probes 4 px in from the left edge at the vertical centre, which is inside a narrow segment
    // or record button.
    static juce::Point<int> nearLeftEdge (juce::Rectangle<int> area) { return { area.getX() + 4, area.getCentreY() }; }

    // Compares only the red, green and blue channels, each within the tolerance, and ignores
    // alpha; on a failure both colours are printed.
    static void expectColour (juce::Colour actual, juce::Colour expected, int tolerance = 0)
    {
        EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance) << actual.toString() << " vs " << expected.toString();
        EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance) << actual.toString() << " vs " << expected.toString();
        EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance) << actual.toString() << " vs " << expected.toString();
    }

    // The unlit fill, which is the app background colour.
    static juce::Colour black() { return AppColours::background; }
};
} // namespace

TEST_F (PaintingTest, PlayFaceLightsInTheSelectedTracksColour)
{
    makeView();
    view->setSelectedTrack (2);
    const auto at = insideButton (view->getLayout().playButton);
    // While stopped, the play face shows the background.
    expectColour (pixel (at), black());

    engine->setCountInEnabled (false);
    // With the count-in off the transport plays at once, and the face takes track 2's colour, the
    // selected track's.
    engine->startTransport();
    expectColour (pixel (at), AppColours::getTrackColour (2));
}

TEST_F (PaintingTest, MotionDotLightsWhileTheTapeMoves)
{
    makeView();
    view->setSelectedTrack (1);
    // The motion dot lies 6 px below the header centre.
    const auto dot = view->getLayout().headerCentre + juce::Point<int> (0, 6);
    // At rest the dot is grey at level 0.3, within 1 to allow for rounding.
    expectColour (pixel (dot), juce::Colour::greyLevel (0.3f), 1);

    // A rewind counts as motion, just as play does.
    engine->startRewind();
    expectColour (pixel (dot), AppColours::getTrackColour (1));
}

TEST_F (PaintingTest, ArmedRecordButtonsLightAndAPendingOneBlinks)
{
    makeView();
    engine->setRecordModeNow (1, RecordMode::overdub);
    const auto& lane1 = view->getLayout().lanes[1];
    const auto& lane0 = view->getLayout().lanes[0];
    // The armed overdub button of lane 1 is lit in its track colour, while lane 0, which is not
    // armed, stays at the background.
    expectColour (pixel (nearLeftEdge (lane1.recordButtons[0])), AppColours::getTrackColour (1));
    expectColour (pixel (nearLeftEdge (lane0.recordButtons[0])), black());

    // Replace pending on the overdubbing track, looked at where the blink is dimmest.
    engine->tracks[1].pendingRecordMode.store (toInt (RecordMode::replace));
    now = 2.0 * juce::MathConstants<double>::pi; // sin (7 t) = 0
    // The timer reads the clock that was just set, and the blink phase comes from that time.
    view->timerCallback();
    const auto colour = AppColours::getTrackColour (1);
    // The expected colour is each channel scaled by 0.35 and rounded: a channel of 200 gives 70.
    // The tolerance of 2 covers the remaining rounding difference.
    const auto dimmed = juce::Colour::fromRGB ((juce::uint8) std::lround (colour.getRed() * 0.35),
                                               (juce::uint8) std::lround (colour.getGreen() * 0.35),
                                               (juce::uint8) std::lround (colour.getBlue() * 0.35));
    expectColour (pixel (nearLeftEdge (lane1.recordButtons[1])), dimmed, 2);
    expectColour (pixel (nearLeftEdge (lane1.recordButtons[0])), colour); // the record mode stays fully lit
}

TEST_F (PaintingTest, TheActiveMonitorSegmentIsFilled)
{
    makeView();
    engine->setMonitorMode (0, MonitorMode::off);
    engine->tracks[3].monitorMode.store (3); // unexpected values show AUTO
    const auto& layout = view->getLayout();
    const auto image = snapshot();
    // Every probe reads the single snapshot taken above, so all of them see the same frame.
    auto at = [&] (int lane, int segment)
    {
        const auto p = nearLeftEdge (layout.lanes[(size_t) lane].monitorSegments[(size_t) segment]);
        return image.getPixelAt (p.x, p.y);
    };

    // Segments run IN, AUTO, OFF from 0 to 2, so lane 0, which is set to off, fills segment 2 and
    // leaves the other two dark.
    expectColour (at (0, 2), AppColours::getTrackColour (0));
    expectColour (at (0, 0), black());
    expectColour (at (0, 1), black());
    expectColour (at (1, 1), AppColours::getTrackColour (1)); // AUTO by default
    // Lane 3's out-of-range value 3 fills the AUTO segment and leaves OFF dark.
    expectColour (at (3, 1), AppColours::getTrackColour (3));
    expectColour (at (3, 2), black());
}

TEST_F (PaintingTest, LoopMarkersShowAsDotsAboveTheGrid)
{
    testenv::recordTestTape (*engine, 0, 20.0);
    // At the default 120 BPM a beat is 24000 samples, so this puts the marker at beat 20, 480000
    // samples in.
    moveTo (20 * samplesPerBeat());
    engine->toggleMarkerAtPlayhead();
    moveTo (8.0 * rate); // beat 16
    makeView();

    const auto& layout = view->getLayout();
    const auto wave = layout.lanes[0].wave;
    // Samples per screen pixel across the wave; it turns an offset in samples into an offset in
    // pixels.
    const auto samplesPerPixel = view->getVisibleSpan() / wave.getWidth();
    // The dots sit 10 px above the wave; the probes look 3 px higher still.
    const auto dotY = wave.getY() - 10;
    // The playhead, at 8 s or beat 16, sits at the header's centre x. Beat 20 lies 96000 samples
    // later, which is 96000 / samplesPerPixel px to its right.
    const auto xOfBeat = [&] (int beat)
    { return juce::roundToInt (layout.headerCentre.x + (beat * samplesPerBeat() - 8.0 * rate) / samplesPerPixel); };

    // Looked at above the lane's outline, which the dots straddle.
    const auto image = snapshot();
    EXPECT_GT (image.getPixelAt (xOfBeat (20), dotY - 3).getRed(), 200);
    EXPECT_EQ (image.getPixelAt (xOfBeat (24), dotY - 3).getRed(), 0); // a bar line without a marker
    // Beat 21 holds neither a marker nor a bar line, so nothing red is drawn there.
    EXPECT_EQ (image.getPixelAt (xOfBeat (21), dotY - 3).getRed(), 0);
}

TEST_F (PaintingTest, AClippedLaneDrawsItsWaveformAndMeterInRed)
{
    testenv::recordTestTape (*engine, 0, 20.0);
    testenv::recordTestTape (*engine, 2, 20.0, 1.4f);
    moveTo (8.0 * rate);
    // Only track 2 is flagged as clipped, while both meters are full, so any difference between
    // the two lanes comes from the clip flag.
    engine->tracks[2].clipped.store (true);
    engine->tracks[2].tapeMeter.store (1.0f);
    engine->tracks[0].tapeMeter.store (1.0f);
    makeView();
    const auto image = snapshot();
    const auto& layout = view->getLayout();

    // Counts the pixels of the snapshot inside the half-open rectangle for which the predicate
    // holds.
    const auto countPixels = [&] (juce::Rectangle<int> area, auto&& matches)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += matches (image.getPixelAt (x, y)) ? 1 : 0;
        return count;
    };
    const auto pureRed = [] (juce::Colour c) { return c.getRed() > 150 && c.getGreen() < 20 && c.getBlue() < 20; };
    const auto teal = AppColours::getTrackColour (2);
    // Matches a green within 12 of 72% of the track colour's green, with green above 100 and blue
    // above 80; no pixel of this kind may remain in the clipped wave.
    const auto inTrackColour = [teal] (juce::Colour c)
    { return std::abs (c.getGreen() - (int) (teal.getGreen() * 0.72)) < 12 && c.getGreen() > 100 && c.getBlue() > 80; };

    // More than 200 red pixels and none in the track colour show that the whole waveform turns
    // red, not just its peaks.
    EXPECT_GT (countPixels (layout.lanes[2].wave, pureRed), 200);
    EXPECT_EQ (countPixels (layout.lanes[2].wave, inTrackColour), 0);
    EXPECT_EQ (countPixels (layout.lanes[0].wave, pureRed), 0); // track 0 is not clipped

    const auto meter = layout.lanes[2].meter;
    // Near the bottom of a full meter, the clipped lane shows pure red and track 0 shows its track
    // colour.
    expectColour (image.getPixelAt (meter.getCentreX(), meter.getBottom() - 6), juce::Colours::red);
    expectColour (image.getPixelAt (layout.lanes[0].meter.getCentreX(), layout.lanes[0].meter.getBottom() - 6),
                  AppColours::getTrackColour (0));
}

TEST_F (PaintingTest, MetersFillFromTheBottomOverAFaintBackground)
{
    engine->tracks[1].tapeMeter.store (0.5f);
    makeView();
    const auto image = snapshot();
    const auto meter = view->getLayout().lanes[1].meter;
    const auto background = juce::Colour::greyLevel (0.15f);

    // With the meter at 0.5, a point a quarter of the way down from the top lies above the fill
    // and shows the faint background, grey at 0.15.
    expectColour (image.getPixelAt (meter.getCentreX(), meter.getY() + meter.getHeight() / 4), background, 1);
    // A point three quarters of the way down lies in the filled lower half.
    expectColour (image.getPixelAt (meter.getCentreX(), meter.getY() + 3 * meter.getHeight() / 4), AppColours::getTrackColour (1));
    const auto silent = view->getLayout().lanes[0].meter;
    // Track 0's meter reads 0, so even its bottom shows only the background.
    expectColour (image.getPixelAt (silent.getCentreX(), silent.getBottom() - 6), background, 1);
}

// The button lights exactly when L would remove a marker: at 2.5 beats the engine's
// playhead beat is 3 (halves away from zero), not 2.
TEST_F (PaintingTest, TheMarkerButtonAgreesWithWhatLWouldToggle)
{
    makeView();
    const auto at = insideButton (view->getLayout().markerButton);
    const auto lit = AppColours::getTrackColour (0);

    moveTo (2 * samplesPerBeat());
    engine->toggleMarkerAtPlayhead(); // a marker at beat 2
    // At 2.5 beats the playhead beat rounds to 3, and with the marker at beat 2 the button stays
    // dark.
    moveTo (2.5 * samplesPerBeat());
    expectColour (pixel (at), black());

    engine->toggleMarkerAtPlayhead(); // L here adds beat 3
    ASSERT_TRUE (engine->isMarkerBeat (3));
    expectColour (pixel (at), lit);

    engine->toggleMarkerAtPlayhead(); // and removes it again
    expectColour (pixel (at), black());

    moveTo (3 * samplesPerBeat());
    engine->toggleMarkerAtPlayhead();
    // At exactly beat 3 the button lights again once a marker is placed there.
    expectColour (pixel (at), lit);
    engine->setCountInEnabled (false);
    engine->startTransport(); // never lit while the transport moves
    expectColour (pixel (at), black());
}

TEST_F (PaintingTest, TheMetronomeFaceFlashesOnAClick)
{
    engine->setMetronomeEnabled (true);
    makeView();
    const auto at = insideButton (view->getLayout().metronomeButton);
    // With the metronome on, its face shows the colour of track 0, the default selection.
    expectColour (pixel (at), AppColours::getTrackColour (0));

    // Raising the click counter is what the next timer tick takes as a new click.
    engine->clickCounter.fetch_add (1);
    view->timerCallback();
    // The flash brightens the face by 0.18.
    expectColour (pixel (at), AppColours::getTrackColour (0).brighter (0.18f));
}
