/*
 * Turns engine readings and clock times into the tape view's on-screen motion, and formats and
 * parses the view's text fields. On each tick the transport is read once with readTransport.
 * advanceTapeMotion then clamps the elapsed time, smooths the display position, restarts or fades
 * the click flash, and turns the reels by how far the display position moved. The other functions
 * are pure helpers for zoom, scrubbing, the wheel, the counter text and the pending-record blink.
 * None of them keeps state between calls.
 */
#include "views/TapeViewState.h"

#include "engine/TapeEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

TapeTransportReading readTransport (const TapeEngine& engine) noexcept
{
    TapeTransportReading reading;
    reading.shownPosition = engine.getShownPosition();
    reading.sampleRate = engine.getSampleRate();
    reading.playing = engine.isPlaying();
    reading.rewinding = engine.isRewinding();
    reading.reversing = engine.isReversing();
    reading.clickCounter = engine.getClickCounter();
    return reading;
}

double tickSeconds (double lastTimerTime, double now) noexcept
{
    // A clock that runs backwards or stalls gives 0 s, and a long gap is capped at maxTickSeconds
    // so the display cannot leap in one tick.
    const auto elapsed = now - lastTimerTime;
    return elapsed > 0.0 ? std::min (elapsed, maxTickSeconds) : 0.0;
}

double smoothDisplayPosition (double displayPosition, const TapeTransportReading& transport, bool scrubbing,
                              double elapsedSeconds) noexcept
{
    const auto rate = std::max (1.0, transport.sampleRate);
    const auto engineAt = transport.shownPosition;

    if (scrubbing)
        return engineAt;

    // While playing, the display runs ahead of the engine by the elapsed time and never steps
    // back. It snaps back only when it is more than 0.05 s ahead of that estimate: at 48000 Hz, an
    // engine at 1000 and 0.01 s elapsed give 1480, so a display at 5000 returns 1480.
    if (transport.playing)
    {
        const auto extrapolated = engineAt + rate * elapsedSeconds;
        if (displayPosition - 0.05 * rate > extrapolated)
            return extrapolated;
        return std::max (extrapolated, displayPosition);
    }
    // Rewinding and reversing only move downwards: the lower of the display and the engine's
    // estimate, never below zero.
    if (transport.rewinding)
        return std::max (0.0, std::min (engineAt - rewindSpeed * rate * elapsedSeconds, displayPosition));
    if (transport.reversing)
        return std::max (0.0, std::min (engineAt - rate * elapsedSeconds, displayPosition));
    return engineAt;
}

double fadeClickFlash (double flash, double elapsedSeconds) noexcept
{
    return std::max (0.0, flash - elapsedSeconds / clickFlashSeconds);
}

float advanceReelAngle (float angle, double positionStep) noexcept
{
    constexpr float fullTurn = juce::MathConstants<float>::twoPi;
    // A jump such as a seek turns the reel by at most maxReelStep. A NaN step passes through the
    // clamp, so it is caught here.
    const auto step = std::clamp (positionStep * reelRadiansPerSample, -maxReelStep, maxReelStep);
    if (! std::isfinite (step))
        return angle;

    angle += (float) step;
    if (angle > fullTurn)
        angle -= fullTurn;
    else if (angle < 0.0f)
        angle += fullTurn;
    return angle;
}

TapeMotion advanceTapeMotion (TapeMotion motion, const TapeTransportReading& transport, bool scrubbing,
                              double now) noexcept
{
    const auto elapsed = tickSeconds (motion.lastTimerTime, now);
    motion.displayPosition = smoothDisplayPosition (motion.displayPosition, transport, scrubbing, elapsed);

    // Any change of the counter, up or down, restarts the flash at full. Otherwise it fades
    // linearly to zero over clickFlashSeconds.
    if (transport.clickCounter != motion.lastClickCount)
    {
        motion.lastClickCount = transport.clickCounter;
        motion.clickFlash = 1.0;
    }
    else
    {
        motion.clickFlash = fadeClickFlash (motion.clickFlash, elapsed);
    }

    motion.lastTimerTime = now;
    // The reels follow the displayed movement, so they agree with the counter and the waveform.
    motion.reelAngle = advanceReelAngle (motion.reelAngle, motion.displayPosition - motion.previousDisplayPosition);
    motion.previousDisplayPosition = motion.displayPosition;
    return motion;
}

double visibleSpan (double zoom, double sampleRate, double bpm) noexcept
{
    const auto z = std::clamp (zoom, 0.0, 1.0);
    // Zoom 0 shows 64 beats, 0.5 shows 16 and 1 shows 4, but never less than one sample.
    return std::max (1.0, std::pow (16.0, 1.0 - z) * 4.0 * samplesPerBeat (sampleRate, bpm));
}

juce::String formatCounter (double positionInSamples, double sampleRate)
{
    auto seconds = positionInSamples / std::max (1.0, sampleRate);
    // Negative, NaN and infinite positions read as 0:00:00. 125.678 s reads as "2:05:67".
    if (! (seconds > 0.0) || ! std::isfinite (seconds))
        seconds = 0.0;

    const auto whole = (int64_t) seconds;
    const auto minutes = whole / 60;
    const auto secondsInMinute = whole - 60 * minutes;
    const auto hundredths = (int) std::fmod (seconds * 100.0, 100.0);
    return juce::String (minutes) + ":" + juce::String (secondsInMinute).paddedLeft ('0', 2) + ":"
         + juce::String (hundredths).paddedLeft ('0', 2);
}

juce::String formatTempoField (float bpm)
{
    return juce::String ((int) std::lround (std::isfinite (bpm) ? bpm : 0.0f));
}

std::optional<int> parseFieldDigits (const juce::String& text)
{
    // Non-digits are dropped, so "12a0" reads 120 and "-5" reads 5. A value beyond int range is
    // clamped to its maximum.
    const auto digits = text.retainCharacters ("0123456789");
    if (digits.isEmpty())
        return std::nullopt;
    const auto value = digits.getLargeIntValue();
    return (int) std::clamp<juce::int64> (value, 0, std::numeric_limits<int>::max());
}

double scrubPosition (double dragStartPosition, float dragStartX, float mouseX, double span, int contentWidth) noexcept
{
    if (contentWidth <= 0)
        return std::max (0.0, dragStartPosition);
    // Dragging left moves the tape forward, and a drag across the whole content width moves a
    // quarter of the visible span.
    const auto position = dragStartPosition + (double) (dragStartX - mouseX) * span / (4.0 * contentWidth);
    return std::isfinite (position) ? std::max (0.0, position) : std::max (0.0, dragStartPosition);
}

std::optional<float> wheelStep (const juce::MouseWheelDetails& wheel) noexcept
{
    const auto step = std::abs (wheel.deltaY) >= std::abs (wheel.deltaX) ? wheel.deltaY : wheel.deltaX;
    // Written negated so that a NaN step also yields nothing.
    if (! (std::abs (step) >= 0.0001f))
        return std::nullopt;
    return step;
}

double zoomAfterWheel (double zoom, float step) noexcept
{
    return std::clamp (zoom + wheelShare * step, 0.0, 1.0);
}

double positionAfterWheel (double playhead, float step, double span) noexcept
{
    return std::max (0.0, playhead - wheelShare * step * span);
}

float pendingBlinkAlpha (double timeSeconds) noexcept
{
    // Blinks between 0.35 and 0.75 alpha, once every π/7 ≈ 0.45 s.
    return (float) (0.35 + 0.4 * std::abs (std::sin (7.0 * timeSeconds)));
}
