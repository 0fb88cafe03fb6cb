// Mouse presses, drags and wheel steps on the view, as real juce::MouseEvents, and what
// they change in the engine.
#include "TapeViewRig.h"

#include <functional>

namespace
{
// One row of the press table: a name for SCOPED_TRACE, setup that runs on a fresh engine, a
// function that picks the press point from the current layout, and the expectations checked after
// the click.
struct PressCase
{
    const char* what;
    std::function<void (TapeViewRig&)> before;
    std::function<juce::Point<float> (const TapeViewLayout&)> where;
    std::function<void (TapeViewRig&)> check;
};

// Converts an integer rectangle's centre to float, so each press lands in the middle of a button
// or segment rather than on an edge that neighbouring controls might share.
juce::Point<float> centreOf (juce::Rectangle<int> area) { return area.getCentre().toFloat(); }

// Builds the state the "play during a count-in" row starts from: the metronome on, track 0 armed
// for overdub at once rather than pending, and the transport started with the count-in left at its
// default.
void armAndCountIn (TapeViewRig& rig)
{
    rig.engine->setMetronomeEnabled (true);
    rig.engine->setRecordModeNow (0, RecordMode::overdub);
    rig.engine->startTransport();
}

// Turns the count-in off before starting, so rows using this begin from a playing transport rather
// than the count-in that armAndCountIn leaves.
void play (TapeViewRig& rig)
{
    rig.engine->setCountInEnabled (false);
    rig.engine->startTransport();
}
} // namespace

