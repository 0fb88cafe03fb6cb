#pragma once

#include "engine/EngineTypes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <optional>

class TapeEngine;

// The tape view's arithmetic as pure functions: what its timer advances, what its counter
// and fields show, and how a drag or a wheel step moves the tape. No component, no clock.

// What the timer reads of the transport on each tick (atomic loads).
struct TapeTransportReading
{
    double shownPosition = 0.0; // samples
    double sampleRate = 44100.0;
    bool playing = false, rewinding = false, reversing = false;
    int32_t clickCounter = 0;
};

TapeTransportReading readTransport (const TapeEngine& engine) noexcept;

// The state the timer carries from tick to tick.
struct TapeMotion
{
    double displayPosition = 0.0;         // smoothed position shown by counter, waveforms and grid
    double previousDisplayPosition = 0.0; // the display position after the previous tick
    double lastTimerTime = 0.0;           // seconds; also the phase of the pending-mode blink
    double clickFlash = 0.0;              // 0..1, the metronome button's flash after a click
    int32_t lastClickCount = 0;
    float reelAngle = 0.0f;               // radians, 0..2 pi
};

// A tick never counts more than this much time, and a clock going back counts nothing.
inline constexpr double maxTickSeconds = 0.1;
inline constexpr double clickFlashSeconds = 0.14;
inline constexpr double reelRadiansPerSample = 0.00018;
inline constexpr double maxReelStep = 0.45;

double tickSeconds (double lastTimerTime, double now) noexcept;

// The display follows the engine between its audio blocks: extrapolated from the clock
// while the tape moves, never backwards while playing unless more than 50 ms ahead (a
// locate or a loop jump), and exactly the engine's position while stopped or scrubbing.
double smoothDisplayPosition (double displayPosition, const TapeTransportReading& transport, bool scrubbing,
                              double elapsedSeconds) noexcept;
double fadeClickFlash (double flash, double elapsedSeconds) noexcept;
float advanceReelAngle (float angle, double positionStep) noexcept;

// One timer tick at time `now` (seconds): smoothing, click flash and reels, in that order.
TapeMotion advanceTapeMotion (TapeMotion motion, const TapeTransportReading& transport, bool scrubbing,
                              double now) noexcept;

// Samples per beat: the engine's samplesPerBeat (EngineTypes.h).
// Samples one waveform shows across its width: 64 beats at zoom 0, 16 at 0.5, 4 at 1.
double visibleSpan (double zoom, double sampleRate, double bpm) noexcept;

// minutes:seconds:hundredths, e.g. 1:15:50 for 75.5 s; an hour shows as 60:00:00.
juce::String formatCounter (double positionInSamples, double sampleRate);
// The tempo as the field shows it: whole beats per minute, halves away from zero.
juce::String formatTempoField (float bpm);

// The digits of a typed entry as a number, or nothing when it holds no digit.
std::optional<int> parseFieldDigits (const juce::String& text);

// Where a scrub puts the tape: a drag across the whole content width moves a quarter of
// the visible span, to the right moving the tape back. A view without width stays put.
double scrubPosition (double dragStartPosition, float dragStartX, float mouseX, double visibleSpan,
                      int contentWidth) noexcept;

// The wheel's step: the vertical delta unless the horizontal one is larger; none below 0.0001.
std::optional<float> wheelStep (const juce::MouseWheelDetails& wheel) noexcept;
inline constexpr double wheelShare = 0.12; // of the visible span, or of the zoom range, per unit
double zoomAfterWheel (double zoom, float step) noexcept;
double positionAfterWheel (double playhead, float step, double visibleSpan) noexcept;

// Alpha of a record button whose mode is pending: a blink of period pi / 7 s.
float pendingBlinkAlpha (double timeSeconds) noexcept;
