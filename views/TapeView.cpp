/*
 * Draws the tape machine and turns mouse and wheel input into engine calls. The constructor wires
 * the tempo and beats-per-bar fields and the zoom slider to the engine, listens to AppSettings and
 * starts a 33 ms timer. Each tick refreshes the fields, advances the tape motion from the engine's
 * transport and repaints only the regions whose captured frame differs from painted. resized
 * rebuilds the layout and region areas and resets painted. A press is tried on the transport
 * buttons first, then the lanes; a drag scrubs, any release ends reverse play and the scrub, and
 * the wheel over a lane locates or zooms.
 */
#include "views/TapeView.h"

#include "theme/AppColours.h"
#include "theme/AppTypeface.h"
#include "theme/WidgetStyle.h"
#include "engine/AppSettings.h"
#include "engine/TapeEngine.h"
#include "views/RecordArming.h"
#include "views/TransportActions.h"
#include "views/ViewTimerPace.h"

#include <algorithm>

namespace
{
// About 30 ticks a second; the same period goes to keepViewTimerPace on each visibility change and
// each tick.
constexpr int tickPeriodMs = 33;
// The middle of the slider's 0..1 range: the start value and the one a double-click returns to.
constexpr double defaultZoom = 0.5;
// A press this far above or below a waveform still grabs the tape.
constexpr int scrubGrabMargin = 16;

// static_cast drops the fraction toward zero, so (-0.5, 3.9) becomes (0, 3), not (-1, 3).
juce::Point<int> truncated (juce::Point<float> position)
{
    return { static_cast<int> (position.x), static_cast<int> (position.y) };
}

// The waveform's columns, with its rows grown by the margin above and below: for a wave at y 100
// and 40 high, rows 84 to 155 count. A negative width gives no columns.
bool inScrubBand (juce::Rectangle<int> wave, juce::Point<int> point)
{
    return point.x >= wave.getX() && point.x < wave.getX() + std::max (0, wave.getWidth())
        && point.y >= wave.getY() - scrubGrabMargin
        && point.y < wave.getY() - scrubGrabMargin + std::max (0, wave.getHeight() + 2 * scrubGrabMargin);
}
} // namespace

double TapeView::systemClock()
{
    return juce::Time::getMillisecondCounterHiRes() * 0.001;
}

TapeView::TapeView (TapeEngine& e, Clock c) : engine (e), clock (std::move (c))
{
    // Paints every pixel (black first): nothing behind it is painted for its repaints.
    setOpaque (true);
    AppSettings::getInstance().addChangeListener (this);

    // Both display positions start at the engine's shown position, so the first tick has nothing
    // to smooth toward, and the last tick time starts at the clock's current time.
    motion.displayPosition = motion.previousDisplayPosition = engine.getShownPosition();
    motion.lastTimerTime = clock();

    // The commit runs on every text change; text that parseFieldDigits rejects leaves the engine
    // as it is, and the field shows the engine's value again once its editor closes.
    setUpField (bpmLabel, [this]
    {
        if (const auto typed = parseFieldDigits (bpmLabel.getText()))
            engine.setBpm ((float) *typed);
    });
    setUpField (beatsPerBarLabel, [this]
    {
        if (const auto typed = parseFieldDigits (beatsPerBarLabel.getText()))
            engine.setBeatsPerBar (*typed);
    });
    refreshFields();

    zoomSlider.setSliderStyle (juce::Slider::LinearVertical);
    zoomSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // visibleSpan turns this 0..1 value into a span in samples, using the sample rate and the
    // tempo.
    zoomSlider.setRange (0.0, 1.0, 0.001);
    zoomSlider.setValue (defaultZoom, juce::dontSendNotification);
    zoomSlider.setDoubleClickReturnValue (true, defaultZoom);
    WidgetStyle::linearSlider (zoomSlider, AppColours::Tape::zoomGroove);
    zoomSlider.setColour (juce::Slider::trackColourId, selectedColour());
    zoomSlider.onValueChange = [this] { repaint(); };
    addAndMakeVisible (zoomSlider);

    startTimer (tickPeriodMs);
}

TapeView::~TapeView()
{
    AppSettings::getInstance().removeChangeListener (this);
}