TEST_F (TapeViewRig, PressesActOnTheEngine)
{
    // No-op setup for rows that press on a freshly started engine.
    const auto nothing = [] (TapeViewRig&) {};
    const PressCase rows[] = {
        { "play starts the transport", nothing, [] (auto& l) { return centreOf (l.playButton); },
          [] (auto& r) { EXPECT_TRUE (r.engine->isPlaying()); } },
        { "play while playing stops", play, [] (auto& l) { return centreOf (l.playButton); },
          [] (auto& r) { EXPECT_TRUE (r.engine->isIdle()); } },
        { "play during a count-in stops it", armAndCountIn, [] (auto& l) { return centreOf (l.playButton); },
          [] (auto& r) { EXPECT_TRUE (r.engine->isIdle()); } },
        { "rewind", play, [] (auto& l) { return centreOf (l.rewindButton); },
          [] (auto& r) { EXPECT_TRUE (r.engine->isRewinding()); EXPECT_FALSE (r.engine->isPlaying()); } },
        { "metronome on", nothing, [] (auto& l) { return centreOf (l.metronomeButton); },
          [] (auto& r) { EXPECT_TRUE (r.engine->isMetronomeEnabled()); } },
        { "metronome off", [] (auto& r) { r.engine->setMetronomeEnabled (true); },
          [] (auto& l) { return centreOf (l.metronomeButton); },
          [] (auto& r) { EXPECT_FALSE (r.engine->isMetronomeEnabled()); } },
        { "marker at the playhead's beat", [] (auto& r) { r.moveTo (4 * r.samplesPerBeat()); },
          [] (auto& l) { return centreOf (l.markerButton); },
          [] (auto& r) { EXPECT_TRUE (r.engine->isMarkerBeat (4)); } },
        { "marker removed", [] (auto& r) { r.moveTo (4 * r.samplesPerBeat()); r.engine->toggleMarkerAtPlayhead(); },
          [] (auto& l) { return centreOf (l.markerButton); },
          [] (auto& r) { EXPECT_FALSE (r.engine->isMarkerBeat (4)); } },
        { "no marker while playing", [] (auto& r) { r.moveTo (4 * r.samplesPerBeat()); play (r); },
          [] (auto& l) { return centreOf (l.markerButton); },
          [] (auto& r) { EXPECT_FALSE (r.engine->isMarkerBeat (4)); } },
        { "overdub arms lane 2 at once and selects it", nothing,
          [] (auto& l) { return centreOf (l.lanes[2].recordButtons[0]); },
          [] (auto& r) { EXPECT_EQ (r.engine->getRecordMode (2), RecordMode::overdub); EXPECT_EQ (r.view->getSelectedTrack(), 2); } },
        { "erase on an armed track switches", [] (auto& r) { r.engine->setRecordModeNow (1, RecordMode::overdub); },
          [] (auto& l) { return centreOf (l.lanes[1].recordButtons[2]); },
          [] (auto& r) { EXPECT_EQ (r.engine->getRecordMode (1), RecordMode::erase); } },
        { "replace while playing waits for the bar line", play,
          [] (auto& l) { return centreOf (l.lanes[0].recordButtons[1]); },
          [] (auto& r) { EXPECT_EQ (r.engine->getRecordMode (0), RecordMode::off);
                         // While playing, the press only queues the mode: the current mode stays
                         // off and replace waits as the pending mode.
                         EXPECT_EQ (r.engine->getPendingRecordMode (0), RecordMode::replace); } },
        { "the blinking button disarms at once",
          [] (auto& r) { r.engine->setRecordModeNow (0, RecordMode::overdub); play (r); r.engine->setRecordMode (0, RecordMode::replace); },
          [] (auto& l) { return centreOf (l.lanes[0].recordButtons[1]); },
          [] (auto& r) { EXPECT_EQ (r.engine->getRecordMode (0), RecordMode::off);
                         // The track overdubs with replace pending; pressing that blinking replace
                         // button clears both the current and the pending mode to off rather than
                         // waiting for the bar line.
                         EXPECT_EQ (r.engine->getPendingRecordMode (0), RecordMode::off); } },
        { "solo", nothing, [] (auto& l) { return centreOf (l.lanes[1].soloMute[0]); },
          [] (auto& r) { EXPECT_EQ (r.engine->soloTrack.load(), 1); } },
        { "solo again clears it", [] (auto& r) { r.engine->setSolo (1, true); },
          [] (auto& l) { return centreOf (l.lanes[1].soloMute[0]); },
          [] (auto& r) { EXPECT_EQ (r.engine->soloTrack.load(), -1); } },
        { "solo moves to another track", [] (auto& r) { r.engine->setSolo (1, true); },
          [] (auto& l) { return centreOf (l.lanes[2].soloMute[0]); },
          [] (auto& r) { EXPECT_EQ (r.engine->soloTrack.load(), 2); } },
        { "mute", nothing, [] (auto& l) { return centreOf (l.lanes[3].soloMute[1]); },
          [] (auto& r) { EXPECT_TRUE (r.engine->isMuted (3)); EXPECT_EQ (r.view->getSelectedTrack(), 3); } },
        { "unmute", [] (auto& r) { r.engine->setMuted (3, true); },
          [] (auto& l) { return centreOf (l.lanes[3].soloMute[1]); },
          [] (auto& r) { EXPECT_FALSE (r.engine->isMuted (3)); } },
        { "monitor OFF", nothing, [] (auto& l) { return centreOf (l.lanes[2].monitorSegments[2]); },
          [] (auto& r) { EXPECT_EQ (r.engine->getMonitorMode (2), MonitorMode::off); EXPECT_EQ (r.view->getSelectedTrack(), 2); } },
        { "monitor IN", nothing, [] (auto& l) { return centreOf (l.lanes[0].monitorSegments[0]); },
          [] (auto& r) { EXPECT_EQ (r.engine->getMonitorMode (0), MonitorMode::in); } },
        { "an empty part of a lane only selects", nothing,
          [] (auto& l) { return juce::Point<float> ((float) l.lanes[3].bounds.getX() + 3.0f, (float) l.lanes[3].bounds.getCentreY()); },
          [] (auto& r) { EXPECT_EQ (r.view->getSelectedTrack(), 3); EXPECT_TRUE (r.engine->isIdle());
                         // locateRequest is still the -1 the loop stored before the click, which
                         // shows that the press did not move the tape.
                         EXPECT_EQ (r.engine->locateRequest.load(), -1.0); } },
        { "the header does nothing", nothing, [] (auto&) { return juce::Point<float> (300.0f, 150.0f); },
          [] (auto& r) { EXPECT_EQ (r.view->getSelectedTrack(), 0); EXPECT_TRUE (r.engine->isIdle());
                         // (300, 150) hits no control: the selection keeps its default of 0, the
                         // engine stays idle and the metronome stays off.
                         EXPECT_EQ (r.engine->locateRequest.load(), -1.0); EXPECT_FALSE (r.engine->isMetronomeEnabled()); } },
    };

    // Each row gets its own engine and view, so state from an earlier row cannot leak into the
    // next.
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        engine = std::make_unique<TapeEngine>();
        // Starts the new engine on the test device, as the rig's constructor does for the first
        // one, so that it runs at 48 kHz.
        engine->audioDeviceAboutToStart (&device);
        // The view is rebuilt after the engine, so the press reaches the engine that this row set
        // up.
        makeView();
        row.before (*this);
        // Clears any locate the setup left, for example from moveTo, so that only a locate made by
        // the press itself would show up as something other than -1.
        engine->locateRequest.store (-1.0);
        // The point is taken from the layout of the view just built, so each row presses wherever
        // that control actually lies.
        click (row.where (view->getLayout()));
        row.check (*this);
    }
}

