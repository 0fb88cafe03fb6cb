#pragma once

// Every module parameter of a slot, defined once. Each row gives the accessor name part,
// the field of EffectChainState, its element type, the writer's clamp (low, high), the
// default, the fallback a getter gives for a bad index, and how it is bounded:
// Clamp (setters clamp), Stored (stored unchanged), ClampBoth (setters and getters clamp).
#define VELLORAN_SLOT_PARAMETERS(X)                                                        \
    X (FilterAmount, filterAmount, float, -1.0f, 1.0f, 0.0f, 0.0f, Clamp)                  \
    X (CompressorThreshold, compressorThreshold, float, -60.0f, 0.0f, -18.0f, -18.0f, Clamp) \
    X (CompressorRatio, compressorRatio, float, 1.0f, 20.0f, 4.0f, 4.0f, Clamp)            \
    X (CompressorAttack, compressorAttack, float, 0.1f, 100.0f, 10.0f, 10.0f, Clamp)       \
    X (CompressorRelease, compressorRelease, float, 10.0f, 1000.0f, 120.0f, 120.0f, Clamp) \
    X (CompressorMakeup, compressorMakeup, float, 0.0f, 24.0f, 0.0f, 0.0f, Clamp)          \
    X (NoiseGateThreshold, noiseGateThreshold, float, -60.0f, 0.0f, -18.0f, -18.0f, Clamp) \
    X (NoiseGateRatio, noiseGateRatio, float, 1.0f, 20.0f, 4.0f, 4.0f, Clamp)              \
    X (NoiseGateAttack, noiseGateAttack, float, 0.1f, 100.0f, 10.0f, 10.0f, Clamp)         \
    X (NoiseGateRelease, noiseGateRelease, float, 10.0f, 1000.0f, 120.0f, 120.0f, Clamp)   \
    X (LimiterThreshold, limiterThreshold, float, -60.0f, 0.0f, 0.0f, 0.0f, Clamp)         \
    X (LimiterRelease, limiterRelease, float, 10.0f, 1000.0f, 120.0f, 120.0f, Clamp)       \
    X (SaturationMode, saturationMode, int32_t, 0, 0, 0, 0, Stored)                        \
    X (SaturationDrive, saturationDrive, float, 0.0f, 1.0f, 0.35f, 0.5f, Clamp)            \
    X (DelayTime, delayTime, float, 20.0f, 2000.0f, 380.0f, 380.0f, Clamp)                 \
    X (DelaySync, delaySync, bool, false, true, true, true, Stored)                        \
    X (DelayDivision, delayDivision, int32_t, 0, 7, 2, 2, ClampBoth)                       \
    X (DelayFeedback, delayFeedback, float, 0.0f, 0.95f, 0.35f, 0.35f, Clamp)              \
    X (DelayMix, delayMix, float, 0.0f, 1.0f, 0.25f, 0.25f, Clamp)                         \
    X (ReverbSize, reverbSize, float, 0.0f, 1.0f, 0.45f, 0.45f, Clamp)                     \
    X (ReverbDamping, reverbDamping, float, 0.0f, 1.0f, 0.35f, 0.35f, Clamp)               \
    X (ReverbMix, reverbMix, float, 0.0f, 1.0f, 0.25f, 0.25f, Clamp)                       \
    X (ChorusRate, chorusRate, float, 0.05f, 10.0f, 0.5f, 0.5f, Clamp)                     \
    X (ChorusSync, chorusSync, bool, false, true, false, false, Stored)                    \
    X (ChorusDivision, chorusDivision, int32_t, 0, 7, 2, 2, ClampBoth)                     \
    X (ChorusDepth, chorusDepth, float, 0.0f, 1.0f, 0.8f, 0.8f, Clamp)                     \
    X (ChorusCentre, chorusCentre, float, 200.0f, 2000.0f, 700.0f, 700.0f, Clamp)          \
    X (ChorusFeedback, chorusFeedback, float, 0.0f, 0.95f, 0.3f, 0.3f, Clamp)              \
    X (ChorusMix, chorusMix, float, 0.0f, 1.0f, 0.5f, 0.5f, Clamp)                         \
    X (PhaserRate, phaserRate, float, 0.05f, 10.0f, 0.5f, 0.35f, Clamp)                    \
    X (PhaserSync, phaserSync, bool, false, true, false, false, Stored)                    \
    X (PhaserDivision, phaserDivision, int32_t, 0, 7, 2, 2, ClampBoth)                     \
    X (PhaserDepth, phaserDepth, float, 0.0f, 1.0f, 0.8f, 0.8f, Clamp)                     \
    X (PhaserCentre, phaserCentre, float, 200.0f, 2000.0f, 700.0f, 700.0f, Clamp)          \
    X (PhaserFeedback, phaserFeedback, float, 0.0f, 0.95f, 0.3f, 0.3f, Clamp)              \
    X (PhaserMix, phaserMix, float, 0.0f, 1.0f, 0.5f, 0.5f, Clamp)                         \
    X (UtilityGain, utilityGain, float, -24.0f, 24.0f, 0.0f, 0.0f, Clamp)                  \
    X (UtilityBalance, utilityBalance, float, -1.0f, 1.0f, 0.0f, 0.0f, Clamp)

// The EQ's parameters, per slot and band: name part, field, clamp, fallback. The
// defaults are per band (EffectChainState::eqDefault).
#define VELLORAN_EQ_PARAMETERS(X)                          \
    X (EqGain, eqGain, -18.0f, 18.0f, 0.0f)                \
    X (EqQ, eqQ, 0.1f, 10.0f, 1.0f)                        \
    X (EqFrequency, eqFrequency, 20.0f, 20000.0f, 1000.0f)
