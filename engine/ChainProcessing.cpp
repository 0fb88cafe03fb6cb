#include "engine/TapeEngine.h"

#include "engine/MixerLaw.h"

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
            const auto edit = chain->typeEdits[(size_t) s].load (std::memory_order_acquire);
            const auto type = chain->slotTypes[(size_t) s].load();
            const auto requested = chain->slotResetRequest[(size_t) s].exchange (false);
            if (requested || type != chain->preparedTypes[(size_t) s])
                prepareModuleSlot (*chain, s, static_cast<ModuleType> (type));
            chain->takeTypeEdit ((size_t) s, edit);
        }
    }
}

void TapeEngine::clearSlot (EffectChainState& chain, int slot) noexcept
{
    const auto s = (size_t) slot;
    chain.resetModuleState (slot, static_cast<ModuleType> (chain.preparedTypes[s]));
    chain.blockInputPeak[s] = 0.0f;
    chain.blockOutputPeak[s] = 0.0f;
    chain.slotInputMeter[s].store (0.0f);
    chain.slotOutputMeter[s].store (0.0f);
}

void TapeEngine::prepareModuleSlot (EffectChainState& chain, int slot, ModuleType type) noexcept
{
    // Only clears state here: everything that allocates was prepared on the message thread
    // (at device start, or when the module was added or moved), so the audio thread never
    // does. It clears the module it leaves and the one it takes up, the only states it may
    // touch: every other state of the slot is the message thread's to prepare or give back.
    clearSlot (chain, slot);
    chain.resetModuleState (slot, type);
    chain.preparedTypes[(size_t) slot] = toInt (type);
}

namespace
{
// No callback runs: each slot's own module is prepared for the rate and cleared, and taken
// as prepared; what other modules held is given back.
void prepareChainForRate (EffectChainState& chain, double rate)
{
    for (int slot = 0; slot < numSlots; ++slot)
    {
        const auto s = (size_t) slot;
        const auto edit = chain.typeEdits[s].load();
        const auto type = chain.slotTypes[s].load();
        chain.releaseModuleMemory (slot, static_cast<ModuleType> (type));
        chain.prepareModuleForRate (slot, static_cast<ModuleType> (type), rate);
        chain.resetSlotState (slot);
        chain.preparedTypes[s] = type;
        chain.takeTypeEdit (s, edit);
        TapeEngine::clearSlot (chain, slot);
    }
}
} // namespace

void TapeEngine::prepareTrackChain (TapeTrack& track)
{
    track.tapeMeter.store (0.0f);
    track.clipped.store (false);
    track.outputMeter.store (0.0f);
    track.outputBlockPeak = 0.0f;
    prepareChainForRate (track.chain, sampleRate);
}

void TapeEngine::prepareSendChain (SendBus& send)
{
    send.meter.store (0.0f);
    send.blockPeak = 0.0f;
    prepareChainForRate (send.chain, sampleRate);
}

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

// A slot's parameters as its module takes them, read once per call.
FilterParams filterParams (const EffectChainState& c, size_t s) noexcept { return { c.filterAmount[s].load (relaxed) }; }

EqParams eqParams (const EffectChainState& c, size_t s) noexcept
{
    EqParams p;
    for (size_t band = 0; band < (size_t) numEqBands; ++band)
        p.bands[band] = { c.eqGain[s][band].load (relaxed), c.eqQ[s][band].load (relaxed), c.eqFrequency[s][band].load (relaxed) };
    return p;
}

CompressorParams compressorParams (const EffectChainState& c, size_t s) noexcept
{
    return { c.compressorThreshold[s].load (relaxed), c.compressorRatio[s].load (relaxed), c.compressorAttack[s].load (relaxed),
             c.compressorRelease[s].load (relaxed), c.compressorMakeup[s].load (relaxed) };
}

NoiseGateParams noiseGateParams (const EffectChainState& c, size_t s) noexcept
{
    return { c.noiseGateThreshold[s].load (relaxed), c.noiseGateRatio[s].load (relaxed), c.noiseGateAttack[s].load (relaxed),
             c.noiseGateRelease[s].load (relaxed) };
}

