#include "engine/TapeEngine.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace
{
enum class Bound
{
    Clamp,     // setters clamp
    Stored,    // stored unchanged
    ClampBoth  // setters and getters clamp
};

template <typename T>
struct SlotParameter
{
    EffectChainState::PerSlot<T> EffectChainState::*field;
    T low, high, defaultValue, fallback;
    Bound bound;
};

namespace rows
{
#define VELLORAN_SLOT_PARAMETER_ROW(Name, field, Type, low, high, def, fallback, bound) \
    constexpr SlotParameter<Type> Name { &EffectChainState::field, low, high, def, fallback, Bound::bound };
VELLORAN_SLOT_PARAMETERS (VELLORAN_SLOT_PARAMETER_ROW)
#undef VELLORAN_SLOT_PARAMETER_ROW
} // namespace rows

bool isSlot (int slot) noexcept { return slot >= 0 && slot < numSlots; }
bool isBand (int band) noexcept { return band >= 0 && band < numEqBands; }

template <typename T>
T readSlot (const EffectChainState* chain, int slot, const SlotParameter<T>& row) noexcept
{
    if (chain == nullptr || ! isSlot (slot))
        return row.fallback;
    const auto value = (chain->*row.field)[(size_t) slot].load();
    return row.bound == Bound::ClampBoth ? std::clamp (value, row.low, row.high) : value;
}

template <typename T>
void writeSlot (EffectChainState* chain, int slot, const SlotParameter<T>& row, T value) noexcept
{
    if (chain == nullptr || ! isSlot (slot))
        return;
    if constexpr (std::is_floating_point_v<T>)
        if (! std::isfinite (value)) // a NaN would reach the tape and the export
            return;
    if (row.bound != Bound::Stored)
        value = std::clamp (value, row.low, row.high);
    (chain->*row.field)[(size_t) slot].store (value);
}

float readBand (const EffectChainState* chain, int slot, int band, EffectChainState::PerBand EffectChainState::*field, float fallback) noexcept
{
    if (chain == nullptr || ! isSlot (slot) || ! isBand (band))
        return fallback;
    return (chain->*field)[(size_t) slot][(size_t) band].load();
}

void writeBand (EffectChainState* chain, int slot, int band, EffectChainState::PerBand EffectChainState::*field,
                float low, float high, float value) noexcept
{
    if (chain == nullptr || ! isSlot (slot) || ! isBand (band) || ! std::isfinite (value))
        return;
    (chain->*field)[(size_t) slot][(size_t) band].store (std::clamp (value, low, high));
}
} // namespace

#define VELLORAN_DEFINE_SLOT_ACCESSORS(Name, field, Type, ...)                                   \
    Type TapeEngine::getTrack##Name (int track, int slot) const noexcept                         \
    {                                                                                            \
        return readSlot (getTrackChain (track), slot, rows::Name);                               \
    }                                                                                            \
    void TapeEngine::setTrack##Name (int track, int slot, Type value) noexcept                   \
    {                                                                                            \
        writeSlot (getTrackChain (track), slot, rows::Name, value);                              \
    }                                                                                            \
    Type TapeEngine::getSend##Name (int send, int slot) const noexcept                           \
    {                                                                                            \
        return readSlot (getSendChain (send), slot, rows::Name);                                 \
    }                                                                                            \
    void TapeEngine::setSend##Name (int send, int slot, Type value) noexcept                     \
    {                                                                                            \
        writeSlot (getSendChain (send), slot, rows::Name, value);                                \
    }
VELLORAN_SLOT_PARAMETERS (VELLORAN_DEFINE_SLOT_ACCESSORS)
#undef VELLORAN_DEFINE_SLOT_ACCESSORS

#define VELLORAN_DEFINE_EQ_ACCESSORS(Name, field, low, high, fallback)                            \
    float TapeEngine::getTrack##Name (int track, int slot, int band) const noexcept               \
    {                                                                                             \
        return readBand (getTrackChain (track), slot, band, &EffectChainState::field, fallback);  \
    }                                                                                             \
    void TapeEngine::setTrack##Name (int track, int slot, int band, float value) noexcept         \
    {                                                                                             \
        writeBand (getTrackChain (track), slot, band, &EffectChainState::field, low, high, value); \
    }                                                                                             \
    float TapeEngine::getSend##Name (int send, int slot, int band) const noexcept                 \
    {                                                                                             \
        return readBand (getSendChain (send), slot, band, &EffectChainState::field, fallback);    \
    }                                                                                             \
    void TapeEngine::setSend##Name (int send, int slot, int band, float value) noexcept           \
    {                                                                                             \
        writeBand (getSendChain (send), slot, band, &EffectChainState::field, low, high, value);  \
    }
