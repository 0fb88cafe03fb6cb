/*
 * Works out tempo-synced times and rates and runs the time-based effects: a circular-buffer delay,
 * a fully wet framework reverb mixed here, and a chorus and phaser driven through framework
 * processors. Each state passes audio unchanged until its buffer or processors are ready for the
 * run's rate. The framework-backed states compare their settings with remembered values and push
 * them only when they moved; prepare, release and reset set those values back to unsetParameter so
 * the next sample pushes again.
 */
#include "engine/modules/TimeModules.h"

#include <algorithm>
#include <cmath>

using moduleSupport::channelIndex;
using moduleSupport::moved;

namespace
{
double syncedBeats (int division) noexcept { return tempoDivisionAt (division).beats; }
} // namespace

const TempoDivision& tempoDivisionAt (int index) noexcept
{
    // Index -3 reads row 0 (1/1) and 12 reads row 7 (1/16T).
    return tempoDivisions[(size_t) std::clamp (index, 0, (int) tempoDivisions.size() - 1)];
}

float effectiveDelayTimeMs (bool sync, int division, float freeTimeMs, double bpm) noexcept
{
    float t = freeTimeMs;

    // 120 bpm and division 2 (one beat) give 60000 / 120 × 1 = 500 ms; 1/1 at 60 bpm gives 4000 ms
    // and is clamped to 2000.
    if (sync)
        t = (float) (60000.0 / std::max (bpm, (double) lowestTempoBpm) * syncedBeats (division));

    return std::clamp (t, 20.0f, 2000.0f);
}

float effectiveModulationRateHz (bool sync, int division, float freeRateHz, double bpm) noexcept
{
    float rate = freeRateHz;

    if (sync)
    {
        // Period in seconds of one note value: 120 bpm and 1/8 give 0.25 s, so 4 Hz; 1/16T at 120
        // bpm gives 12 Hz and is clamped to 10.
        const double period = 60.0 / std::max (bpm, (double) lowestTempoBpm) * syncedBeats (division);
        rate = (float) (1.0 / std::max (period, 0.001));
    }

    return std::clamp (rate, 0.05f, 10.0f);
}

//==============================================================================
void DelayState::prepare (double rate)
{
    if (! (rate > 0.0))
        return;

    // Two seconds rounded up: 44100 Hz gives 88200 samples.
    const int n = std::max (1, (int) std::ceil (2.0 * rate));

    // An unchanged size returns before anything is touched, so a running audio thread keeps its
    // contents and write position; preparedRate stays as it was too.
    if (buffer.getNumChannels() == 2 && buffer.getNumSamples() == n)
        return;

    buffer.setSize (2, n, false, false, true);
    buffer.clear();
    length = n;
    preparedRate = rate;
    writePosition = 0;
}

void DelayState::reset() noexcept
{
    writePosition = 0;

    if (buffer.getNumSamples() > 0)
        buffer.clear();
}

int DelayState::delayInSamples (float timeMs, double sampleRate) const noexcept
{
    // Rounded to the nearest sample: 380 ms at 48 kHz gives 18240.
    const double d = std::round ((double) timeMs * sampleRate * 0.001);
    const int longest = std::max (length - 1, 1);

    // Compared in double so that absurd times cannot overflow the conversion.
    if (d >= 1.0)
        return d < (double) longest ? (int) d : longest;

    // Times under about half a sample, and NaN, read one sample back.
    return 1;
}

float DelayState::process (int channel, float x, const DelayParams& p, double sampleRate, float bpm) noexcept
{
    if (buffer.getNumSamples() == 0 || buffer.getNumChannels() < 2)
        return x;

    const int c = (int) channelIndex (channel);
    const int L = length;
    const int D = delayInSamples (effectiveDelayTimeMs (p.sync, p.division, p.timeMs, bpm), sampleRate);

    auto* data = buffer.getWritePointer (c); // also marks the buffer as not clear
    // The slot D samples back is read before the current slot is written with input plus feedback
    // times that read, so echoes repeat every D samples, each scaled again by feedback.
    const float delayed = data[(writePosition + L - D) % L];
    data[writePosition] = p.feedback * delayed + x;

    // Only channel 1 advances the shared position, so both samples of a frame use the same slot.
    if (c == 1)
        writePosition = (writePosition + 1) % L;

    // Mix 0.25 keeps 75% of the dry sample and adds 25% of the delayed one.
    return (1.0f - p.mix) * x + p.mix * delayed;
}

