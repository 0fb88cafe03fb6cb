/*
 * Implements the TapeEngine accessors for the effect chains of tracks and sends, and the editing
 * of their module slots. The parameter list VELLORAN_SLOT_PARAMETERS is expanded twice: once into
 * constexpr rows that each hold a member pointer to a per-slot atomic array plus range, default,
 * fallback and bound mode, and once into get/set pairs that route through readSlot and writeSlot.
 * The accessors resolve a ChainHandle through getChain; a missing chain, slot or band makes reads
 * return a fallback and writes do nothing. Slot edits prepare module memory before the new type is
 * stored, then release memory left unused.
 */
#include "engine/TapeEngine.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <type_traits>
#include <utility>

namespace
{
// Picks where a row's [low, high] range is enforced: on writes only, not at all, or on writes and
// reads.
enum class Bound
{
    Clamp,     // setters clamp
    Stored,    // stored unchanged
    ClampBoth  // setters and getters clamp
};

// One row of the parameter table: field points at the per-slot array inside EffectChainState,
// fallback is what a read returns for a missing chain or slot, and defaultValue also serves the
// tempo-sync reads below.
template <typename T>
struct SlotParameter
{
    EffectChainState::PerSlot<T> EffectChainState::*field;
    T low, high, defaultValue, fallback;
    Bound bound;
};

namespace rows
{
// Each row becomes a constexpr named after the parameter, so the accessor macro below can refer to
// rows::Name.
#define VELLORAN_SLOT_PARAMETER_ROW(Name, field, Type, low, high, def, fallback, bound) \
    constexpr SlotParameter<Type> Name { &EffectChainState::field, low, high, def, fallback, Bound::bound };
VELLORAN_SLOT_PARAMETERS (VELLORAN_SLOT_PARAMETER_ROW)
#undef VELLORAN_SLOT_PARAMETER_ROW
} // namespace rows

// Negative indices are rejected here, before the size_t casts in the callers would turn them into
// huge indices.
bool isSlot (int slot) noexcept { return slot >= 0 && slot < numSlots; }
bool isBand (int band) noexcept { return band >= 0 && band < numEqBands; }

template <typename T>
T readSlot (const EffectChainState* chain, int slot, const SlotParameter<T>& row) noexcept
{
    if (chain == nullptr || ! isSlot (slot))
        return row.fallback;
    // Stored and Clamp rows return the value as stored; only ClampBoth clamps again, so with low 0
    // and high 1 a stored 1.5 reads as 1.
    const auto value = (chain->*row.field)[(size_t) slot].load();
    return row.bound == Bound::ClampBoth ? std::clamp (value, row.low, row.high) : value;
}

template <typename T>
void writeSlot (EffectChainState* chain, int slot, const SlotParameter<T>& row, T value) noexcept
{
    if (chain == nullptr || ! isSlot (slot))
        return;
    // A non-finite value is dropped and the previous value stays; this check applies even to
    // Stored rows.
    if constexpr (std::is_floating_point_v<T>)
        if (! std::isfinite (value)) // a NaN would reach the tape and the export
            return;
    // With low 0 and high 1, a write of -2 stores 0 for Clamp and ClampBoth rows and stores -2 for
    // Stored rows.
    if (row.bound != Bound::Stored)
        value = std::clamp (value, row.low, row.high);
    (chain->*row.field)[(size_t) slot].store (value);
}

// EQ values form a slot-by-band grid, so both indices are checked.
float readBand (const EffectChainState* chain, int slot, int band, EffectChainState::PerBand EffectChainState::*field, float fallback) noexcept
{
    if (chain == nullptr || ! isSlot (slot) || ! isBand (band))
        return fallback;
    return (chain->*field)[(size_t) slot][(size_t) band].load();
}

// Band writes always clamp, to the limits the EQ macro row passes in.
void writeBand (EffectChainState* chain, int slot, int band, EffectChainState::PerBand EffectChainState::*field,
                float low, float high, float value) noexcept
{
    if (chain == nullptr || ! isSlot (slot) || ! isBand (band) || ! std::isfinite (value))
        return;
    (chain->*field)[(size_t) slot][(size_t) band].store (std::clamp (value, low, high));
}
} // namespace

// Track and send indices are checked against their own arrays; an index outside them gives
// nullptr, which sends every caller down its fallback path.
const EffectChainState* TapeEngine::getChain (ChainHandle chain) const noexcept
{
    if (chain.isTrack())
        return isTrack (chain.index) ? &tracks[(size_t) chain.index].chain : nullptr;
    return isSend (chain.index) ? &sends[(size_t) chain.index].chain : nullptr;
}

EffectChainState* TapeEngine::getChain (ChainHandle chain) noexcept
{
    // Reuses the const lookup; the const_cast is on a chain reached through a non-const engine.
    return const_cast<EffectChainState*> (std::as_const (*this).getChain (chain));
}

