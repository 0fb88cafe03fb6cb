#pragma once

// Every setting of a chain as the engine holds it (types, bypass flags, every parameter of
// every slot), to show that something a person did changed none of them.
#include "engine/TapeEngine.h"

#include <map>
#include <string>

using ChainParameterSnapshot = std::map<std::string, double>;

inline ChainParameterSnapshot snapshotOf (const EffectChainState& chain)
{
    ChainParameterSnapshot values;
    for (int slot = 0; slot < numSlots; ++slot)
    {
        const auto inSlot = [slot] (const char* name) { return std::string (name) + "[" + std::to_string (slot) + "]"; };
        values[inSlot ("Type")] = chain.slotTypes[slot].load();
        values[inSlot ("Bypass")] = chain.bypass[slot].load() ? 1.0 : 0.0;
#define VELLORAN_SNAPSHOT_SLOT_FIELD(Name, field, ...) values[inSlot (#Name)] = (double) chain.field[slot].load();
        VELLORAN_SLOT_PARAMETERS (VELLORAN_SNAPSHOT_SLOT_FIELD)
#undef VELLORAN_SNAPSHOT_SLOT_FIELD
        for (int band = 0; band < numEqBands; ++band)
        {
            const auto inBand = [&inSlot, band] (const char* name) { return inSlot (name) + "[" + std::to_string (band) + "]"; };
#define VELLORAN_SNAPSHOT_EQ_FIELD(Name, field, ...) values[inBand (#Name)] = (double) chain.field[slot][band].load();
            VELLORAN_EQ_PARAMETERS (VELLORAN_SNAPSHOT_EQ_FIELD)
#undef VELLORAN_SNAPSHOT_EQ_FIELD
        }
    }
    return values;
}

// The shown chain, and on a PRE-TAPE panel the track's input gain (its strip has a knob too).
inline ChainParameterSnapshot snapshotOf (const TapeEngine& engine, bool sendChain, int index)
{
    auto values = snapshotOf (sendChain ? *engine.getChain (ChainHandle::send (index)) : *engine.getChain (ChainHandle::track (index)));
    if (! sendChain)
        values["InputGain"] = engine.getInputGain (index);
    return values;
}

// "CompressorAttack[2]: 10 -> 0.1" for every value that differs; empty when none does.
inline std::string describeChanges (const ChainParameterSnapshot& before, const ChainParameterSnapshot& after)
{
    std::string changes;
    for (const auto& [name, value] : before)
        if (const auto found = after.find (name); found == after.end() || found->second != value)
            changes += name + ": " + std::to_string (value) + " -> "
                     + (found == after.end() ? std::string ("gone") : std::to_string (found->second)) + "\n";
    return changes;
}
