#pragma once

#include "engine/EngineTypes.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

// Every rectangle of the tape view, worked out from the view's size alone: the painting
// and the mouse hit tests read the same value. Integer rectangles in view coordinates;
// no size is ever negative, however small the view.
struct TapeLaneLayout
{
    juce::Rectangle<int> bounds;                      // the lane's rounded outline
    juce::Rectangle<int> controlColumn;               // record, solo/mute and monitor controls
    std::array<juce::Rectangle<int>, 3> recordButtons; // overdub, replace, erase
    std::array<juce::Rectangle<int>, 2> soloMute;      // solo, mute
    juce::Rectangle<int> monitorStrip;
    std::array<juce::Rectangle<int>, 3> monitorSegments; // IN, AUTO, OFF
    juce::Rectangle<int> wave;
    juce::Rectangle<int> meter;
};

struct TapeViewLayout
{
    int contentWidth = 0;  // W: the view less 24 px on each side
    int contentHeight = 0; // H
    int lanesTop = 0;      // T
    int lanesHeight = 0;
    int lanePitch = 0;     // from one lane to the next
    float laneScale = 1.0f; // controls shrink with short lanes, 0.62..1
    int buttonSize = 0;
    int buttonGap = 0;
    int monitorStripHeight = 0;

    juce::Rectangle<int> frameArea, headerArea, lanesArea;
    std::array<TapeLaneLayout, numTracks> lanes;

    juce::Rectangle<int> reverseButton, rewindButton, playButton, markerButton, metronomeButton;
    juce::Rectangle<int> bpmLabel, beatsPerBarLabel, zoomSlider;
    juce::Rectangle<int> counter, bpmCaption, beatsPerBarCaption; // the texts "0:00:00", "BPM", "/4"

    // The reels turn around these centres; the tape head and every lane's playhead sit on
    // the vertical through the header's centre.
    juce::Point<int> headerCentre;
    juce::Point<float> leftReelCentre, rightReelCentre;
    float reelRadius = 78.0f;
    float tapeHeadY = 0.0f;
};

TapeViewLayout layoutTapeView (int width, int height);