// Expands each slot row into a getter and a setter named after it.
#define VELLORAN_DEFINE_SLOT_ACCESSORS(Name, field, Type, ...)                   \
    Type TapeEngine::get##Name (ChainHandle chain, int slot) const noexcept      \
    {                                                                            \
        return readSlot (getChain (chain), slot, rows::Name);                    \
    }                                                                            \
    void TapeEngine::set##Name (ChainHandle chain, int slot, Type value) noexcept \
    {                                                                            \
        writeSlot (getChain (chain), slot, rows::Name, value);                   \
    }
VELLORAN_SLOT_PARAMETERS (VELLORAN_DEFINE_SLOT_ACCESSORS)
#undef VELLORAN_DEFINE_SLOT_ACCESSORS

#define VELLORAN_DEFINE_EQ_ACCESSORS(Name, field, low, high, fallback)                           \
    float TapeEngine::get##Name (ChainHandle chain, int slot, int band) const noexcept           \
    {                                                                                            \
        return readBand (getChain (chain), slot, band, &EffectChainState::field, fallback);     \
    }                                                                                            \
    void TapeEngine::set##Name (ChainHandle chain, int slot, int band, float value) noexcept     \
    {                                                                                            \
        writeBand (getChain (chain), slot, band, &EffectChainState::field, low, high, value);   \
    }
VELLORAN_EQ_PARAMETERS (VELLORAN_DEFINE_EQ_ACCESSORS)
#undef VELLORAN_DEFINE_EQ_ACCESSORS

// --- slot editing -------------------------------------------------------------------------

int TapeEngine::addModule (ChainHandle handle, ModuleType type)
{
    // Returns the slot used, or -1 for a missing chain, an empty type or a full chain.
    auto* chain = getChain (handle);
    if (chain == nullptr || type == ModuleType::empty)
        return -1;

    // The new module goes just after the last used slot, so gaps earlier in the chain stay open:
    // with slots 0 and 2 used, the target is 3.
    int lastUsed = -1;
    for (int s = 0; s < numSlots; ++s)
        if (chain->slotTypes[(size_t) s].load() != toInt (ModuleType::empty))
            lastUsed = s;

    int target = lastUsed + 1;
    // Only when the last slot is taken is the first empty slot used instead; with none empty the
    // call fails.
    if (target >= numSlots)
    {
        target = -1;
        for (int s = 0; s < numSlots && target < 0; ++s)
            if (chain->slotTypes[(size_t) s].load() == toInt (ModuleType::empty))
                target = s;
        if (target < 0)
            return -1;
    }

    // The target always holds the empty type here. If preparation throws, the exception leaves
    // before the type is stored, so the slot stays empty.
    chain->resetSlot (target);
    // Whatever allocates is done here, before the audio thread can see the new type.
    chain->prepareModuleForRate (target, type, sampleRate);
    chain->slotTypes[(size_t) target].store (toInt (type));
    chain->slotResetRequest[(size_t) target].store (true);
    chain->countTypeEdit ((size_t) target);
    // Frees, across all chains, memory that no slot's type still needs.
    releaseUnusedModuleMemory();
    return target;
}

void TapeEngine::removeModule (ChainHandle handle, int slot) noexcept
{
    auto* chain = getChain (handle);
    if (chain == nullptr || ! isSlot (slot))
        return;
    // The later modules are not shifted down: removal leaves a gap at this slot.
    chain->resetSlot (slot);
    chain->slotTypes[(size_t) slot].store (toInt (ModuleType::empty));
    chain->slotResetRequest[(size_t) slot].store (true);
    chain->countTypeEdit ((size_t) slot);
    releaseUnusedModuleMemory();
}

void TapeEngine::moveModule (ChainHandle handle, int from, int to) noexcept
{
    auto* chain = getChain (handle);
    if (chain == nullptr || ! isSlot (from) || ! isSlot (to) || from == to)
        return;

    // The memory goes with the modules. The moving module passes through every slot on its
    // way and each module it passes moves one slot towards `from`: every slot is made ready
    // for what it will hold, even for a moment, before the audio thread can see it there.
    // Without the memory for that, nothing moves.
    const auto step = from < to ? 1 : -1;
    // The moving type is read once, before any slot is touched.
    const auto moving = static_cast<ModuleType> (chain->slotTypes[(size_t) from].load());
    try
    {
        // For from 1 and to 3: n=1 prepares slot 1 for slot 2's type and slot 2 for the moving
        // type; n=2 prepares slot 2 for slot 3's type and slot 3 for the moving type.
        for (int n = from; n != to; n += step)
        {
            chain->prepareModuleForRate (n, static_cast<ModuleType> (chain->slotTypes[(size_t) (n + step)].load()), sampleRate);
            chain->prepareModuleForRate (n + step, moving, sampleRate);
        }
    }
    catch (const std::bad_alloc&)
    {
        // No swap has happened yet, so the chain is unchanged; memory prepared by the loop is
        // released again.
        releaseUnusedModuleMemory();
        return;
    }

    // Adjacent swaps carry the moving module to `to`, each passed module ending one slot nearer
    // `from`.
    for (int n = from; n != to; n += step)
        chain->swapSlots (n, n + step);
    releaseUnusedModuleMemory();
}

