#pragma once

#include "engine/EngineTypes.h"

#include <array>
#include <span>

// Tone modules: filter, EQ, saturation and utility. Plain float DSP, no framework processors.
// Everything here is audio-thread safe (no allocation, no locks). A channel below 0 counts
// as 0, above 1 as 1. The parameters arrive already clamped by the chain's setters.
//
// Each module takes one sample of one channel (process) or a block of both channels in place
// (processBlock: left and right, `count` frames, parameters held for the block); a block
// gives exactly what its samples give one at a time. Blocks of any length work here; the
// chains hand every module at most moduleSupport::maxBlockFrames.

//==============================================================================
struct FilterParams
{
    float amount = 0.0f; // -1 low-pass .. 0 band .. +1 high-pass
};

// One-knob morph between three one-pole paths, all running on every sample so the knob can
// move without clicks.
struct FilterState
{
    std::array<float, 2> lowPass {};
    std::array<float, 2> highPassOut {};
    std::array<float, 2> highPassIn {};
    std::array<float, 2> bandLowPass {};
    std::array<float, 2> bandHighPassOut {};
    std::array<float, 2> bandHighPassIn {};

    // The paths' coefficients, made again only when the amount or the rate moves.
    struct Coefficients
    {
        float amount = 0.0f; // clamped
        double rate = 0.0;   // 0: none made yet
        float lowPass = 0.0f, highPass = 0.0f, bandHighPass = 0.0f, bandLowPass = 0.0f;
    };
    Coefficients made;

    void reset() noexcept; // memories only: the coefficients follow the parameters
    float process (int channel, float x, const FilterParams& p, double sampleRate) noexcept;
    void processBlock (float* left, float* right, int count, const FilterParams& p, double sampleRate) noexcept;

private:
    const Coefficients& coefficientsFor (float amount, double sampleRate) noexcept;
    void processRun (size_t c, float* samples, int count, const Coefficients& k) noexcept;
};

//==============================================================================
struct EqBandParams
{
    float gainDb = 0.0f;
    float q = 1.0f;
    float frequencyHz = 1000.0f;
};

struct EqParams
{
    std::array<EqBandParams, numEqBands> bands {};
};

// One peaking band (transposed direct form II). The coefficients are remade only when a band
// parameter moves by 0.001 or more, or after a reset; a rate change alone does not remake them.
struct EqBandState
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    std::array<float, 2> s1 {};
    std::array<float, 2> s2 {};
    float rememberedGain = 0.0f, rememberedQ = 1.0f, rememberedFrequency = -1.0f;

    void reset() noexcept;

    // Highest band frequency used for the coefficients, as a fraction of the rate: the peaking
    // filter turns unstable at half the rate, which the 20 kHz ceiling alone allows below 40 kHz.
    static constexpr float maxFrequencyRatio = 0.45f;

    // Frequency the coefficients are made for: clamped to 20..20000 Hz and below half the rate.
    static float effectiveFrequency (float frequencyHz, double sampleRate) noexcept;

    void updateCoefficients (float gainDb, float q, float frequencyHz, double sampleRate) noexcept;
    // Remakes the coefficients when a parameter moved by 0.001 or more.
    void follow (const EqBandParams& p, double sampleRate) noexcept;
    float processSample (float x, int channel) noexcept;
    // Samples of one channel through this band in place, with the coefficients as they are.
    void processRun (float* samples, int count, int channel) noexcept;

    // One sample through this band, remaking the coefficients first when the parameters moved.
    float process (int channel, float x, const EqBandParams& p, double sampleRate) noexcept;
};

// One sample through the six bands in order.
float processEq (std::span<EqBandState, numEqBands> bands, int channel, float x, const EqParams& p,
                 double sampleRate) noexcept;
void processEqBlock (std::span<EqBandState, numEqBands> bands, float* left, float* right, int count,
                     const EqParams& p, double sampleRate) noexcept;

//==============================================================================
// Static waveshaper: mode 1 is "Heavy" (tanh), any other mode the normal soft curve.
float processSaturation (float x, int mode, float drive) noexcept;
void processSaturationBlock (float* left, float* right, int count, int mode, float drive) noexcept;

// Gain in dB (-100 or less is silence) and a linear balance that only ever turns one side down.
float processUtility (int channel, float x, float gainDb, float balance) noexcept;
void processUtilityBlock (float* left, float* right, int count, float gainDb, float balance) noexcept;
