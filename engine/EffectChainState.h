#pragma once

#include "engine/EngineTypes.h"

#include <array>
#include <atomic>

// The eight module slots of one effect chain: a track's PRE-TAPE chain or a send's chain.
// Every field the message thread writes while audio runs is an atomic.
struct EffectChainState
{
    EffectChainState() { setDefaults(); }

    void setDefaults() noexcept
    {
        for (int s = 0; s < numSlots; ++s)
        {
            slotTypes[(size_t) s].store (toInt (ModuleType::empty));
            preparedTypes[(size_t) s] = toInt (ModuleType::empty);
            slotResetRequest[(size_t) s].store (false);
            bypass[(size_t) s].store (false);
            slotInputMeter[(size_t) s].store (0.0f);
            slotOutputMeter[(size_t) s].store (0.0f);
            blockInputPeak[(size_t) s] = 0.0f;
            blockOutputPeak[(size_t) s] = 0.0f;
        }
    }

    std::array<std::atomic<int32_t>, numSlots> slotTypes {};
    std::array<int32_t, numSlots> preparedTypes {}; // audio thread only
    std::array<std::atomic<bool>, numSlots> slotResetRequest {};
    std::array<std::atomic<bool>, numSlots> bypass {};
    std::array<std::atomic<float>, numSlots> slotInputMeter {};
    std::array<std::atomic<float>, numSlots> slotOutputMeter {};
    std::array<float, numSlots> blockInputPeak {};  // audio thread only
    std::array<float, numSlots> blockOutputPeak {}; // audio thread only

    JUCE_DECLARE_NON_COPYABLE (EffectChainState)
};