// Releases on every chain, not just the edited one.
void TapeEngine::releaseUnusedModuleMemory() noexcept
{
    for (auto* chain : allChains())
        chain->releaseUnusedMemory();
}

namespace
{
int countUsedSlots (const EffectChainState* chain) noexcept
{
    if (chain == nullptr)
        return 0;
    // Counts non-empty slots wherever they are, gaps included.
    return (int) std::count_if (chain->slotTypes.begin(), chain->slotTypes.end(),
                                [] (const auto& t) { return t.load() != toInt (ModuleType::empty); });
}

float readMeter (const EffectChainState* chain, int slot, EffectChainState::PerSlot<float> EffectChainState::*field) noexcept
{
    // A missing chain or slot reads as silence, 0.
    return chain != nullptr && isSlot (slot) ? (chain->*field)[(size_t) slot].load() : 0.0f;
}
} // namespace

int TapeEngine::countModules (ChainHandle chain) const noexcept
{
    return countUsedSlots (getChain (chain));
}

ModuleType TapeEngine::getModuleType (ChainHandle handle, int slot) const noexcept
{
    const auto* chain = getChain (handle);
    return chain != nullptr && isSlot (slot) ? static_cast<ModuleType> (chain->slotTypes[(size_t) slot].load())
                                             : ModuleType::empty;
}

bool TapeEngine::getModuleBypass (ChainHandle handle, int slot) const noexcept
{
    const auto* chain = getChain (handle);
    return chain != nullptr && isSlot (slot) && chain->bypass[(size_t) slot].load();
}

void TapeEngine::setModuleBypass (ChainHandle handle, int slot, bool on) noexcept
{
    if (auto* chain = getChain (handle); chain != nullptr && isSlot (slot))
        chain->bypass[(size_t) slot].store (on);
}

float TapeEngine::getSlotInputMeter (ChainHandle chain, int slot) const noexcept
{
    return readMeter (getChain (chain), slot, &EffectChainState::slotInputMeter);
}

float TapeEngine::getSlotOutputMeter (ChainHandle chain, int slot) const noexcept
{
    return readMeter (getChain (chain), slot, &EffectChainState::slotOutputMeter);
}

TapeEngine::AnalyserBands TapeEngine::getAnalyserBands (ChainHandle handle, int slot) const noexcept
{
    // Zero-initialised, so a missing chain or slot returns all zero bands.
    AnalyserBands bands {};
    if (const auto* chain = getChain (handle); chain != nullptr && isSlot (slot))
        chain->analyserStates[(size_t) slot].copyBands (bands.data());
    return bands;
}

// --- tempo sync -----------------------------------------------------------------------------

namespace
{
// A chain or slot that is not there reads as a freshly added module would.
constexpr float absentDelayTime = rows::DelayTime.defaultValue;
constexpr float absentChorusRate = rows::ChorusRate.defaultValue;
constexpr float absentPhaserRate = rows::PhaserRate.defaultValue;
} // namespace

float TapeEngine::getEffectiveDelayTime (ChainHandle handle, int slot) const noexcept
{
    const auto* chain = getChain (handle);
    if (chain == nullptr || ! isSlot (slot))
        return absentDelayTime;
    const auto s = (size_t) slot;
    // The sync flag, division and free time of the slot go with the engine's current tempo, read
    // atomically, into effectiveDelayTimeMs.
    return effectiveDelayTimeMs (chain->delaySync[s].load(), chain->delayDivision[s].load(), chain->delayTime[s].load(), bpm.load());
}

float TapeEngine::getEffectiveChorusRate (ChainHandle handle, int slot) const noexcept
{
    const auto* chain = getChain (handle);
    if (chain == nullptr || ! isSlot (slot))
        return absentChorusRate;
    const auto s = (size_t) slot;
    // Chorus and phaser share effectiveModulationRateHz, each with its own sync, division and rate
    // arrays.
    return effectiveModulationRateHz (chain->chorusSync[s].load(), chain->chorusDivision[s].load(), chain->chorusRate[s].load(), bpm.load());
}

float TapeEngine::getEffectivePhaserRate (ChainHandle handle, int slot) const noexcept
{
    const auto* chain = getChain (handle);
    if (chain == nullptr || ! isSlot (slot))
        return absentPhaserRate;
    const auto s = (size_t) slot;
    return effectiveModulationRateHz (chain->phaserSync[s].load(), chain->phaserDivision[s].load(), chain->phaserRate[s].load(), bpm.load());
}
