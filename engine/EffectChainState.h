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
// Every slot keeps the parameters of all module types and one DSP state of each, but only
// the module it holds has memory (a delay line, framework processors): that is made on the
// message thread before the type is stored, so that adding, removing or moving a module
// never allocates on the audio thread. The message thread writes types, bypass flags and
// parameters (atomics); the prepared types, block peaks and the DSP states of the modules
// the audio thread runs belong to the audio thread.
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
    // Type edits: the message thread counts each change of a slot's type, after storing it;
    // the audio thread publishes the count it had read when it last took up the slot's type.
    // Where the two agree, the audio thread runs the type the slot holds and touches no other
    // module's state before the next edit (see releaseUnusedMemory). A type alone could not
    // say this: a type stored and stored back again looks as if nothing had changed.
    PerSlot<uint32_t> typeEdits {};
    PerSlot<uint32_t> takenTypeEdits {};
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

    // Memory: a slot holds the memory of the module it holds (a delay buffer, the framework
    // processors), prepared on the message thread before the type is stored, and none of
    // the others'. The audio thread touches only the states of the types it prepares a slot
    // from and for, and of the type it runs; the message thread writes a state only while
    // the audio thread can do neither.
    //
    // Message thread: the state of one module type prepared for a rate (allocates). Does
    // nothing for a state already prepared for that rate, so a running module is left alone.
    void prepareModuleForRate (int slot, ModuleType type, double rate);
    // Message thread: gives back what every module state of the slot but `keep`'s holds.
    // Only while no audio thread can run those states.
    void releaseModuleMemory (int slot, ModuleType keep);
    // Message thread: releaseModuleMemory for every slot whose last type edit the audio
    // thread has taken up (a slot it has not yet caught up with keeps its memory).
    void releaseUnusedMemory();
    // Message thread: counts a change of the slot's type, once the type is stored.
    void countTypeEdit (size_t slot) noexcept { typeEdits[slot].fetch_add (1, std::memory_order_release); }
    // Audio thread, or a chain no audio thread runs: the slot's type, read after the edit count
    // that goes with it, is taken up; once published, the message thread may give back what
    // the other modules of the slot held.
    void takeTypeEdit (size_t slot, uint32_t edit) noexcept
    {
        if (takenTypeEdits[slot].load (std::memory_order_relaxed) != edit)
            takenTypeEdits[slot].store (edit, std::memory_order_release);
    }

    // Audio-safe: clears the DSP state of one module type in one slot, without allocating.
    void resetModuleState (int slot, ModuleType type) noexcept;
    // Audio-safe: clears every DSP state of one slot (a chain no thread runs).
    void resetSlotState (int slot) noexcept;

    JUCE_DECLARE_NON_COPYABLE (EffectChainState)
};