void TapeView::setUpField (DigitsField& field, std::function<void()> commit)
{
    field.onTextChange = std::move (commit);
    addAndMakeVisible (field);
}

// A field being edited keeps what the user types; a closed one shows the engine's value,
// so a refused or clamped entry, or a change made elsewhere, shows within one tick.
void TapeView::refreshFields()
{
    // With no text editor open the field is not being edited, so it can be overwritten.
    if (bpmLabel.getCurrentTextEditor() == nullptr)
        bpmLabel.setText (formatTempoField (engine.getBpm()), juce::dontSendNotification);
    if (beatsPerBarLabel.getCurrentTextEditor() == nullptr)
        beatsPerBarLabel.setText (juce::String (engine.getBeatsPerBar()), juce::dontSendNotification);
}

juce::Colour TapeView::selectedColour() const
{
    return AppColours::getTrackColour (std::clamp (selectedTrack, 0, numTracks - 1));
}

void TapeView::setSelectedTrack (int track)
{
    // An out-of-range track clamps (7 gives 3, -1 gives 0); choosing the track already selected
    // returns early, with no callback and no repaint.
    track = std::clamp (track, 0, numTracks - 1);
    if (track == selectedTrack)
        return;

    selectedTrack = track;
    zoomSlider.setColour (juce::Slider::trackColourId, selectedColour());
    if (onTrackSelected)
        onTrackSelected (track);
    repaint();
}

double TapeView::getVisibleSpan() const
{
    return visibleSpan (zoomSlider.getValue(), engine.getSampleRate(), engine.getBpm());
}

void TapeView::resized()
{
    // Order matters: the region areas come from the new layout, and painted is reset so the next
    // tick finds every region changed and repaints it in its new place.
    layout = layoutTapeView (getWidth(), getHeight());
    regionAreas = TapeViewFrame::areas (layout);
    painted = TapeViewFrame::unpainted();
    bpmLabel.setBounds (layout.bpmLabel);
    beatsPerBarLabel.setBounds (layout.beatsPerBarLabel);
    zoomSlider.setBounds (layout.zoomSlider);
}

void TapeView::visibilityChanged()
{
    keepViewTimerPace (*this, *this, tickPeriodMs);
}

void TapeView::timerCallback()
{
    // The fields and the motion advance even while the view is hidden, so both are current when it
    // shows again.
    refreshFields();
    motion = advanceTapeMotion (motion, readTransport (engine), laneDragActive, clock());
    if (! keepViewTimerPace (*this, *this, tickPeriodMs))
        return; // painted whole when it shows again

    for (const auto& area : findChangedAreas())
        repaint (area);
}

juce::RectangleList<int> TapeView::findChangedAreas() const
{
    juce::RectangleList<int> changed;
    const auto frame = captureFrame();
    // After resized, painted holds NaNs, so every region compares unequal here.
    for (size_t region = 0; region < frame.size(); ++region)
        if (frame[region] != painted[region])
            changed.addWithoutMerging (regionAreas[region]);
    return changed;
}

TapeViewFrame::Frame TapeView::captureFrame() const
{
    return TapeViewFrame::capture (engine, layout, { motion, selectedTrack, laneDragActive, reverseHeld, getVisibleSpan() });
}

void TapeView::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Only AppSettings is listened to; on its change the slider's colour is taken again from
    // getTrackColour and the whole view repaints.
    if (source != &AppSettings::getInstance())
        return;
    zoomSlider.setColour (juce::Slider::trackColourId, selectedColour());
    repaint();
}

//==============================================================================
// Every mouse button acts alike and modifier keys are ignored; hit tests use the
// position truncated toward zero.
void TapeView::mouseDown (const juce::MouseEvent& event)
{
    // Transport buttons win: a hit there repaints the whole view and the lanes are not tried.
    const auto point = truncated (event.position);
    if (pressTransport (point))
    {
        repaint();
        return;
    }
    pressLanes (event, point);
}

bool TapeView::pressTransport (juce::Point<int> point)
{
    if (layout.reverseButton.contains (point))
    {
        reverseHeld = true;
        engine.startReverse();
    }
    else if (layout.playButton.contains (point))
    {
        TransportActions::togglePlayStop (engine);
    }
    else if (layout.rewindButton.contains (point))
    {
        engine.startRewind();
    }
    else if (layout.metronomeButton.contains (point))
    {
        TransportActions::toggleMetronome (engine);
    }
    else if (layout.markerButton.contains (point))
    {
        engine.toggleMarkerAtPlayhead(); // only while idle: the engine sees to that
    }
    else
    {
        return false;
    }
    return true;
}