TEST_F (TapeViewRig, HeldReverseStopsOnReleaseAnywhere)
{
    makeView();
    // The press starts reverse play and marks the button as held.
    view->mouseDown (mouseAt (centreOf (view->getLayout().reverseButton)));
    EXPECT_TRUE (engine->isReversing());
    EXPECT_TRUE (view->isReverseHeld());

    // Both the drag and the release land far outside the view, at (-40, 900); the release still
    // ends the hold, because the view that took the press is the one that receives the mouseUp.
    view->mouseDrag (mouseAt ({ -40.0f, 900.0f }));
    view->mouseUp (mouseAt ({ -40.0f, 900.0f }));
    EXPECT_FALSE (engine->isReversing());
    EXPECT_FALSE (view->isReverseHeld());
}

TEST_F (TapeViewRig, ScrubbingDragsTheTape)
{
    makeView();
    // 96000 samples is 2 s at the rig's 48 kHz.
    moveTo (96000.0);
    // Starts the tape moving, so the press can be seen to stop the rewind and park the tape where
    // it stands.
    engine->startRewind();
    const auto& layout = view->getLayout();
    const auto wave = layout.lanes[1].wave;
    const auto start = juce::Point<float> ((float) wave.getCentreX() + 0.5f, (float) wave.getCentreY());

    view->mouseDown (mouseAt (start));
    EXPECT_TRUE (view->isScrubbing());
    EXPECT_EQ (view->getSelectedTrack(), 1);
    EXPECT_FALSE (engine->isRewinding()); // the press locates to where the tape is
    // The press locates to the current position, 96000, with no offset from where in the wave it
    // was made.
    EXPECT_EQ (engine->locateRequest.load(), 96000.0);

    // One pixel of drag moves the tape a quarter of the visible span spread over the content
    // width. Dragging 100 px left moves the tape forward by 100 times this amount, and dragging
    // right moves it back.
    const auto quarterSpanPerPixel = view->getVisibleSpan() / (4.0 * layout.contentWidth);
    view->mouseDrag (mouseAt (start - juce::Point<float> (100.0f, 0.0f)));
    EXPECT_NEAR (engine->locateRequest.load(), 96000.0 + 100.0 * quarterSpanPerPixel, 1e-6);
    view->mouseDrag (mouseAt (start + juce::Point<float> (40.0f, 0.0f)));
    // The 40 px drag to the right gives 96000 minus 40 steps, so each offset is measured from the
    // press point, not from the previous drag.
    EXPECT_NEAR (engine->locateRequest.load(), 96000.0 - 40.0 * quarterSpanPerPixel, 1e-6);

    // Out of the lanes the tape stays until the mouse comes back.
    engine->locateRequest.store (-1.0);
    // At y = 100 the mouse is above every lane, so this drag sends no locate.
    view->mouseDrag (mouseAt ({ start.x - 300.0f, 100.0f }));
    EXPECT_EQ (engine->locateRequest.load(), -1.0);

    view->mouseUp (mouseAt ({ start.x - 300.0f, 100.0f }));
    EXPECT_FALSE (view->isScrubbing());
    view->mouseDrag (mouseAt (start));
    // Once the release has ended the scrub, dragging back over the wave no longer moves the tape.
    EXPECT_EQ (engine->locateRequest.load(), -1.0);
}

