#pragma once

#include "engine/EngineTypes.h"
#include "engine/modules/ModuleSupport.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>

// Note values the Delay, Chorus and Phaser can follow. 1/3 and 1/6 are the nearest doubles.
inline constexpr std::array<TempoDivision, 8> tempoDivisions { {
    { "1/1", 4.0 },
    { "1/2", 2.0 },
    { "1/4", 1.0 },
    { "1/8", 0.5 },
    { "1/8.", 0.75 },
    { "1/8T", 1.0 / 3.0 },
    { "1/16", 0.25 },
    { "1/16T", 1.0 / 6.0 },
} };

// Row of tempoDivisions for any stored index (below 0 reads as 0, above 7 as 7).
const TempoDivision& tempoDivisionAt (int index) noexcept;

// Effective delay time in ms: synced, 60000 / bpm x beats of the division, else the free time;
// a tempo below 30 counts as 30. Clamped to 20..2000 ms.
float effectiveDelayTimeMs (bool sync, int division, float freeTimeMs, double bpm) noexcept;

// Effective modulation rate in Hz of the Chorus and the Phaser: synced, one cycle per note
// value, else the free rate; a tempo below 30 counts as 30. Clamped to 0.05..10 Hz.
float effectiveModulationRateHz (bool sync, int division, float freeRateHz, double bpm) noexcept;

//==============================================================================
// Every process() below is one sample of one channel (below 0 counts as 0, above 1 as 1),
// every processBlock() a block of both channels in place, at most moduleSupport::maxBlockFrames
// long, with the parameters held for the block (the same output as its samples one at a
// time, left before right in each frame);
// on the audio thread: no allocation, no lock. sampleRate is the rate of the run (the live
// device's or the export's). The tempo-synced modules take the raw sync, division and free
// value in their parameters plus the tempo as an argument, and work out the effective time
// or rate themselves with the functions above.

struct DelayParams
{
    bool sync = true;
    int division = 2;
    float timeMs = 380.0f; // free time
    float feedback = 0.35f;
    float mix = 0.25f;
};

// Two channels of up to two seconds; the write position is shared and advances after channel 1,
// so a frame's left sample must be processed before its right one.
struct DelayState
{
    DelayState() = default;

    // Message thread: sizes the buffer for two seconds at rate. A buffer that already has that
    // size is left completely alone, since the audio thread may be using it.
    void prepare (double rate);

    // Message thread, while no audio thread can run this state: gives the buffer back. The
    // Delay passes audio unchanged until it is prepared again.
    void release();

    // Audio-safe: write position 0 and the buffer cleared, its size kept.
    void reset() noexcept;

    // Passes x unchanged while the buffer has no samples.
    float process (int channel, float x, const DelayParams& p, double sampleRate, float bpm) noexcept;
    void processBlock (float* left, float* right, int count, const DelayParams& p, double sampleRate, float bpm) noexcept;

    // Delay in whole samples for a time at a rate, limited to what the buffer holds.
    int delayInSamples (float timeMs, double sampleRate) const noexcept;

    juce::AudioBuffer<float> buffer;
    int writePosition = 0;
    int length = 1;
    double preparedRate = 0.0;

    JUCE_DECLARE_NON_COPYABLE (DelayState)
};

//==============================================================================
// The framework states below hold one processor per channel (see FrameworkPair: prepare() on the
// message thread only); process() passes audio unchanged until the state is prepared for the
// run's rate.

struct ReverbParams
{
    float size = 0.45f;
    float damping = 0.35f;
    float mix = 0.25f;
};

struct ReverbState : moduleSupport::FrameworkPair<ReverbState, juce::Reverb>
{
    // The framework reverb sizes its delay lines from the integer rate; below this rate its
    // shortest line would have no samples (and processing would divide by zero).
    static constexpr double lowestRate = 196.0;

    float process (int channel, float x, const ReverbParams& p, double sampleRate) noexcept;
    void processBlock (float* left, float* right, int count, const ReverbParams& p, double sampleRate) noexcept;

    float lastSize = unsetParameter;
    float lastDamping = unsetParameter;

    void invalidateParameters() noexcept;

    // The framework reverb is no dsp-module processor: it takes the rate alone.
    static bool acceptsRate (double rate) noexcept { return rate >= lowestRate; }
    static void prepareProcessor (juce::Reverb& reverb, double rate);

private:
    bool follow (const ReverbParams& p, double sampleRate) noexcept;
};

// The Chorus and the Phaser take the same parameters; only the meaning of the centre differs.
struct ModulationParams
{
    bool sync = false;
    int division = 2;
    float rateHz = 0.5f; // free rate
    float depth = 0.8f;
    float centre = 700.0f; // Chorus: 200..2000, mapped to a centre delay of 4..28 ms; Phaser: Hz
    float feedback = 0.3f;
    float mix = 0.5f;
};

using ChorusParams = ModulationParams;
using PhaserParams = ModulationParams;

// The Chorus and the Phaser push the same five settings to their framework processors, each when
// it moved; Derived::setCentre() says what the centre sets.
template <typename Derived, typename Processor>
struct ModulationPair : moduleSupport::FrameworkPair<Derived, Processor>
{
    float lastRate = moduleSupport::unsetParameter;
    float lastDepth = moduleSupport::unsetParameter;
    float lastCentre = moduleSupport::unsetParameter;
    float lastFeedback = moduleSupport::unsetParameter;
    float lastMix = moduleSupport::unsetParameter;

    void invalidateParameters() noexcept
    {
        lastRate = lastDepth = lastCentre = lastFeedback = lastMix = moduleSupport::unsetParameter;
    }

protected:
    // centre: the value for Derived::setCentre(), already mapped and clamped. False while
    // the state is not prepared for the rate (audio passes unchanged then).
    bool follow (const ModulationParams& p, float centre, double sampleRate, float bpm) noexcept;
    float processModulated (int channel, float x, const ModulationParams& p, float centre, double sampleRate,
                            float bpm) noexcept;
    void processModulatedBlock (float* left, float* right, int count, const ModulationParams& p, float centre,
                                double sampleRate, float bpm) noexcept;
};

struct ChorusState : ModulationPair<ChorusState, juce::dsp::Chorus<float>>
{
    float process (int channel, float x, const ChorusParams& p, double sampleRate, float bpm) noexcept;
    void processBlock (float* left, float* right, int count, const ChorusParams& p, double sampleRate, float bpm) noexcept;

    static float centreDelayMs (float centre) noexcept;
    static void setCentre (juce::dsp::Chorus<float>& chorus, float delayMs) { chorus.setCentreDelay (delayMs); }
};

struct PhaserState : ModulationPair<PhaserState, juce::dsp::Phaser<float>>
{
    float process (int channel, float x, const PhaserParams& p, double sampleRate, float bpm) noexcept;
    void processBlock (float* left, float* right, int count, const PhaserParams& p, double sampleRate, float bpm) noexcept;

    static float centreHz (float centre) noexcept { return std::clamp (centre, 200.0f, 2000.0f); }
    static void setCentre (juce::dsp::Phaser<float>& phaser, float hz) { phaser.setCentreFrequency (hz); }
};
