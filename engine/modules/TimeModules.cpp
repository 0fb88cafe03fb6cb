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
    return tempoDivisions[(size_t) std::clamp (index, 0, (int) tempoDivisions.size() - 1)];
}

float effectiveDelayTimeMs (bool sync, int division, float freeTimeMs, double bpm) noexcept
{
    float t = freeTimeMs;

    if (sync)
        t = (float) (60000.0 / std::max (bpm, (double) lowestTempoBpm) * syncedBeats (division));

    return std::clamp (t, 20.0f, 2000.0f);
}

float effectiveModulationRateHz (bool sync, int division, float freeRateHz, double bpm) noexcept
{
    float rate = freeRateHz;

    if (sync)
    {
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

    const int n = std::max (1, (int) std::ceil (2.0 * rate));

    if (buffer.getNumChannels() == 2 && buffer.getNumSamples() == n)
        return;

    buffer.setSize (2, n, false, false, true);
    buffer.clear();
    length = n;
    preparedRate = rate;
    writePosition = 0;
}

void DelayState::release()
{
    buffer = juce::AudioBuffer<float>();
    length = 1;
    preparedRate = 0.0;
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
    const double d = std::round ((double) timeMs * sampleRate * 0.001);
    const int longest = std::max (length - 1, 1);

    // Compared in double so that absurd times cannot overflow the conversion.
    if (d >= 1.0)
        return d < (double) longest ? (int) d : longest;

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
    const float delayed = data[(writePosition + L - D) % L];
    data[writePosition] = p.feedback * delayed + x;

    if (c == 1)
        writePosition = (writePosition + 1) % L;

    return (1.0f - p.mix) * x + p.mix * delayed;
}

void DelayState::processBlock (float* left, float* right, int count, const DelayParams& p, double sampleRate, float bpm) noexcept
{
    if (buffer.getNumSamples() == 0 || buffer.getNumChannels() < 2)
        return;

    const int L = length;
    const int D = delayInSamples (effectiveDelayTimeMs (p.sync, p.division, p.timeMs, bpm), sampleRate);

    // Each channel has its own line; both start at the shared write position.
    for (int c = 0; c < 2; ++c)
    {
        auto* samples = c == 0 ? left : right;
        auto* data = buffer.getWritePointer (c); // also marks the buffer as not clear
        int write = writePosition;
        int read = (writePosition + L - D) % L;
        for (int i = 0; i < count; ++i)
        {
            const float x = samples[i];
            const float delayed = data[read];
            data[write] = p.feedback * delayed + x;
            samples[i] = (1.0f - p.mix) * x + p.mix * delayed;
            if (++write == L)
                write = 0;
            if (++read == L)
                read = 0;
        }
    }

    writePosition = (int) (((int64_t) writePosition + count) % L);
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
    lastSize = lastDamping = unsetParameter;
}

bool ReverbState::follow (const ReverbParams& p, double sampleRate) noexcept
{
    if (! isPreparedFor (sampleRate))
        return false;

    if (moved (p.size, lastSize, 0.001f) || moved (p.damping, lastDamping, 0.001f))
    {
        const auto params = wetOnly (p.size, p.damping);

        for (auto& reverb : *processors)
            reverb.setParameters (params);

        lastSize = p.size;
        lastDamping = p.damping;
    }
    return true;
}

float ReverbState::process (int channel, float x, const ReverbParams& p, double sampleRate) noexcept
{
    if (! follow (p, sampleRate))
        return x;

    // Each channel runs its own reverb in mono; the mix is ours, not the framework's.
    float wet = x;
    forChannel (channel).processMono (&wet, 1);
    return (1.0f - p.mix) * x + p.mix * wet;
}

void ReverbState::processBlock (float* left, float* right, int count, const ReverbParams& p, double sampleRate) noexcept
{
    if (! follow (p, sampleRate))
        return;

    for (int c = 0; c < 2; ++c)
    {
        auto* samples = c == 0 ? left : right;
        float wet[moduleSupport::maxBlockFrames];
        std::copy_n (samples, count, wet);
        (*processors)[(size_t) c].processMono (wet, count);
        for (int i = 0; i < count; ++i)
            samples[i] = (1.0f - p.mix) * samples[i] + p.mix * wet[i];
    }
}

//==============================================================================
template <typename Derived, typename Processor>
bool ModulationPair<Derived, Processor>::follow (const ModulationParams& p, float centre, double sampleRate, float bpm) noexcept
{
    if (! this->isPreparedFor (sampleRate))
        return false;

    const float rate = effectiveModulationRateHz (p.sync, p.division, p.rateHz, bpm);
    const float depth = std::clamp (p.depth, 0.0f, 1.0f);
    const float feedback = std::clamp (p.feedback, 0.0f, 0.95f);
    const float mix = std::clamp (p.mix, 0.0f, 1.0f);

    if (moved (rate, lastRate) || moved (depth, lastDepth) || moved (centre, lastCentre, 0.01f)
        || moved (feedback, lastFeedback) || moved (mix, lastMix))
    {
        for (auto& processor : *this->processors)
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
    return true;
}

template <typename Derived, typename Processor>
float ModulationPair<Derived, Processor>::processModulated (int channel, float x, const ModulationParams& p,
                                                             float centre, double sampleRate, float bpm) noexcept
{
    if (! follow (p, centre, sampleRate, bpm))
        return x;

    return moduleSupport::processOneSample (this->forChannel (channel), x);
}

template <typename Derived, typename Processor>
void ModulationPair<Derived, Processor>::processModulatedBlock (float* left, float* right, int count, const ModulationParams& p,
                                                                 float centre, double sampleRate, float bpm) noexcept
{
    if (! follow (p, centre, sampleRate, bpm))
        return;

    moduleSupport::processInPlace ((*this->processors)[0], left, count);
    moduleSupport::processInPlace ((*this->processors)[1], right, count);
}

float ChorusState::centreDelayMs (float centre) noexcept
{
    return (std::clamp (centre, 200.0f, 2000.0f) - 200.0f) * 24.0f / 1800.0f + 4.0f;
}

float ChorusState::process (int channel, float x, const ChorusParams& p, double sampleRate, float bpm) noexcept
{
    return processModulated (channel, x, p, centreDelayMs (p.centre), sampleRate, bpm);
}

void ChorusState::processBlock (float* left, float* right, int count, const ChorusParams& p, double sampleRate, float bpm) noexcept
{
    processModulatedBlock (left, right, count, p, centreDelayMs (p.centre), sampleRate, bpm);
}

float PhaserState::process (int channel, float x, const PhaserParams& p, double sampleRate, float bpm) noexcept
{
    return processModulated (channel, x, p, centreHz (p.centre), sampleRate, bpm);
}

void PhaserState::processBlock (float* left, float* right, int count, const PhaserParams& p, double sampleRate, float bpm) noexcept
{
    processModulatedBlock (left, right, count, p, centreHz (p.centre), sampleRate, bpm);
}
