/*
 * Keeps one chain's slot settings and DSP states consistent as slots are defaulted, swapped,
 * copied and prepared. The parameter code here is generated from the VELLORAN_SLOT_PARAMETERS and
 * VELLORAN_EQ_PARAMETERS rows, so a row added there is reset, swapped and copied with no further
 * edit. Every change of a slot's type is followed by countTypeEdit. releaseUnusedMemory compares
 * that count with the one the audio thread published and frees other modules' memory only where
 * the two agree. prepareModuleForRate allocates, while resetModuleState and resetSlotState only
 * clear state.
 */
#include "engine/EffectChainState.h"

#include <utility>

namespace
{
// Default EQ frequency per band, lowest band first; eqDefault gives 1000 for a band outside the
// table.
constexpr float eqFrequencyDefaults[numEqBands] = { 80.0f, 180.0f, 420.0f, 1200.0f, 4200.0f, 9600.0f };

template <typename T>
void exchange (std::atomic<T>& a, std::atomic<T>& b) noexcept
{
    const auto value = a.load();
    a.store (b.load());
    b.store (value);
}
} // namespace

float EffectChainState::eqDefault (int parameter, int band) noexcept
{
    // Any parameter other than 0 and 1 counts as frequency: eqDefault (2, 3) gives 1200, eqDefault
    // (2, -1) gives 1000 and eqDefault (0, -1) gives 0.
    switch (parameter)
    {
        case 0: return 0.0f;
        case 1: return 1.0f;
        default: return band >= 0 && band < numEqBands ? eqFrequencyDefaults[band] : 1000.0f;
    }
}

void EffectChainState::setDefaults() noexcept
{
    for (int s = 0; s < numSlots; ++s)
    {
        const auto i = (size_t) s;
        slotTypes[i].store (toInt (ModuleType::empty));
        // Each type store is followed by its edit count, as releaseUnusedMemory requires.
        // preparedTypes is set to empty as well, so prepareAllSlots finds nothing to re-prepare.
        countTypeEdit (i);
        preparedTypes[i] = toInt (ModuleType::empty);
        slotResetRequest[i].store (false);
        resetSlot (s);
        resetSlotState (s);
        blockInputPeak[i] = 0.0f;
        blockOutputPeak[i] = 0.0f;
    }
}

// Leaves the slot's type, reset request and DSP state untouched.
void EffectChainState::resetSlot (int slot) noexcept
{
    if (slot < 0 || slot >= numSlots)
        return;

    const auto i = (size_t) slot;
    bypass[i].store (false);
// Each row stores its default column, which can differ from a getter's fallback: saturationDrive
// becomes 0.35 while its fallback is 0.5.
#define VELLORAN_RESET_SLOT_FIELD(Name, field, Type, low, high, def, ...) field[i].store (def);
    VELLORAN_SLOT_PARAMETERS (VELLORAN_RESET_SLOT_FIELD)
#undef VELLORAN_RESET_SLOT_FIELD
    for (int band = 0; band < numEqBands; ++band)
    {
        eqGain[i][(size_t) band].store (eqDefault (0, band));
        eqQ[i][(size_t) band].store (eqDefault (1, band));
        eqFrequency[i][(size_t) band].store (eqDefault (2, band));
    }
    slotInputMeter[i].store (0.0f);
    slotOutputMeter[i].store (0.0f);
}

void EffectChainState::swapSlots (int a, int b) noexcept
{
    if (a < 0 || a >= numSlots || b < 0 || b >= numSlots || a == b)
        return;

    const auto i = (size_t) a, j = (size_t) b;
    // Only settings move. The DSP states, and the memory they hold, stay at their slot indices.
    exchange (slotTypes[i], slotTypes[j]);
    exchange (bypass[i], bypass[j]);
#define VELLORAN_SWAP_SLOT_FIELD(Name, field, ...) exchange (field[i], field[j]);
    VELLORAN_SLOT_PARAMETERS (VELLORAN_SWAP_SLOT_FIELD)
#undef VELLORAN_SWAP_SLOT_FIELD
    for (size_t band = 0; band < (size_t) numEqBands; ++band)
    {
#define VELLORAN_SWAP_EQ_FIELD(Name, field, ...) exchange (field[i][band], field[j][band]);
        VELLORAN_EQ_PARAMETERS (VELLORAN_SWAP_EQ_FIELD)
#undef VELLORAN_SWAP_EQ_FIELD
    }

    for (auto k : { i, j })
    {
        slotInputMeter[k].store (0.0f);
        slotOutputMeter[k].store (0.0f);
    }
    // The audio thread re-prepares both slots even when the two types are equal, say two delays,
    // because its own check compares types only and would otherwise keep each slot's old state.
    slotResetRequest[i].store (true);
    slotResetRequest[j].store (true);
    countTypeEdit (i);
    countTypeEdit (j);
}

