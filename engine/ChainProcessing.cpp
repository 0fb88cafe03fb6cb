#include "engine/TapeEngine.h"

#include <algorithm>
#include <cmath>

std::array<EffectChainState*, numTracks + numSends> TapeEngine::allChains() noexcept
{
    return { &tracks[0].chain, &tracks[1].chain, &tracks[2].chain, &tracks[3].chain,
             &sends[0].chain, &sends[1].chain, &sends[2].chain };
}

void TapeEngine::prepareAllSlots() noexcept
{
    for (auto* chain : allChains())
    {
        for (int s = 0; s < numSlots; ++s)
        {
            const auto type = chain->slotTypes[(size_t) s].load();
            const auto requested = chain->slotResetRequest[(size_t) s].exchange (false);
            if (requested || type != chain->preparedTypes[(size_t) s])
                prepareModuleSlot (*chain, s, static_cast<ModuleType> (type));
        }
    }
}

void TapeEngine::prepareModuleSlot (EffectChainState& chain, int slot, ModuleType type) noexcept
{
    const auto s = (size_t) slot;
    chain.blockInputPeak[s] = 0.0f;
    chain.blockOutputPeak[s] = 0.0f;
    chain.slotInputMeter[s].store (0.0f);
    chain.slotOutputMeter[s].store (0.0f);
    chain.preparedTypes[s] = toInt (type);
}

void TapeEngine::prepareTrackChain (TapeTrack& track)
{
    track.tapeMeter.store (0.0f);
    track.clipped.store (false);
    track.outputMeter.store (0.0f);
    track.outputBlockPeak = 0.0f;
    for (int s = 0; s < numSlots; ++s)
    {
        track.chain.slotInputMeter[(size_t) s].store (0.0f);
        track.chain.slotOutputMeter[(size_t) s].store (0.0f);
        track.chain.blockInputPeak[(size_t) s] = 0.0f;
        track.chain.blockOutputPeak[(size_t) s] = 0.0f;
    }
}

void TapeEngine::prepareSendChain (SendBus& send)
{
    send.meter.store (0.0f);
    send.blockPeak = 0.0f;
    for (int s = 0; s < numSlots; ++s)
    {
        send.chain.slotInputMeter[(size_t) s].store (0.0f);
        send.chain.slotOutputMeter[(size_t) s].store (0.0f);
        send.chain.blockInputPeak[(size_t) s] = 0.0f;
        send.chain.blockOutputPeak[(size_t) s] = 0.0f;
    }
}

float TapeEngine::processModuleSample (EffectChainState& chain, int slot, int channel, float x, double rate) noexcept
{
    juce::ignoreUnused (channel, rate);
    const auto s = (size_t) slot;
    chain.blockInputPeak[s] = std::max (chain.blockInputPeak[s], std::abs (x));

    const auto y = x; // modules are dispatched here
    chain.blockOutputPeak[s] = std::max (chain.blockOutputPeak[s], std::abs (y));
    return y;
}

float TapeEngine::processTrackChain (TapeTrack& track, int channel, float x) noexcept
{
    auto y = track.inputGain.load (std::memory_order_relaxed) * x;
    for (int s = 0; s < numSlots; ++s)
        if (track.chain.preparedTypes[(size_t) s] != toInt (ModuleType::empty))
            y = processModuleSample (track.chain, s, channel, y, sampleRate);
    return y;
}

void TapeEngine::runSendChain (EffectChainState& chain, float& left, float& right, double rate) noexcept
{
    for (int s = 0; s < numSlots; ++s)
    {
        if (chain.preparedTypes[(size_t) s] == toInt (ModuleType::empty))
            continue;
        left = processModuleSample (chain, s, 0, left, rate);
        right = processModuleSample (chain, s, 1, right, rate);
    }
}
