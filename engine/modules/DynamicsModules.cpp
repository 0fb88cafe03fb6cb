/*
 * Holds per-module state for a compressor, a noise gate and a limiter, each usable one sample at a
 * time or on a stereo block. The compressor computes its gain inline, using coefficients cached
 * until attack, release, makeup or rate change. The gate and the limiter drive per-channel
 * processors, push parameters to them only when a value has moved, and pass audio through
 * unchanged until they are prepared for the current rate.
 */
#include "engine/modules/DynamicsModules.h"

#include <algorithm>
#include <cmath>

using moduleSupport::channelIndex;
using moduleSupport::decibelsToGain;
using moduleSupport::moved;

//==============================================================================
void CompressorState::reset() noexcept
{
    // Value-initialises both channels' smoothed gain to zero, so after a reset the gain climbs
    // toward its target at the release rate.
    smoothedGain = {};
}

const CompressorState::Ballistics& CompressorState::ballisticsFor (const CompressorParams& p, double sampleRate) noexcept
{
    // Threshold and ratio are left out because processRun uses them directly. The exponential
    // coefficients are rebuilt only when one of these values changes.
    if (p.attackMs != made.attackMs || p.releaseMs != made.releaseMs || p.makeupDb != made.makeupDb || sampleRate != made.rate)
    {
        const auto coefficient = [sampleRate] (float timeMs) {
            const float tau = timeMs * 0.001f * (float) sampleRate;
            // tau is the time in samples, floored at 1: 10 ms at 48000 Hz gives tau 480 and a
            // coefficient of exp(-1/480), about 0.998.
            return std::exp (-1.0f / std::max (tau, 1.0f));
        };
        made = { p.attackMs, p.releaseMs, p.makeupDb, sampleRate, coefficient (p.attackMs), coefficient (p.releaseMs),
                 decibelsToGain (p.makeupDb) };
    }
    return made;
}

void CompressorState::processRun (size_t c, float* samples, int count, float threshold, float ratio, const Ballistics& b) noexcept
{
    float g = smoothedGain[c];
    for (int i = 0; i < count; ++i)
    {
        const float x = samples[i];
        // The tiny offset and the -120 dB floor keep silence from yielding minus infinity.
        const float level = std::max (20.0f * std::log10 (std::abs (x) + 0.000001f), -120.0f);

        float target = 1.0f;
        if (level > threshold)
        {
            // With threshold -20, ratio 4 and level -8, the result is 12 / 4 - 20 + 8 = -9 dB,
            // putting the output at -17 dB. Ratios below 1 act as 1, meaning no reduction.
            const float reduction = (level - threshold) / std::max (ratio, 1.0f) + threshold - level;
            target = decibelsToGain (reduction);
        }

        // Attack applies while the gain must fall and release while it rises, through one-pole
        // smoothing toward target.
        const float k = g > target ? b.attack : b.release;
        g = target + k * (g - target);
        samples[i] = g * x * b.makeup;
    }
    smoothedGain[c] = g;
}

float CompressorState::process (int channel, float x, const CompressorParams& p, double sampleRate) noexcept
{
    processRun (channelIndex (channel), &x, 1, p.thresholdDb, p.ratio, ballisticsFor (p, sampleRate));
    return x;
}

void CompressorState::processBlock (float* left, float* right, int count, const CompressorParams& p, double sampleRate) noexcept
{
    // Ballistics are fetched once per block. Each channel keeps its own smoothed gain, so the two
    // sides are compressed independently.
    const auto b = ballisticsFor (p, sampleRate);
    processRun (0, left, count, p.thresholdDb, p.ratio, b);
    processRun (1, right, count, p.thresholdDb, p.ratio, b);
}

//==============================================================================
void NoiseGateState::invalidateParameters() noexcept
{
    // The sentinel makes the next follow push all four values to every processor.
    rememberedThreshold = rememberedRatio = rememberedAttack = rememberedRelease = unsetParameter;
}

bool NoiseGateState::follow (const NoiseGateParams& p, double sampleRate) noexcept
{
    // Unprepared gates have no per-channel memory yet; preparing allocates, so wait for the message thread.
    if (! isPreparedFor (sampleRate))
        return false;

    if (moved (p.thresholdDb, rememberedThreshold) || moved (p.ratio, rememberedRatio)
        || moved (p.attackMs, rememberedAttack) || moved (p.releaseMs, rememberedRelease))
    {
        for (auto& gate : *processors)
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
    return true;
}

float NoiseGateState::process (int channel, float x, const NoiseGateParams& p, double sampleRate) noexcept
{
    return follow (p, sampleRate) ? forChannel (channel).processSample (0, x) : x;
}

void NoiseGateState::processBlock (float* left, float* right, int count, const NoiseGateParams& p, double sampleRate) noexcept
{
    if (! follow (p, sampleRate))
        return;

    for (int c = 0; c < 2; ++c)
    {
        // Processor 0 serves the left channel and processor 1 the right.
        auto& gate = (*processors)[(size_t) c];
        auto* samples = c == 0 ? left : right;
        for (int i = 0; i < count; ++i)
            samples[i] = gate.processSample (0, samples[i]);
    }
}

//==============================================================================
void LimiterState::invalidateParameters() noexcept
{
    // Forces the next follow to set threshold and release on both limiters again.
    rememberedThreshold = rememberedRelease = unsetParameter;
}

bool LimiterState::follow (const LimiterParams& p, double sampleRate) noexcept
{
    if (! isPreparedFor (sampleRate))
        return false;

    if (moved (p.thresholdDb, rememberedThreshold) || moved (p.releaseMs, rememberedRelease))
    {
        for (auto& limiter : *processors)
        {
            limiter.setThreshold (p.thresholdDb);
            limiter.setRelease (p.releaseMs);
        }

        rememberedThreshold = p.thresholdDb;
        rememberedRelease = p.releaseMs;
    }
    return true;
}

float LimiterState::process (int channel, float x, const LimiterParams& p, double sampleRate) noexcept
{
    return follow (p, sampleRate) ? moduleSupport::processOneSample (forChannel (channel), x) : x;
}

void LimiterState::processBlock (float* left, float* right, int count, const LimiterParams& p, double sampleRate) noexcept
{
    // Until it is prepared for this rate, the block is left exactly as it came in.
    if (! follow (p, sampleRate))
        return;

    moduleSupport::processInPlace ((*processors)[0], left, count);
    moduleSupport::processInPlace ((*processors)[1], right, count);
}