//==============================================================================
namespace
{
// Our own mix does the dry/wet blend: the framework reverb runs fully wet.
juce::Reverb::Parameters wetOnly (float size, float damping) noexcept
{
    juce::Reverb::Parameters params;
    params.roomSize = size;
    params.damping = damping;
    params.wetLevel = 1.0f;
    params.dryLevel = 0.0f;
    params.width = 1.0f;
    params.freezeMode = 0.0f;
    return params;
}
} // namespace

void ReverbState::prepareProcessor (juce::Reverb& reverb, double rate)
{
    reverb.reset();
    // Set the levels before the rate: setting the rate makes the framework's smoothed
    // levels start at their targets, so a new reverb does not ramp in from the
    // framework's own dry level and leak dry signal for its first milliseconds.
    reverb.setParameters (wetOnly (ReverbParams {}.size, ReverbParams {}.damping));
    reverb.setSampleRate (rate);
}

void ReverbState::invalidateParameters() noexcept
{
    // Makes the next process() push size and damping to both reverbs.
    lastSize = lastDamping = unsetParameter;
}

float ReverbState::process (int channel, float x, const ReverbParams& p, double sampleRate) noexcept
{
    if (! isPreparedFor (sampleRate))
        return x;

    // A coarser 0.001 tolerance than the default; a move pushes the same settings to both
    // channels' reverbs.
    if (moved (p.size, lastSize, 0.001f) || moved (p.damping, lastDamping, 0.001f))
    {
        const auto params = wetOnly (p.size, p.damping);

        for (auto& reverb : processors)
            reverb.setParameters (params);

        lastSize = p.size;
        lastDamping = p.damping;
    }

    // Each channel runs its own reverb in mono; the mix is ours, not the framework's.
    float wet = x;
    // wet starts as x and comes back fully wet from this channel's own reverb, one sample per
    // call.
    forChannel (channel).processMono (&wet, 1);
    return (1.0f - p.mix) * x + p.mix * wet;
}

//==============================================================================
template <typename Derived, typename Processor>
float ModulationPair<Derived, Processor>::processModulated (int channel, float x, const ModulationParams& p,
                                                             float centre, double sampleRate, float bpm) noexcept
{
    if (! this->isPreparedFor (sampleRate))
        return x;

    const float rate = effectiveModulationRateHz (p.sync, p.division, p.rateHz, bpm);
    // Clamped again here: depth and mix to 0..1, feedback to at most 0.95.
    const float depth = std::clamp (p.depth, 0.0f, 1.0f);
    const float feedback = std::clamp (p.feedback, 0.0f, 0.95f);
    const float mix = std::clamp (p.mix, 0.0f, 1.0f);

    // centre, in ms or Hz, gets a coarser 0.01 tolerance; any moved setting pushes all five to
    // both processors.
    if (moved (rate, lastRate) || moved (depth, lastDepth) || moved (centre, lastCentre, 0.01f)
        || moved (feedback, lastFeedback) || moved (mix, lastMix))
    {
        for (auto& processor : this->processors)
        {
            processor.setRate (rate);
            processor.setDepth (depth);
            Derived::setCentre (processor, centre);
            processor.setFeedback (feedback);
            processor.setMix (mix);
        }

        lastRate = rate;
        lastDepth = depth;
        lastCentre = centre;
        lastFeedback = feedback;
        lastMix = mix;
    }

    // A one-sample block advances the processor's smoothing and modulation by one sample.
    return moduleSupport::processOneSample (this->forChannel (channel), x);
}

float ChorusState::centreDelayMs (float centre) noexcept
{
    // Maps 200..2000 linearly onto 4..28 ms: the default 700 gives 500 × 24 / 1800 + 4 ≈ 10.67 ms.
    return (std::clamp (centre, 200.0f, 2000.0f) - 200.0f) * 24.0f / 1800.0f + 4.0f;
}

float ChorusState::process (int channel, float x, const ChorusParams& p, double sampleRate, float bpm) noexcept
{
    return processModulated (channel, x, p, centreDelayMs (p.centre), sampleRate, bpm);
}

float PhaserState::process (int channel, float x, const PhaserParams& p, double sampleRate, float bpm) noexcept
{
    // The phaser's centre is a frequency, only clamped to 200..2000 Hz.
    return processModulated (channel, x, p, std::clamp (p.centre, 200.0f, 2000.0f), sampleRate, bpm);
}