void TapeView::pressLanes (const juce::MouseEvent& event, juce::Point<int> point)
{
    // A press anywhere in a lane selects its track before its controls are tried, so a press on a
    // control also selects.
    for (int track = 0; track < numTracks; ++track)
    {
        if (layout.lanes[(size_t) track].bounds.contains (point))
        {
            setSelectedTrack (track);
            break;
        }
    }

    static constexpr RecordMode buttonModes[] = { RecordMode::overdub, RecordMode::replace, RecordMode::erase };
    for (int track = 0; track < numTracks; ++track)
        for (int k = 0; k < 3; ++k)
            if (layout.lanes[(size_t) track].recordButtons[(size_t) k].contains (point))
            {
                toggleRecordMode (engine, track, buttonModes[k]);
                repaint();
                return;
            }

    for (int track = 0; track < numTracks; ++track)
    {
        const auto& lane = layout.lanes[(size_t) track];
        // soloMute[0] is solo and soloMute[1] is mute; a press on neither moves on to the next
        // lane.
        if (lane.soloMute[0].contains (point))
            TransportActions::toggleSolo (engine, track);
        else if (lane.soloMute[1].contains (point))
            TransportActions::toggleMute (engine, track);
        else
            continue;
        repaint();
        return;
    }

    for (int track = 0; track < numTracks; ++track)
        for (int k = 0; k < 3; ++k)
            if (layout.lanes[(size_t) track].monitorSegments[(size_t) k].contains (point))
            {
                setSelectedTrack (track);
                // The segment index k is cast straight to MonitorMode, so the segments' order has
                // to match the enum's.
                engine.setMonitorMode (track, static_cast<MonitorMode> (k));
                repaint();
                return;
            }

    for (int track = 0; track < numTracks; ++track)
    {
        // The scrub band reaches 16 px above and below each waveform, outside the lane's bounds
        // too; the first lane whose band holds the point wins.
        if (inScrubBand (layout.lanes[(size_t) track].wave, point))
        {
            laneDragActive = true;
            dragStartX = event.position.x;
            dragStartPosition = engine.getPlayhead();
            scrubToMouse (event);
            return;
        }
    }
}

// Locates to where the drag has pulled the tape; the timer repaints.
void TapeView::scrubToMouse (const juce::MouseEvent& event)
{
    // Outside the lanes area a drag stays active but does not locate; moving back in resumes the
    // scrub.
    if (! laneDragActive || ! layout.lanesArea.contains (truncated (event.position)))
        return;
    engine.locate (scrubPosition (dragStartPosition, dragStartX, event.position.x, getVisibleSpan(), layout.contentWidth));
}

void TapeView::mouseDrag (const juce::MouseEvent& event)
{
    scrubToMouse (event);
}

// Any release, wherever the mouse is, lets go of reverse play and ends a scrub.
void TapeView::mouseUp (const juce::MouseEvent&)
{
    if (reverseHeld)
    {
        reverseHeld = false;
        engine.stopReverse();
    }
    laneDragActive = false;
}

void TapeView::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    const auto point = truncated (event.position);
    // Only a wheel over some lane's bounds is handled here; anywhere else it goes to the base
    // Component handling.
    const auto overLane = std::any_of (layout.lanes.begin(), layout.lanes.end(),
                                       [point] (const auto& lane) { return lane.bounds.contains (point); });
    if (! overLane)
    {
        Component::mouseWheelMove (event, wheel);
        return;
    }

    const auto step = wheelStep (wheel);
    if (! step)
        return;

    // Shift zooms, notifying synchronously so that onValueChange repaints at once; otherwise
    // positionAfterWheel moves the playhead from where it is, given the visible span.
    if (event.mods.isShiftDown())
        zoomSlider.setValue (zoomAfterWheel (zoomSlider.getValue(), *step), juce::sendNotificationSync);
    else
        engine.locate (positionAfterWheel (engine.getPlayhead(), *step, getVisibleSpan()));
    repaint();
}