VELLORAN_EQ_PARAMETERS (VELLORAN_DEFINE_EQ_ACCESSORS)
#undef VELLORAN_DEFINE_EQ_ACCESSORS

// --- slot editing -------------------------------------------------------------------------

int TapeEngine::addModule (EffectChainState* chain, ModuleType type)
{
    if (chain == nullptr || type == ModuleType::empty)
        return -1;

    int lastUsed = -1;
    for (int s = 0; s < numSlots; ++s)
        if (chain->slotTypes[(size_t) s].load() != toInt (ModuleType::empty))
            lastUsed = s;

    int target = lastUsed + 1;
    if (target >= numSlots)
    {
        target = -1;
        for (int s = 0; s < numSlots && target < 0; ++s)
            if (chain->slotTypes[(size_t) s].load() == toInt (ModuleType::empty))
                target = s;
        if (target < 0)
            return -1;
    }

    chain->resetSlot (target);
    // Whatever allocates is done here, before the audio thread can see the new type.
    chain->prepareModuleForRate (target, type, sampleRate);
    chain->slotTypes[(size_t) target].store (toInt (type));
    chain->slotResetRequest[(size_t) target].store (true);
    return target;
}

void TapeEngine::removeModule (EffectChainState* chain, int slot) noexcept
{
    if (chain == nullptr || ! isSlot (slot))
        return;
    chain->resetSlot (slot);
    chain->slotTypes[(size_t) slot].store (toInt (ModuleType::empty));
    chain->slotResetRequest[(size_t) slot].store (true);
}

void TapeEngine::moveModule (EffectChainState* chain, int from, int to) noexcept
{
    if (chain == nullptr || ! isSlot (from) || ! isSlot (to) || from == to)
        return;
    const auto step = from < to ? 1 : -1;
    for (int n = from; n != to; n += step)
        chain->swapSlots (n, n + step);
}

int TapeEngine::addTrackModule (int track, ModuleType type) { return addModule (getTrackChain (track), type); }
int TapeEngine::addSendModule (int send, ModuleType type) { return addModule (getSendChain (send), type); }
void TapeEngine::removeTrackModule (int track, int slot) noexcept { removeModule (getTrackChain (track), slot); }
void TapeEngine::removeSendModule (int send, int slot) noexcept { removeModule (getSendChain (send), slot); }
void TapeEngine::moveTrackModule (int track, int from, int to) noexcept { moveModule (getTrackChain (track), from, to); }
void TapeEngine::moveSendModule (int send, int from, int to) noexcept { moveModule (getSendChain (send), from, to); }

namespace
{
int countModules (const EffectChainState* chain) noexcept
{
    if (chain == nullptr)
        return 0;
    return (int) std::count_if (chain->slotTypes.begin(), chain->slotTypes.end(),
                                [] (const auto& t) { return t.load() != toInt (ModuleType::empty); });
}

ModuleType moduleType (const EffectChainState* chain, int slot) noexcept
{
    return chain != nullptr && isSlot (slot) ? static_cast<ModuleType> (chain->slotTypes[(size_t) slot].load())
                                             : ModuleType::empty;
}

bool moduleBypass (const EffectChainState* chain, int slot) noexcept
{
    return chain != nullptr && isSlot (slot) && chain->bypass[(size_t) slot].load();
}

void setModuleBypass (EffectChainState* chain, int slot, bool on) noexcept
{
    if (chain != nullptr && isSlot (slot))
        chain->bypass[(size_t) slot].store (on);
}

float meter (const EffectChainState* chain, int slot, EffectChainState::PerSlot<float> EffectChainState::*field) noexcept
{
    return chain != nullptr && isSlot (slot) ? (chain->*field)[(size_t) slot].load() : 0.0f;
}

TapeEngine::AnalyserBands analyserBands (const EffectChainState* chain, int slot) noexcept
{
    TapeEngine::AnalyserBands bands {};
    if (chain != nullptr && isSlot (slot))
        chain->analyserStates[(size_t) slot].copyBands (bands.data());
    return bands;
}
} // namespace

