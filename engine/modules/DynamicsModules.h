#pragma once

#include "engine/modules/ModuleSupport.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

// Dynamics modules: compressor, noise gate and limiter. Each state serves one slot and both
// channels, one sample of one channel per call (process) or a block of both channels in
// place (processBlock, at most moduleSupport::maxBlockFrames long; the same output as its
// samples one at a time); the channels never influence each other. Both are audio-thread
// code: no allocation, no locks. A channel below 0 counts as 0, above 1 as 1. The
// parameters arrive already clamped by the chain's setters.

//==============================================================================
struct CompressorParams
{
    float thresholdDb = -18.0f;
    float ratio = 4.0f;
    float attackMs = 10.0f;
    float releaseMs = 120.0f;
    float makeupDb = 0.0f;
};

// Hard-knee compressor on the instantaneous sample level, with a one-pole smoothed gain.
struct CompressorState
{
    std::array<float, 2> smoothedGain {}; // linear; 0 after a reset, so a fresh slot fades in

    // What the time constants and the makeup come to, made again only when they move.
    struct Ballistics
    {
        float attackMs = 0.0f, releaseMs = 0.0f, makeupDb = 0.0f;
        double rate = 0.0; // 0: none made yet
        float attack = 0.0f, release = 0.0f, makeup = 0.0f;
    };
    Ballistics made;

    void reset() noexcept; // the gains only
    float process (int channel, float x, const CompressorParams& p, double sampleRate) noexcept;
    void processBlock (float* left, float* right, int count, const CompressorParams& p, double sampleRate) noexcept;

private:
    const Ballistics& ballisticsFor (const CompressorParams& p, double sampleRate) noexcept;
    void processRun (size_t c, float* samples, int count, float thresholdDb, float ratio, const Ballistics& b) noexcept;
};

//==============================================================================
struct NoiseGateParams
{
    float thresholdDb = -18.0f;
    float ratio = 4.0f;
    float attackMs = 10.0f;
    float releaseMs = 120.0f;
};

// Two framework gates driven one sample at a time (preparation as in FrameworkPair). process()
// passes audio unchanged until the state is prepared for the run's rate, and pushes parameters
// only when one moved by 0.0001 or more.
struct NoiseGateState : moduleSupport::FrameworkPair<NoiseGateState, juce::dsp::NoiseGate<float>>
{
    float rememberedThreshold = unsetParameter, rememberedRatio = unsetParameter;
    float rememberedAttack = unsetParameter, rememberedRelease = unsetParameter;

    float process (int channel, float x, const NoiseGateParams& p, double sampleRate) noexcept;
    void processBlock (float* left, float* right, int count, const NoiseGateParams& p, double sampleRate) noexcept;

    void invalidateParameters() noexcept;

private:
    bool follow (const NoiseGateParams& p, double sampleRate) noexcept;
};

//==============================================================================
struct LimiterParams
{
    float thresholdDb = 0.0f;
    float releaseMs = 120.0f;
};

// Two framework limiters, driven one sample at a time; same contract as the gate.
struct LimiterState : moduleSupport::FrameworkPair<LimiterState, juce::dsp::Limiter<float>>
{
    float rememberedThreshold = unsetParameter, rememberedRelease = unsetParameter;

    float process (int channel, float x, const LimiterParams& p, double sampleRate) noexcept;
    void processBlock (float* left, float* right, int count, const LimiterParams& p, double sampleRate) noexcept;

    void invalidateParameters() noexcept;

private:
    bool follow (const LimiterParams& p, double sampleRate) noexcept;
};