LimiterParams limiterParams (const EffectChainState& c, size_t s) noexcept
{
    return { c.limiterThreshold[s].load (relaxed), c.limiterRelease[s].load (relaxed) };
}

DelayParams delayParams (const EffectChainState& c, size_t s) noexcept
{
    return { c.delaySync[s].load (relaxed), c.delayDivision[s].load (relaxed), c.delayTime[s].load (relaxed),
             c.delayFeedback[s].load (relaxed), c.delayMix[s].load (relaxed) };
}

ReverbParams reverbParams (const EffectChainState& c, size_t s) noexcept
{
    return { c.reverbSize[s].load (relaxed), c.reverbDamping[s].load (relaxed), c.reverbMix[s].load (relaxed) };
}

ChorusParams chorusParams (const EffectChainState& c, size_t s) noexcept
{
    return { c.chorusSync[s].load (relaxed), c.chorusDivision[s].load (relaxed), c.chorusRate[s].load (relaxed),
             c.chorusDepth[s].load (relaxed), c.chorusCentre[s].load (relaxed), c.chorusFeedback[s].load (relaxed),
             c.chorusMix[s].load (relaxed) };
}

PhaserParams phaserParams (const EffectChainState& c, size_t s) noexcept
{
    return { c.phaserSync[s].load (relaxed), c.phaserDivision[s].load (relaxed), c.phaserRate[s].load (relaxed),
             c.phaserDepth[s].load (relaxed), c.phaserCentre[s].load (relaxed), c.phaserFeedback[s].load (relaxed),
             c.phaserMix[s].load (relaxed) };
}
} // namespace

float TapeEngine::processModuleSample (EffectChainState& chain, int slot, int channel, float x, double rate) noexcept
{
    const auto s = (size_t) slot;
    // A non-finite sample would stay in the module's memories for good.
    x = mixerLaw::finiteOrZero (x);
    chain.blockInputPeak[s] = std::max (chain.blockInputPeak[s], std::abs (x));

    if (chain.bypass[s].load (relaxed))
    {
        chain.blockOutputPeak[s] = std::max (chain.blockOutputPeak[s], std::abs (x));
        return x;
    }

    const auto tempo = bpm.load (relaxed);
    auto y = x;
    switch (static_cast<ModuleType> (chain.preparedTypes[s]))
    {
        case ModuleType::filter: y = chain.filterStates[s].process (channel, x, filterParams (chain, s), rate); break;
        case ModuleType::eq: y = processEq (chain.eqStates[s], channel, x, eqParams (chain, s), rate); break;
        case ModuleType::compressor: y = chain.compressorStates[s].process (channel, x, compressorParams (chain, s), rate); break;
        case ModuleType::noiseGate: y = chain.noiseGateStates[s].process (channel, x, noiseGateParams (chain, s), rate); break;
        case ModuleType::limiter: y = chain.limiterStates[s].process (channel, x, limiterParams (chain, s), rate); break;
        case ModuleType::saturation:
            y = processSaturation (x, chain.saturationMode[s].load (relaxed), chain.saturationDrive[s].load (relaxed));
            break;
        case ModuleType::delay: y = chain.delayStates[s].process (channel, x, delayParams (chain, s), rate, tempo); break;
        case ModuleType::reverb: y = chain.reverbStates[s].process (channel, x, reverbParams (chain, s), rate); break;
        case ModuleType::chorus: y = chain.chorusStates[s].process (channel, x, chorusParams (chain, s), rate, tempo); break;
        case ModuleType::phaser: y = chain.phaserStates[s].process (channel, x, phaserParams (chain, s), rate, tempo); break;
        case ModuleType::spectrumAnalyzer: y = chain.analyserStates[s].process (channel, x, rate); break;
        case ModuleType::utility:
            y = processUtility (channel, x, chain.utilityGain[s].load (relaxed), chain.utilityBalance[s].load (relaxed));
            break;
        case ModuleType::empty:
        default:
            break;
    }

    chain.blockOutputPeak[s] = std::max (chain.blockOutputPeak[s], std::abs (y));
    return y;
}

