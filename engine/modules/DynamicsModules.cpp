#include "engine/modules/DynamicsModules.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float pushTolerance = 0.0001f;

int channelIndex (int channel) noexcept { return channel <= 0 ? 0 : 1; }

bool moved (float value, float remembered) noexcept
{
    return std::abs (value - remembered) >= pushTolerance;
}

bool sameRate (double prepared, double rate) noexcept
{
    return prepared > 0.0 && std::abs (prepared - rate) < 0.01;
}

float decibelsToFactor (float dB) noexcept
{
    return dB <= -100.0f ? 0.0f : std::pow (10.0f, dB * 0.05f);
}

// Each framework processor serves one channel and is fed one sample per call.
juce::dsp::ProcessSpec oneSampleSpec (double rate) noexcept
{
    return { rate, 1, 1 };
}
} // namespace

//==============================================================================
void CompressorState::reset() noexcept
{
    smoothedGain = {};
}

float CompressorState::process (int channel, float x, const CompressorParams& p, double sampleRate) noexcept
{
    const auto c = (size_t) channelIndex (channel);
    const float threshold = p.thresholdDb;

    const float level = std::max (20.0f * std::log10 (std::abs (x) + 0.000001f), -120.0f);

    float target = 1.0f;
    if (level > threshold)
    {
        const float reduction = (level - threshold) / std::max (p.ratio, 1.0f) + threshold - level;
        target = decibelsToFactor (reduction);
    }

    float g = smoothedGain[c];
    const float timeMs = g > target ? p.attackMs : p.releaseMs;
    const float tau = timeMs * 0.001f * (float) sampleRate;
    const float k = std::exp (-1.0f / std::max (tau, 1.0f));
    g = target + k * (g - target);
    smoothedGain[c] = g;

    return g * x * decibelsToFactor (p.makeupDb);
}

//==============================================================================
bool NoiseGateState::isPreparedFor (double rate) const noexcept
{
    return sameRate (preparedRate, rate);
}

void NoiseGateState::prepare (double rate)
{
    if (rate <= 0.0 || isPreparedFor (rate))
        return;

    for (auto& gate : gates)
    {
        gate.reset();
        gate.prepare (oneSampleSpec (rate));
    }

    preparedRate = rate;
    invalidateParameters();
}

void NoiseGateState::reset() noexcept
{
    for (auto& gate : gates)
        gate.reset();

    invalidateParameters();
}

void NoiseGateState::invalidateParameters() noexcept
{
    rememberedThreshold = rememberedRatio = rememberedAttack = rememberedRelease = unsetParameter;
}

float NoiseGateState::process (int channel, float x, const NoiseGateParams& p, double sampleRate) noexcept
{
    // Unprepared gates have no per-channel memory yet; preparing allocates, so wait for the message thread.
    if (! isPreparedFor (sampleRate))
        return x;

    if (moved (p.thresholdDb, rememberedThreshold) || moved (p.ratio, rememberedRatio)
        || moved (p.attackMs, rememberedAttack) || moved (p.releaseMs, rememberedRelease))
    {
        for (auto& gate : gates)
        {
            gate.setThreshold (p.thresholdDb);
            gate.setRatio (p.ratio);
            gate.setAttack (p.attackMs);
            gate.setRelease (p.releaseMs);
        }

        rememberedThreshold = p.thresholdDb;
        rememberedRatio = p.ratio;
        rememberedAttack = p.attackMs;
        rememberedRelease = p.releaseMs;
    }

    return gates[(size_t) channelIndex (channel)].processSample (0, x);
}

//==============================================================================
bool LimiterState::isPreparedFor (double rate) const noexcept
{
    return sameRate (preparedRate, rate);
}

void LimiterState::prepare (double rate)
{
    if (rate <= 0.0 || isPreparedFor (rate))
        return;

    for (auto& limiter : limiters)
    {
        limiter.reset();
        limiter.prepare (oneSampleSpec (rate));
    }

    preparedRate = rate;
    invalidateParameters();
}

void LimiterState::reset() noexcept
{
    for (auto& limiter : limiters)
        limiter.reset();

    invalidateParameters();
}

void LimiterState::invalidateParameters() noexcept
{
    rememberedThreshold = rememberedRelease = unsetParameter;
}

float LimiterState::process (int channel, float x, const LimiterParams& p, double sampleRate) noexcept
{
    if (! isPreparedFor (sampleRate))
        return x;

    if (moved (p.thresholdDb, rememberedThreshold) || moved (p.releaseMs, rememberedRelease))
    {
        for (auto& limiter : limiters)
        {
            limiter.setThreshold (p.thresholdDb);
            limiter.setRelease (p.releaseMs);
        }

        rememberedThreshold = p.thresholdDb;
        rememberedRelease = p.releaseMs;
    }

    float sample = x;
    float* channels[] = { &sample };
    juce::dsp::AudioBlock<float> block (channels, 1, 1);
    limiters[(size_t) channelIndex (channel)].process (juce::dsp::ProcessContextReplacing<float> (block));
    return sample;
}