void EffectChainState::copySettingsFrom (const EffectChainState& other) noexcept
{
    for (size_t i = 0; i < (size_t) numSlots; ++i)
    {
        // Each type store is counted straight after it, so the count the audio thread publishes
        // can be matched against it.
        slotTypes[i].store (other.slotTypes[i].load());
        countTypeEdit (i);
        bypass[i].store (other.bypass[i].load());
#define VELLORAN_COPY_SLOT_FIELD(Name, field, ...) field[i].store (other.field[i].load());
        VELLORAN_SLOT_PARAMETERS (VELLORAN_COPY_SLOT_FIELD)
#undef VELLORAN_COPY_SLOT_FIELD
        for (size_t band = 0; band < (size_t) numEqBands; ++band)
        {
#define VELLORAN_COPY_EQ_FIELD(Name, field, ...) field[i][band].store (other.field[i][band].load());
            VELLORAN_EQ_PARAMETERS (VELLORAN_COPY_EQ_FIELD)
#undef VELLORAN_COPY_EQ_FIELD
        }
    }
}

void EffectChainState::makeOfflineCopyOf (const EffectChainState& other, double rate)
{
    copySettingsFrom (other);
    for (int s = 0; s < numSlots; ++s)
    {
        const auto i = (size_t) s;
        auto type = slotTypes[i].load();
        // Spectrum analysers are dropped from the offline copy, and their slots become empty.
        if (type == toInt (ModuleType::spectrumAnalyzer))
            type = toInt (ModuleType::empty);
        slotTypes[i].store (type);
        countTypeEdit (i);
        // No audio thread runs this chain, so the type is taken up here directly. Its current edit
        // count is published, so releaseUnusedMemory treats the slot as caught up.
        preparedTypes[i] = type;
        takeTypeEdit (i, typeEdits[i].load());
        prepareModuleForRate (s, static_cast<ModuleType> (type), rate);
        resetSlotState (s);
    }
}

void EffectChainState::prepareModuleForRate (int slot, ModuleType type, double rate)
{
    // A rate that is zero, negative or NaN fails this test and prepares nothing.
    if (slot < 0 || slot >= numSlots || ! (rate > 0.0))
        return;

    const auto i = (size_t) slot;
    // Only these six types are prepared for a rate; every other type needs nothing here.
    switch (type)
    {
        case ModuleType::delay: delayStates[i].prepare (rate); break;
        case ModuleType::reverb: reverbStates[i].prepare (rate); break;
        case ModuleType::noiseGate: noiseGateStates[i].prepare (rate); break;
        case ModuleType::limiter: limiterStates[i].prepare (rate); break;
        case ModuleType::chorus: chorusStates[i].prepare (rate); break;
        case ModuleType::phaser: phaserStates[i].prepare (rate); break;
        default: break;
    }
}

void EffectChainState::releaseModuleMemory (int slot, ModuleType keep)
{
    if (slot < 0 || slot >= numSlots)
        return;

    const auto i = (size_t) slot;
    // With keep set to empty, or to a type not listed below, all six states are released.
    if (keep != ModuleType::delay)
        delayStates[i].release();
    if (keep != ModuleType::reverb)
        reverbStates[i].release();
    if (keep != ModuleType::noiseGate)
        noiseGateStates[i].release();
    if (keep != ModuleType::limiter)
        limiterStates[i].release();
    if (keep != ModuleType::chorus)
        chorusStates[i].release();
    if (keep != ModuleType::phaser)
        phaserStates[i].release();
}

void EffectChainState::releaseUnusedMemory()
{
    for (size_t i = 0; i < (size_t) numSlots; ++i)
    {
        // Only this thread stores slot types and counts their edits. The audio thread read
        // the count it published before the type it took up, so if that count is still the
        // latest, it took up the type stored here, has left every other state of the slot
        // and cannot take one up again before this thread stores another type.
        if (takenTypeEdits[i].load (std::memory_order_acquire) == typeEdits[i].load (std::memory_order_relaxed))
            releaseModuleMemory ((int) i, static_cast<ModuleType> (slotTypes[i].load()));
    }
}

void EffectChainState::resetModuleState (int slot, ModuleType type) noexcept
{
    if (slot < 0 || slot >= numSlots)
        return;

    const auto i = (size_t) slot;
    switch (type)
    {
        case ModuleType::filter: filterStates[i].reset(); break;
        case ModuleType::eq:
            // The EQ keeps one state per band, and each one is cleared.
            for (auto& band : eqStates[i])
                band.reset();
            break;
        case ModuleType::compressor: compressorStates[i].reset(); break;
        case ModuleType::noiseGate: noiseGateStates[i].reset(); break;
        case ModuleType::limiter: limiterStates[i].reset(); break;
        case ModuleType::delay: delayStates[i].reset(); break;
        case ModuleType::reverb: reverbStates[i].reset(); break;
        case ModuleType::chorus: chorusStates[i].reset(); break;
        case ModuleType::phaser: phaserStates[i].reset(); break;
        case ModuleType::spectrumAnalyzer: analyserStates[i].reset(); break;
        case ModuleType::saturation:
        case ModuleType::utility:
        case ModuleType::empty:
        default: break;
    }
}

void EffectChainState::resetSlotState (int slot) noexcept
{
    // Walks the integer values from filter to utility; empty needs no reset, and resetModuleState
    // does nothing for a value that names no stateful module.
    for (int type = toInt (ModuleType::filter); type <= toInt (ModuleType::utility); ++type)
        resetModuleState (slot, static_cast<ModuleType> (type));
}