int TapeEngine::countTrackModules (int track) const noexcept { return countModules (getTrackChain (track)); }
int TapeEngine::countSendModules (int send) const noexcept { return countModules (getSendChain (send)); }
ModuleType TapeEngine::getTrackModuleType (int track, int slot) const noexcept { return moduleType (getTrackChain (track), slot); }
ModuleType TapeEngine::getSendModuleType (int send, int slot) const noexcept { return moduleType (getSendChain (send), slot); }
bool TapeEngine::getTrackModuleBypass (int track, int slot) const noexcept { return moduleBypass (getTrackChain (track), slot); }
bool TapeEngine::getSendModuleBypass (int send, int slot) const noexcept { return moduleBypass (getSendChain (send), slot); }
void TapeEngine::setTrackModuleBypass (int track, int slot, bool on) noexcept { setModuleBypass (getTrackChain (track), slot, on); }
void TapeEngine::setSendModuleBypass (int send, int slot, bool on) noexcept { setModuleBypass (getSendChain (send), slot, on); }
float TapeEngine::getTrackSlotInputMeter (int track, int slot) const noexcept { return meter (getTrackChain (track), slot, &EffectChainState::slotInputMeter); }
float TapeEngine::getTrackSlotOutputMeter (int track, int slot) const noexcept { return meter (getTrackChain (track), slot, &EffectChainState::slotOutputMeter); }
float TapeEngine::getSendSlotInputMeter (int send, int slot) const noexcept { return meter (getSendChain (send), slot, &EffectChainState::slotInputMeter); }
float TapeEngine::getSendSlotOutputMeter (int send, int slot) const noexcept { return meter (getSendChain (send), slot, &EffectChainState::slotOutputMeter); }
TapeEngine::AnalyserBands TapeEngine::getTrackAnalyserBands (int track, int slot) const noexcept { return analyserBands (getTrackChain (track), slot); }
TapeEngine::AnalyserBands TapeEngine::getSendAnalyserBands (int send, int slot) const noexcept { return analyserBands (getSendChain (send), slot); }

// --- tempo sync -----------------------------------------------------------------------------

namespace
{
// A slot that is not there reads as a freshly added module would.
constexpr float absentDelayTime = rows::DelayTime.defaultValue;
constexpr float absentChorusRate = rows::ChorusRate.defaultValue;
constexpr float absentPhaserRate = rows::PhaserRate.defaultValue;
} // namespace

float TapeEngine::getDelayTime (const EffectChainState& chain, int slot) const noexcept
{
    if (! isSlot (slot))
        return absentDelayTime;
    const auto s = (size_t) slot;
    return effectiveDelayTimeMs (chain.delaySync[s].load(), chain.delayDivision[s].load(), chain.delayTime[s].load(), bpm.load());
}

float TapeEngine::getChorusRate (const EffectChainState& chain, int slot) const noexcept
{
    if (! isSlot (slot))
        return absentChorusRate;
    const auto s = (size_t) slot;
    return effectiveModulationRateHz (chain.chorusSync[s].load(), chain.chorusDivision[s].load(), chain.chorusRate[s].load(), bpm.load());
}

float TapeEngine::getPhaserRate (const EffectChainState& chain, int slot) const noexcept
{
    if (! isSlot (slot))
        return absentPhaserRate;
    const auto s = (size_t) slot;
    return effectiveModulationRateHz (chain.phaserSync[s].load(), chain.phaserDivision[s].load(), chain.phaserRate[s].load(), bpm.load());
}

namespace
{
using ChainValue = float (TapeEngine::*) (const EffectChainState&, int) const noexcept;

float valueOf (const TapeEngine& engine, const EffectChainState* chain, int slot, ChainValue getter, float fallback) noexcept
{
    return chain != nullptr ? (engine.*getter) (*chain, slot) : fallback;
}
} // namespace

float TapeEngine::getTrackEffectiveDelayTime (int track, int slot) const noexcept { return valueOf (*this, getTrackChain (track), slot, &TapeEngine::getDelayTime, absentDelayTime); }
float TapeEngine::getTrackEffectiveChorusRate (int track, int slot) const noexcept { return valueOf (*this, getTrackChain (track), slot, &TapeEngine::getChorusRate, absentChorusRate); }
float TapeEngine::getTrackEffectivePhaserRate (int track, int slot) const noexcept { return valueOf (*this, getTrackChain (track), slot, &TapeEngine::getPhaserRate, absentPhaserRate); }
float TapeEngine::getSendEffectiveDelayTime (int send, int slot) const noexcept { return valueOf (*this, getSendChain (send), slot, &TapeEngine::getDelayTime, absentDelayTime); }
float TapeEngine::getSendEffectiveChorusRate (int send, int slot) const noexcept { return valueOf (*this, getSendChain (send), slot, &TapeEngine::getChorusRate, absentChorusRate); }
float TapeEngine::getSendEffectivePhaserRate (int send, int slot) const noexcept { return valueOf (*this, getSendChain (send), slot, &TapeEngine::getPhaserRate, absentPhaserRate); }
