#include "engine/modules/TimeModules.h"

#include <algorithm>
#include <cmath>

namespace
{
int clampChannel (int channel) noexcept { return channel < 0 ? 0 : (channel > 1 ? 1 : channel); }

bool rateMatches (double prepared, double rate) noexcept
{
    return prepared > 0.0 && std::abs (prepared - rate) < 0.01;
}

bool moved (float value, float remembered, float tolerance) noexcept
{
    return std::abs (value - remembered) >= tolerance;
}

// The framework block processors run here on a block of one sample, so their smoothing and
// modulation advance by one sample per call.
template <typename Processor>
float processOneSample (Processor& processor, float x) noexcept
{
    float* channels[] = { &x };
    juce::dsp::AudioBlock<float> block (channels, 1, 1);
    processor.process (juce::dsp::ProcessContextReplacing<float> (block));
    return x;
}

juce::dsp::ProcessSpec oneSampleSpec (double rate) noexcept
{
    return { rate, 1, 1 };
}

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
        t = (float) (60000.0 / std::max (bpm, 30.0) * syncedBeats (division));

    return std::clamp (t, 20.0f, 2000.0f);
}

float effectiveModulationRateHz (bool sync, int division, float freeRateHz, double bpm) noexcept
{
    float rate = freeRateHz;

    if (sync)
    {
        const double period = 60.0 / std::max (bpm, 30.0) * syncedBeats (division);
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

    const int c = clampChannel (channel);
    const int L = length;
    const int D = delayInSamples (effectiveDelayTimeMs (p.sync, p.division, p.timeMs, bpm), sampleRate);

    auto* data = buffer.getWritePointer (c); // also marks the buffer as not clear
    const float delayed = data[(writePosition + L - D) % L];
    data[writePosition] = p.feedback * delayed + x;

    if (c == 1)
        writePosition = (writePosition + 1) % L;

    return (1.0f - p.mix) * x + p.mix * delayed;
}

//==============================================================================
bool ReverbState::isPreparedFor (double rate) const noexcept
{
    return rateMatches (preparedRate, rate);
}

void ReverbState::prepare (double rate)
{
    if (! (rate >= lowestRate) || isPreparedFor (rate))
        return;

    for (auto& reverb : reverbs)
    {
        reverb.reset();
        reverb.setSampleRate (rate);
    }

    preparedRate = rate;
    lastSize = -1.0f;
    lastDamping = -1.0f;
}

void ReverbState::reset() noexcept
{
    for (auto& reverb : reverbs)
        reverb.reset();

    lastSize = -1.0f;
    lastDamping = -1.0f;
}

float ReverbState::process (int channel, float x, const ReverbParams& p, double sampleRate) noexcept
{
    if (! isPreparedFor (sampleRate))
        return x;

    if (moved (p.size, lastSize, 0.001f) || moved (p.damping, lastDamping, 0.001f))
    {
        juce::Reverb::Parameters params;
        params.roomSize = p.size;
        params.damping = p.damping;
        params.wetLevel = 1.0f;
        params.dryLevel = 0.0f;
        params.width = 1.0f;
        params.freezeMode = 0.0f;

        for (auto& reverb : reverbs)
            reverb.setParameters (params);

        lastSize = p.size;
        lastDamping = p.damping;
    }

    // Each channel runs its own reverb in mono; the mix is ours, not the framework's.
    float wet = x;
    reverbs[(size_t) clampChannel (channel)].processMono (&wet, 1);
    return (1.0f - p.mix) * x + p.mix * wet;
}

//==============================================================================
bool ChorusState::isPreparedFor (double rate) const noexcept
{
    return rateMatches (preparedRate, rate);
}

void ChorusState::prepare (double rate)
{
    if (! (rate > 0.0) || isPreparedFor (rate))
        return;

    for (auto& chorus : choruses)
    {
        chorus.reset();
        chorus.prepare (oneSampleSpec (rate));
    }

    preparedRate = rate;
    lastRate = lastDepth = lastCentreDelay = lastFeedback = lastMix = -1.0f;
}

void ChorusState::reset() noexcept
{
    for (auto& chorus : choruses)
        chorus.reset();

    lastRate = lastDepth = lastCentreDelay = lastFeedback = lastMix = -1.0f;
}

float ChorusState::centreDelayMs (float centre) noexcept
{
    return (std::clamp (centre, 200.0f, 2000.0f) - 200.0f) * 24.0f / 1800.0f + 4.0f;
}

float ChorusState::process (int channel, float x, const ChorusParams& p, double sampleRate, float bpm) noexcept
{
    if (! isPreparedFor (sampleRate))
        return x;

    const float rate = effectiveModulationRateHz (p.sync, p.division, p.rateHz, bpm);
    const float depth = std::clamp (p.depth, 0.0f, 1.0f);
    const float centreDelay = centreDelayMs (p.centre);
    const float feedback = std::clamp (p.feedback, 0.0f, 0.95f);
    const float mix = std::clamp (p.mix, 0.0f, 1.0f);

    if (moved (rate, lastRate, 0.0001f) || moved (depth, lastDepth, 0.0001f)
        || moved (centreDelay, lastCentreDelay, 0.01f) || moved (feedback, lastFeedback, 0.0001f)
        || moved (mix, lastMix, 0.0001f))
    {
        for (auto& chorus : choruses)
        {
            chorus.setRate (rate);
            chorus.setDepth (depth);
            chorus.setCentreDelay (centreDelay);
            chorus.setFeedback (feedback);
            chorus.setMix (mix);
        }

        lastRate = rate;
        lastDepth = depth;
        lastCentreDelay = centreDelay;
        lastFeedback = feedback;
        lastMix = mix;
    }

    return processOneSample (choruses[(size_t) clampChannel (channel)], x);
}

//==============================================================================
bool PhaserState::isPreparedFor (double rate) const noexcept
{
    return rateMatches (preparedRate, rate);
}

void PhaserState::prepare (double rate)
{
    if (! (rate > 0.0) || isPreparedFor (rate))
        return;

    for (auto& phaser : phasers)
    {
        phaser.reset();
        phaser.prepare (oneSampleSpec (rate));
    }

    preparedRate = rate;
    lastRate = lastDepth = lastCentre = lastFeedback = lastMix = -1.0f;
}

void PhaserState::reset() noexcept
{
    for (auto& phaser : phasers)
        phaser.reset();

    lastRate = lastDepth = lastCentre = lastFeedback = lastMix = -1.0f;
}

float PhaserState::process (int channel, float x, const PhaserParams& p, double sampleRate, float bpm) noexcept
{
    if (! isPreparedFor (sampleRate))
        return x;

    const float rate = effectiveModulationRateHz (p.sync, p.division, p.rateHz, bpm);
    const float depth = std::clamp (p.depth, 0.0f, 1.0f);
    const float centre = std::clamp (p.centre, 200.0f, 2000.0f);
    const float feedback = std::clamp (p.feedback, 0.0f, 0.95f);
    const float mix = std::clamp (p.mix, 0.0f, 1.0f);

    if (moved (rate, lastRate, 0.0001f) || moved (depth, lastDepth, 0.0001f)
        || moved (centre, lastCentre, 0.01f) || moved (feedback, lastFeedback, 0.0001f)
        || moved (mix, lastMix, 0.0001f))
    {
        for (auto& phaser : phasers)
        {
            phaser.setRate (rate);
            phaser.setDepth (depth);
            phaser.setCentreFrequency (centre);
            phaser.setFeedback (feedback);
            phaser.setMix (mix);
        }

        lastRate = rate;
        lastDepth = depth;
        lastCentre = centre;
        lastFeedback = feedback;
        lastMix = mix;
    }

    return processOneSample (phasers[(size_t) clampChannel (channel)], x);
}
