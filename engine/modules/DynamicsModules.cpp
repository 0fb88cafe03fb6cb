#include "engine/modules/DynamicsModules.h"

#include <algorithm>
#include <cmath>

using moduleSupport::channelIndex;
using moduleSupport::decibelsToGain;
using moduleSupport::moved;

//==============================================================================
void CompressorState::reset() noexcept
{
    smoothedGain = {};
}

float CompressorState::process (int channel, float x, const CompressorParams& p, double sampleRate) noexcept
{
    const auto c = channelIndex (channel);
    const float threshold = p.thresholdDb;

    const float level = std::max (20.0f * std::log10 (std::abs (x) + 0.000001f), -120.0f);

    float target = 1.0f;
    if (level > threshold)
    {
        const float reduction = (level - threshold) / std::max (p.ratio, 1.0f) + threshold - level;
        target = decibelsToGain (reduction);
    }

    float g = smoothedGain[c];
    const float timeMs = g > target ? p.attackMs : p.releaseMs;
    const float tau = timeMs * 0.001f * (float) sampleRate;
    const float k = std::exp (-1.0f / std::max (tau, 1.0f));
    g = target + k * (g - target);
    smoothedGain[c] = g;

    return g * x * decibelsToGain (p.makeupDb);
}

//==============================================================================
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
        for (auto& gate : processors)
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

    return forChannel (channel).processSample (0, x);
}

//==============================================================================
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
        for (auto& limiter : processors)
        {
            limiter.setThreshold (p.thresholdDb);
            limiter.setRelease (p.releaseMs);
        }

        rememberedThreshold = p.thresholdDb;
        rememberedRelease = p.releaseMs;
    }

    return moduleSupport::processOneSample (forChannel (channel), x);
}