void TapeEngine::processSlotBlock (EffectChainState& chain, int slot, float* left, float* right, int count, double rate) noexcept
{
    const auto s = (size_t) slot;
    for (int start = 0; start < count; start += moduleSupport::maxBlockFrames)
    {
        const auto n = std::min (moduleSupport::maxBlockFrames, count - start);
        auto* l = left + start;
        auto* r = right + start;

        // A non-finite sample would stay in the module's memories for good.
        float inputPeak = 0.0f;
        for (auto* channel : { l, r })
        {
            for (int i = 0; i < n; ++i)
            {
                channel[i] = mixerLaw::finiteOrZero (channel[i]);
                inputPeak = std::max (inputPeak, std::abs (channel[i]));
            }
        }
        chain.blockInputPeak[s] = std::max (chain.blockInputPeak[s], inputPeak);

        if (chain.bypass[s].load (relaxed))
        {
            chain.blockOutputPeak[s] = std::max (chain.blockOutputPeak[s], inputPeak);
            continue;
        }

        const auto tempo = bpm.load (relaxed);
        switch (static_cast<ModuleType> (chain.preparedTypes[s]))
        {
            case ModuleType::filter: chain.filterStates[s].processBlock (l, r, n, filterParams (chain, s), rate); break;
            case ModuleType::eq: processEqBlock (chain.eqStates[s], l, r, n, eqParams (chain, s), rate); break;
            case ModuleType::compressor: chain.compressorStates[s].processBlock (l, r, n, compressorParams (chain, s), rate); break;
            case ModuleType::noiseGate: chain.noiseGateStates[s].processBlock (l, r, n, noiseGateParams (chain, s), rate); break;
            case ModuleType::limiter: chain.limiterStates[s].processBlock (l, r, n, limiterParams (chain, s), rate); break;
            case ModuleType::saturation:
                processSaturationBlock (l, r, n, chain.saturationMode[s].load (relaxed), chain.saturationDrive[s].load (relaxed));
                break;
            case ModuleType::delay: chain.delayStates[s].processBlock (l, r, n, delayParams (chain, s), rate, tempo); break;
            case ModuleType::reverb: chain.reverbStates[s].processBlock (l, r, n, reverbParams (chain, s), rate); break;
            case ModuleType::chorus: chain.chorusStates[s].processBlock (l, r, n, chorusParams (chain, s), rate, tempo); break;
            case ModuleType::phaser: chain.phaserStates[s].processBlock (l, r, n, phaserParams (chain, s), rate, tempo); break;
            case ModuleType::spectrumAnalyzer: chain.analyserStates[s].processBlock (l, r, n, rate); break;
            case ModuleType::utility:
                processUtilityBlock (l, r, n, chain.utilityGain[s].load (relaxed), chain.utilityBalance[s].load (relaxed));
                break;
            case ModuleType::empty:
            default:
                break;
        }

        float outputPeak = chain.blockOutputPeak[s];
        for (auto* channel : { l, r })
            for (int i = 0; i < n; ++i)
                outputPeak = std::max (outputPeak, std::abs (channel[i]));
        chain.blockOutputPeak[s] = outputPeak;
    }
}

float TapeEngine::processTrackChain (TapeTrack& track, int channel, float x) noexcept
{
    auto y = track.inputGain.load (relaxed) * x;
    for (int s = 0; s < numSlots; ++s)
        if (track.chain.preparedTypes[(size_t) s] != toInt (ModuleType::empty))
            y = processModuleSample (track.chain, s, channel, y, sampleRate);
    return y;
}

void TapeEngine::processTrackChainBlock (TapeTrack& track, float* left, float* right, int count) noexcept
{
    const auto gain = track.inputGain.load (relaxed);
    for (int i = 0; i < count; ++i)
    {
        left[i] = gain * left[i];
        right[i] = gain * right[i];
    }
    runChainBlock (track.chain, left, right, count, sampleRate);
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

void TapeEngine::runChainBlock (EffectChainState& chain, float* left, float* right, int count, double rate) noexcept
{
    for (int s = 0; s < numSlots; ++s)
        if (chain.preparedTypes[(size_t) s] != toInt (ModuleType::empty))
            processSlotBlock (chain, s, left, right, count, rate);
}
