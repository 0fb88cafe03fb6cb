/*
 * Implements the tone modules: a one-knob filter that cross-fades low-pass, band-pass and
 * high-pass paths, a series of peaking EQ bands, a two-curve saturator and a gain and balance
 * utility. The filter and the EQ keep per-channel memories in their states and remake coefficients
 * only when a parameter or the rate changes. Their single-sample and block entry points share one
 * inner run loop that loads the memories into locals and stores them back, so a block gives the
 * same output as its samples one at a time. Saturation and utility hold no state.
 */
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
    // Coefficient e^(-2π fc / fs): 16000 Hz at 48 kHz gives about 0.123, and lower cutoffs come
    // nearer 1.
    return std::exp (-twoPi * cutoffHz / sampleRate);
}
} // namespace

//==============================================================================
void FilterState::reset() noexcept
{
    // The coefficients are kept: they depend on the parameters and the rate alone.
    lowPass = {};
    highPassOut = {};
    highPassIn = {};
    bandLowPass = {};
    bandHighPassOut = {};
    bandHighPassIn = {};
}

const FilterState::Coefficients& FilterState::coefficientsFor (float amount, double sampleRate) noexcept
{
    // Remade only when the amount or the rate differs exactly from the cached pair.
    if (amount != made.amount || sampleRate != made.rate)
    {
        const float fs = (float) sampleRate;
        made.amount = amount;
        made.rate = sampleRate;
        // The low-pass cutoff falls from 16000 Hz at amount 0 to 260 Hz at -1 and stays at 16000
        // for positive amounts; the high-pass cutoff rises from 40 Hz at 0 to 5200 Hz at +1; the
        // band path is fixed at 450 to 2800 Hz.
        made.lowPass = onePoleCoefficient (16000.0f + 15740.0f * std::min (amount, 0.0f), fs);
        made.highPass = onePoleCoefficient (40.0f + 5160.0f * std::max (amount, 0.0f), fs);
        made.bandHighPass = onePoleCoefficient (450.0f, fs);
        made.bandLowPass = onePoleCoefficient (2800.0f, fs);
    }
    return made;
}

namespace
{
// One channel's six memories, held in locals while a run of samples passes.
struct FilterMemories
{
    float lowPass, highPassOut, highPassIn, bandLowPass, bandHighPassOut, bandHighPassIn;
};

float filterSample (FilterMemories& m, float x, const FilterState::Coefficients& k) noexcept
{
    // All three paths run whatever the amount, so their memories stay warm while the knob moves.
    m.lowPass = (1.0f - k.lowPass) * x + k.lowPass * m.lowPass;
    const float low = m.lowPass;

    // One-pole high-pass: the coefficient times the input plus last output minus last input.
    const float high = k.highPass * (x + m.highPassOut - m.highPassIn);
    m.highPassOut = high;
    m.highPassIn = x;

    // The band path is a 450 Hz high-pass followed by a 2800 Hz low-pass.
    const float h = k.bandHighPass * (x + m.bandHighPassOut - m.bandHighPassIn);
    m.bandHighPassOut = h;
    m.bandHighPassIn = x;
    m.bandLowPass = (1.0f - k.bandLowPass) * h + k.bandLowPass * m.bandLowPass;
    const float band = m.bandLowPass;

    const float a = k.amount;
    // Negative amounts cross-fade low-pass into band (-1 pure low, -0.5 half each, 0 pure band);
    // positive ones cross-fade band into high (+1 pure high).
    if (a < 0.0f)
        return low + (band - low) * (a + 1.0f);

    return band + (high - band) * a;
}
} // namespace

void FilterState::processRun (size_t c, float* samples, int count, const Coefficients& k) noexcept
{
    // Memories go to locals for the run and are written back after it.
    FilterMemories m { lowPass[c], highPassOut[c], highPassIn[c], bandLowPass[c], bandHighPassOut[c], bandHighPassIn[c] };
    for (int i = 0; i < count; ++i)
        samples[i] = filterSample (m, samples[i], k);
    lowPass[c] = m.lowPass;
    highPassOut[c] = m.highPassOut;
    highPassIn[c] = m.highPassIn;
    bandLowPass[c] = m.bandLowPass;
    bandHighPassOut[c] = m.bandHighPassOut;
    bandHighPassIn[c] = m.bandHighPassIn;
}

float FilterState::process (int channel, float x, const FilterParams& p, double sampleRate) noexcept
{
    // The amount is clamped before the cache comparison, so out-of-range values share the
    // coefficients of -1 or +1.
    processRun (channelIndex (channel), &x, 1, coefficientsFor (std::clamp (p.amount, -1.0f, 1.0f), sampleRate));
    return x;
}

void FilterState::processBlock (float* left, float* right, int count, const FilterParams& p, double sampleRate) noexcept
{
    const auto k = coefficientsFor (std::clamp (p.amount, -1.0f, 1.0f), sampleRate);
    // The channels share no memories, so running left's whole block before right's gives the same
    // output as interleaving.
    processRun (0, left, count, k);
    processRun (1, right, count, k);
}

//==============================================================================
void EqBandState::reset() noexcept
{
    // Pass-through coefficients: until follow() remakes them, the band leaves audio unchanged.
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
    // Capped at maxFrequencyRatio times the rate, so a 20 kHz band at a low rate is pulled down.
    return std::min (f, maxFrequencyRatio * (float) sampleRate);
}

