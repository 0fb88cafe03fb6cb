#pragma once

#include "views/DigitsField.h"
#include "views/TapeViewFrame.h"
#include "views/TapeViewLayout.h"
#include "views/TapeViewState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class TapeEngine;

// The tape machine at the top of the window: counter, tempo fields, reels, transport
// buttons and four lanes with waveform, grid, loop markers and meter under one playhead.
// It keeps no audio state: it reads the engine on its 33 ms timer and on every paint
// (atomic loads) and acts through the engine's transport, marker and arming operations.
// Message thread.
class TapeView final : public juce::Component, private juce::Timer, private juce::ChangeListener
{
public:
    // Seconds from any fixed origin; the view's animation follows it. Tests pass their own.
    using Clock = std::function<double()>;
    static double systemClock();

    explicit TapeView (TapeEngine& engine, Clock clock = systemClock);
    ~TapeView() override;

    // Called with the new track (0..3) whenever the selection changes; set by the owner.
    std::function<void (int track)> onTrackSelected;

    // Clamps to 0..3; a change recolours the zoom slider, calls onTrackSelected and repaints.
    void setSelectedTrack (int track);
    int getSelectedTrack() const noexcept { return selectedTrack; }

    // Samples one waveform shows across its width, from the zoom slider and the tempo.
    double getVisibleSpan() const;

    const TapeViewLayout& getLayout() const noexcept { return layout; }
    const TapeMotion& getMotion() const noexcept { return motion; }
    bool isScrubbing() const noexcept { return laneDragActive; }
    bool isReverseHeld() const noexcept { return reverseHeld; }

    juce::Label& getTempoField() noexcept { return bpmLabel; }
    juce::Label& getBeatsPerBarField() noexcept { return beatsPerBarLabel; }
    juce::Slider& getZoomSlider() noexcept { return zoomSlider; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // One tick: the fields, the smoothed position, the click flash and the reels, then a
    // repaint of each region that would now look different from what was last painted
    // (none while the view is not showing).
    void timerCallback() override;
    void visibilityChanged() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // The regions that would now look different from what was last painted: what a tick
    // repaints.
    juce::RectangleList<int> findChangedAreas() const;

private:
    bool pressTransport (juce::Point<int> point);
    void pressLanes (const juce::MouseEvent& event, juce::Point<int> point);
    void scrubToMouse (const juce::MouseEvent& event);
    void setUpField (DigitsField& field, std::function<void()> commit);
    void refreshFields();
    juce::Colour selectedColour() const;
    TapeViewFrame::Frame captureFrame() const;

    TapeEngine& engine; // not owned; outlives the view
    Clock clock;

    int selectedTrack = 0;
    TapeMotion motion;
    bool laneDragActive = false;
    bool reverseHeld = false;
    float dragStartX = 0.0f;
    double dragStartPosition = 0.0;

    static constexpr float fieldFontHeight = 22.0f;
    DigitsField bpmLabel { tempoDigits, fieldFontHeight };
    DigitsField beatsPerBarLabel { beatsPerBarDigits, fieldFontHeight };
    juce::Slider zoomSlider;

    TapeViewLayout layout = layoutTapeView (0, 0);
    std::array<juce::Rectangle<int>, TapeViewFrame::numRegions> regionAreas = TapeViewFrame::areas (layout);
    TapeViewFrame::Frame painted = TapeViewFrame::unpainted(); // what the screen shows, region by region

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapeView)
    JUCE_DECLARE_NON_MOVEABLE (TapeView)
};