TEST_F (TapeViewRig, APressJustAboveAWaveformStillGrabsTheTape)
{
    makeView();
    const auto wave = view->getLayout().lanes[0].wave;
    const auto lane = view->getLayout().lanes[0].bounds;

    // 15 px above the waveform lies outside the lane itself: a scrub without a selection.
    const juce::Point<float> above ((float) wave.getCentreX(), (float) wave.getY() - 15.0f);
    // Confirms that the press point lies outside lane 0's bounds, so any scrub must come from the
    // margin above the wave and not from a press inside the lane.
    ASSERT_FALSE (lane.contains (above.toInt()));
    // Track 3 is selected first, to show that grabbing lane 0's margin leaves the selection alone.
    view->setSelectedTrack (3);
    view->mouseDown (mouseAt (above));
    EXPECT_TRUE (view->isScrubbing());
    EXPECT_EQ (view->getSelectedTrack(), 3);
    view->mouseUp (mouseAt (above));
    // Selects track 3 again, so the second press starts from the same state as the first.
    view->setSelectedTrack (3);

    // At 17 px above the wave the press no longer scrubs, while at 15 px it did, so the margin
    // ends at 15 or 16 px.
    const juce::Point<float> tooHigh ((float) wave.getCentreX(), (float) wave.getY() - 17.0f);
    view->mouseDown (mouseAt (tooHigh));
    EXPECT_FALSE (view->isScrubbing());
}

namespace
{
// Stands in as the view's parent and counts the wheel events that the view passes up to it.
struct WheelWatcher final : public juce::Component
{
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheelSteps; }
    int wheelSteps = 0;
};

juce::MouseWheelDetails wheelOf (float deltaY)
{
    // Value-initialised, so every field except deltaY stays zero; deltaX, reversed and smooth play
    // no part here.
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = deltaY;
    return wheel;
}
} // namespace

TEST_F (TapeViewRig, WheelOverALaneMovesTheTapeOrZooms)
{
    WheelWatcher parent;
    makeView();
    // The view becomes a child, because juce::Component's default mouseWheelMove passes the event
    // on to the parent, and the watcher counts whatever the view does not handle itself.
    parent.addAndMakeVisible (*view);
    // 960000 samples is 20 s at 48 kHz, far enough from the start that a step back is not cut off
    // at zero.
    moveTo (960000.0);

    const auto overLane = centreOf (view->getLayout().lanes[0].wave);
    const auto span = view->getVisibleSpan();
    view->mouseWheelMove (mouseAt (overLane), wheelOf (1.0f));
    // One wheel step up moves the tape back by 0.12 of the visible span.
    EXPECT_NEAR (engine->locateRequest.load(), 960000.0 - 0.12 * span, 1e-6);

    view->mouseWheelMove (mouseAt (overLane, juce::ModifierKeys::shiftModifier), wheelOf (-1.0f));
    // With shift held, a step down zooms instead: the slider goes from its starting 0.5 to 0.38,
    // down by 0.12.
    EXPECT_NEAR (view->getZoomSlider().getValue(), 0.38, 1e-9);

    engine->locateRequest.store (-1.0);
    view->mouseWheelMove (mouseAt (overLane), wheelOf (0.00001f)); // too small to count
    EXPECT_EQ (engine->locateRequest.load(), -1.0);
    // The tiny step neither moves the tape nor reaches the parent.
    EXPECT_EQ (parent.wheelSteps, 0);

    // Over the counter the wheel belongs to the parent.
    view->mouseWheelMove (mouseAt ({ 120.0f, 60.0f }), wheelOf (1.0f));
    // Exactly one event reaches the parent, and the tape stays where it was.
    EXPECT_EQ (parent.wheelSteps, 1);
    EXPECT_EQ (engine->locateRequest.load(), -1.0);
    // The child is removed before the local parent goes out of scope, because the view is a rig
    // member and lives on after this test body ends.
    parent.removeChildComponent (view.get());
}
