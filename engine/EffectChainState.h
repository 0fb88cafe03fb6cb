#pragma once

#include "engine/ChainParameters.h"
#include "engine/EngineTypes.h"
#include "engine/modules/DynamicsModules.h"
#include "engine/modules/SpectrumAnalyser.h"
#include "engine/modules/TimeModules.h"
#include "engine/modules/ToneModules.h"

#include <array>
#include <atomic>

// The eight module slots of one effect chain: a track's PRE-TAPE chain or a send's chain.
// Every slot keeps the parameters of all module types and one DSP state of each, so that
// adding, removing or moving a module never allocates on the audio thread. The message
// thread writes types, bypass flags and parameters (atomics); the DSP states, prepared
// types and block peaks belong to the audio thread.
struct EffectChainState
{
    template <typename T>
    using PerSlot = std::array<std::atomic<T>, numSlots>;
    using PerBand = std::array<std::array<std::atomic<float>, numEqBands>, numSlots>;

    EffectChainState() { setDefaults(); }

    // Every slot empty with default parameters, meters 0 and DSP states reset.
    void setDefaults() noexcept;
    // One slot's bypass and parameters to their defaults and its meters to 0.
    void resetSlot (int slot) noexcept;
    // Exchanges two slots' types, bypass flags and parameters, zeroes their meters and
    // asks for both to be prepared again. Bad indices do nothing.
    void swapSlots (int a, int b) noexcept;
    // Types, bypass flags and parameters of another chain (not its DSP state or meters).
    void copySettingsFrom (const EffectChainState& other) noexcept;
    // Message thread: this chain, which no audio thread runs, as an offline copy of another
    // at a rate: its settings, with a spectrum analyser as an empty slot, every type also
    // taken as prepared, each slot's own module prepared for the rate and every state clear.
    void makeOfflineCopyOf (const EffectChainState& other, double rate);

    static float eqDefault (int parameter, int band) noexcept; // 0 gain, 1 Q, 2 frequency

    PerSlot<int32_t> slotTypes {};
    std::array<int32_t, numSlots> preparedTypes {}; // audio thread only
    PerSlot<bool> slotResetRequest {};
    PerSlot<bool> bypass {};

#define VELLORAN_DECLARE_SLOT_FIELD(Name, field, Type, ...) PerSlot<Type> field {};
    VELLORAN_SLOT_PARAMETERS (VELLORAN_DECLARE_SLOT_FIELD)
#undef VELLORAN_DECLARE_SLOT_FIELD
#define VELLORAN_DECLARE_EQ_FIELD(Name, field, ...) PerBand field {};
    VELLORAN_EQ_PARAMETERS (VELLORAN_DECLARE_EQ_FIELD)
#undef VELLORAN_DECLARE_EQ_FIELD

    PerSlot<float> slotInputMeter {};
    PerSlot<float> slotOutputMeter {};

    std::array<FilterState, numSlots> filterStates {};
    std::array<std::array<EqBandState, numEqBands>, numSlots> eqStates {};
    std::array<CompressorState, numSlots> compressorStates {};
    std::array<NoiseGateState, numSlots> noiseGateStates {};
    std::array<LimiterState, numSlots> limiterStates {};
    std::array<DelayState, numSlots> delayStates {};
    std::array<ReverbState, numSlots> reverbStates {};
    std::array<ChorusState, numSlots> chorusStates {};
    std::array<PhaserState, numSlots> phaserStates {};
    std::array<AnalyserState, numSlots> analyserStates;

    std::array<float, numSlots> blockInputPeak {};  // audio thread only
    std::array<float, numSlots> blockOutputPeak {}; // audio thread only

    // Message thread, while no callback runs on this chain (or for the framework states a
    // slot does not run yet): sizes delay buffers and prepares the framework processors
    // for a rate. Allocates; never called on the audio thread.
    void prepareSlotForRate (int slot, double rate);
    // The same for the state of one module type only (a module being added).
    void prepareModuleForRate (int slot, ModuleType type, double rate);

    // Audio-safe: clears every DSP state of one slot without allocating.
    void resetSlotState (int slot) noexcept;

    JUCE_DECLARE_NON_COPYABLE (EffectChainState)
};
