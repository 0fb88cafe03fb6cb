#include "engine/modules/ToneModules.h"

#include "engine/modules/ModuleSupport.h"

#include <algorithm>
#include <cmath>

using moduleSupport::channelIndex;
using moduleSupport::moved;

namespace
{
constexpr float twoPi = 6.2831855f;

float onePoleCoefficient (float cutoffHz, float sampleRate) noexcept
{
    return std::exp (-twoPi * cutoffHz / sampleRate);
}
} // namespace

//==============================================================================
void FilterState::reset() noexcept
{
    lowPass = {};
    highPassOut = {};
    highPassIn = {};
    bandLowPass = {};
    bandHighPassOut = {};
    bandHighPassIn = {};
}

float FilterState::process (int channel, float x, const FilterParams& p, double sampleRate) noexcept
{
    const auto c = channelIndex (channel);
    const float a = std::clamp (p.amount, -1.0f, 1.0f);
    const float fs = (float) sampleRate;

    // All three paths run whatever the amount, so their memories stay warm while the knob moves.
    float k = onePoleCoefficient (16000.0f + 15740.0f * std::min (a, 0.0f), fs);
    lowPass[c] = (1.0f - k) * x + k * lowPass[c];
    const float low = lowPass[c];

    k = onePoleCoefficient (40.0f + 5160.0f * std::max (a, 0.0f), fs);
    const float high = k * (x + highPassOut[c] - highPassIn[c]);
    highPassOut[c] = high;
    highPassIn[c] = x;

    k = onePoleCoefficient (450.0f, fs);
    const float h = k * (x + bandHighPassOut[c] - bandHighPassIn[c]);
    bandHighPassOut[c] = h;
    bandHighPassIn[c] = x;
    k = onePoleCoefficient (2800.0f, fs);
    bandLowPass[c] = (1.0f - k) * h + k * bandLowPass[c];
    const float band = bandLowPass[c];

    if (a < 0.0f)
        return low + (band - low) * (a + 1.0f);

    return band + (high - band) * a;
}

//==============================================================================
void EqBandState::reset() noexcept
{
    b0 = 1.0f;
    b1 = b2 = a1 = a2 = 0.0f;
    s1 = {};
    s2 = {};
    rememberedGain = 0.0f;
    rememberedQ = 1.0f;
    rememberedFrequency = -1.0f; // no band has it: the next sample remakes the coefficients
}

float EqBandState::effectiveFrequency (float frequencyHz, double sampleRate) noexcept
{
    const float f = std::clamp (frequencyHz, 20.0f, 20000.0f);
    return std::min (f, maxFrequencyRatio * (float) sampleRate);
}

void EqBandState::updateCoefficients (float gainDb, float q, float frequencyHz, double sampleRate) noexcept
{
    q = std::clamp (q, 0.1f, 10.0f);
    frequencyHz = effectiveFrequency (frequencyHz, sampleRate);

    const float A = std::pow (10.0f, gainDb / 40.0f);
    const float w0 = twoPi * frequencyHz / (float) sampleRate;
    const float alpha = std::sin (w0) / (2.0f * q);
    const float d = 1.0f + alpha / A;

    b0 = (1.0f + alpha * A) / d;
    b1 = -2.0f * std::cos (w0) / d;
    a1 = b1;
    b2 = (1.0f - alpha * A) / d;
    a2 = (1.0f - alpha / A) / d;

    rememberedGain = gainDb;
    rememberedQ = q;
    rememberedFrequency = frequencyHz;
}

float EqBandState::processSample (float x, int channel) noexcept
{
    const auto c = channelIndex (channel);
    const float y = b0 * x + s1[c];
    s1[c] = b1 * x - a1 * y + s2[c];
    s2[c] = b2 * x - a2 * y;
    return y;
}

float EqBandState::process (int channel, float x, const EqBandParams& p, double sampleRate) noexcept
{
    const float gain = p.gainDb;
    const float q = std::clamp (p.q, 0.1f, 10.0f);
    const float f = effectiveFrequency (p.frequencyHz, sampleRate);

    if (moved (f, rememberedFrequency, 0.001f) || moved (q, rememberedQ, 0.001f) || moved (gain, rememberedGain, 0.001f))
        updateCoefficients (gain, q, f, sampleRate);

    return processSample (x, channel);
}

float processEq (std::span<EqBandState, numEqBands> bands, int channel, float x, const EqParams& p,
                 double sampleRate) noexcept
{
    for (size_t b = 0; b < bands.size(); ++b)
        x = bands[b].process (channel, x, p.bands[b], sampleRate);

    return x;
}

//==============================================================================
float processSaturation (float x, int mode, float drive) noexcept
{
    const float g = drive * 7.0f + 1.0f;
    const float u = g * x;

    if (mode == 1)
        return std::tanh (u) / std::tanh (g);

    return u / (1.0f + 0.6f * std::abs (u));
}

float processUtility (int channel, float x, float gainDb, float balance) noexcept
{
    float y = moduleSupport::decibelsToGain (gainDb) * x;
    const float b = std::clamp (balance, -1.0f, 1.0f);

    if (channelIndex (channel) == 0)
    {
        if (b > 0.0f)
            y *= 1.0f - b;
    }
    else if (b < 0.0f)
    {
        y *= 1.0f + b;
    }

    return y;
}