void EqBandState::updateCoefficients (float gainDb, float q, float frequencyHz, double sampleRate) noexcept
{
    q = std::clamp (q, 0.1f, 10.0f);
    frequencyHz = effectiveFrequency (frequencyHz, sampleRate);

    // Peaking biquad normalised by a0 = 1 + alpha / A, with A = 10^(gain / 40): +6 dB gives A ≈
    // 1.413. At 0 dB A is 1, each b equals its a and the band is unity.
    const float A = std::pow (10.0f, gainDb / 40.0f);
    const float w0 = twoPi * frequencyHz / (float) sampleRate;
    const float alpha = std::sin (w0) / (2.0f * q);
    const float d = 1.0f + alpha / A;

    b0 = (1.0f + alpha * A) / d;
    b1 = -2.0f * std::cos (w0) / d;
    a1 = b1;
    b2 = (1.0f - alpha * A) / d;
    a2 = (1.0f - alpha / A) / d;

    // Remembers the clamped and capped values, the same form follow() compares against.
    rememberedGain = gainDb;
    rememberedQ = q;
    rememberedFrequency = frequencyHz;
}

float EqBandState::processSample (float x, int channel) noexcept
{
    processRun (&x, 1, channel);
    return x;
}

void EqBandState::processRun (float* samples, int count, int channel) noexcept
{
    const auto c = channelIndex (channel);
    float state1 = s1[c], state2 = s2[c];
    for (int i = 0; i < count; ++i)
    {
        const float x = samples[i];
        // Transposed direct form II: two state values per channel carry between samples and across
        // runs.
        const float y = b0 * x + state1;
        state1 = b1 * x - a1 * y + state2;
        state2 = b2 * x - a2 * y;
        samples[i] = y;
    }
    s1[c] = state1;
    s2[c] = state2;
}

void EqBandState::follow (const EqBandParams& p, double sampleRate) noexcept
{
    const float gain = p.gainDb;
    const float q = std::clamp (p.q, 0.1f, 10.0f);
    const float f = effectiveFrequency (p.frequencyHz, sampleRate);

    // Coefficients are remade when frequency, Q or gain moved by 0.001 or more.
    if (moved (f, rememberedFrequency, 0.001f) || moved (q, rememberedQ, 0.001f) || moved (gain, rememberedGain, 0.001f))
        updateCoefficients (gain, q, f, sampleRate);
}

float EqBandState::process (int channel, float x, const EqBandParams& p, double sampleRate) noexcept
{
    follow (p, sampleRate);
    return processSample (x, channel);
}

float processEq (std::span<EqBandState, numEqBands> bands, int channel, float x, const EqParams& p,
                 double sampleRate) noexcept
{
    // Bands in series, in array order, for one sample.
    for (size_t b = 0; b < bands.size(); ++b)
        x = bands[b].process (channel, x, p.bands[b], sampleRate);

    return x;
}

void processEqBlock (std::span<EqBandState, numEqBands> bands, float* left, float* right, int count,
                     const EqParams& p, double sampleRate) noexcept
{
    // Band after band over the block: each band's state sees the samples in the same order.
    for (size_t b = 0; b < bands.size(); ++b)
    {
        auto& band = bands[b];
        // Coefficients follow once per block, so the parameters hold for the whole block.
        band.follow (p.bands[b], sampleRate);
        band.processRun (left, count, 0);
        band.processRun (right, count, 1);
    }
}

//==============================================================================
namespace
{
float saturate (float x, float g, bool heavy, float heavyNorm) noexcept
{
    const float u = g * x;

    // Heavy divides tanh(g x) by tanh(g), so an input of exactly 1 comes out as 1.
    if (heavy)
        return std::tanh (u) / heavyNorm;

    // Soft curve u / (1 + 0.6 |u|), approaching ±1 / 0.6 ≈ 1.67 for large inputs.
    return u / (1.0f + 0.6f * std::abs (u));
}
} // namespace

float processSaturation (float x, int mode, float drive) noexcept
{
    const float g = drive * 7.0f + 1.0f;
    // Drive 0 gives a gain of 1 and drive 1 gives 8; any mode other than 1 takes the soft curve.
    return saturate (x, g, mode == 1, mode == 1 ? std::tanh (g) : 1.0f);
}

void processSaturationBlock (float* left, float* right, int count, int mode, float drive) noexcept
{
    const float g = drive * 7.0f + 1.0f;
    const bool heavy = mode == 1;
    // The heavy normaliser is worked out once per block instead of per sample.
    const float heavyNorm = heavy ? std::tanh (g) : 1.0f;
    for (auto* channel : { left, right })
        for (int i = 0; i < count; ++i)
            channel[i] = saturate (channel[i], g, heavy, heavyNorm);
}

namespace
{
// The balance turns only the far side down: the factor a side keeps (1 leaves it exact).
float balanceFactor (size_t side, float balance) noexcept
{
    const float b = std::clamp (balance, -1.0f, 1.0f);
    // Balance +0.25 keeps the left at 0.75 and the right at 1; +1 mutes the left and -1 the right.
    if (side == 0)
        return b > 0.0f ? 1.0f - b : 1.0f;
    return b < 0.0f ? 1.0f + b : 1.0f;
}
} // namespace

float processUtility (int channel, float x, float gainDb, float balance) noexcept
{
    // dB turned linear first: 0 dB is 1 and -6 dB about 0.5.
    return moduleSupport::decibelsToGain (gainDb) * x * balanceFactor (channelIndex (channel), balance);
}

void processUtilityBlock (float* left, float* right, int count, float gainDb, float balance) noexcept
{
    const float factor = moduleSupport::decibelsToGain (gainDb);
    for (size_t side = 0; side < 2; ++side)
    {
        auto* channel = side == 0 ? left : right;
        // Each side's factor is taken once per block.
        const float keep = balanceFactor (side, balance);
        for (int i = 0; i < count; ++i)
            channel[i] = factor * channel[i] * keep;
    }
}
