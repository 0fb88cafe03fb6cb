/*
 * Runs the engine's effect chains sample by sample and brings their slots up to date with what the
 * message thread stored. prepareAllSlots compares each slot's stored type with the type the audio
 * thread last prepared. Where they differ, or a reset was asked for, it clears the slot's DSP
 * state and takes up the stored type. processTrackChain and runSendChain then push samples through
 * each non-empty slot in order via processModuleSample, which reads every parameter afresh from
 * the atomics and keeps per-slot input and output peaks. The prepare functions set a whole chain
 * up for the engine's sample rate and zero its meters.
 */
#include "engine/TapeEngine.h"

#include "engine/MixerLaw.h"

#include <algorithm>
#include <cmath>

// Track chains come first, in track order, then the send chains, and prepareAllSlots visits them
// in this order.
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
            // The reset request is taken whether or not it is acted on, so one request causes at
            // most one re-prepare. A swap that leaves the type unchanged is still seen through
            // this flag.
            const auto requested = chain->slotResetRequest[(size_t) s].exchange (false);
            if (requested || type != chain->preparedTypes[(size_t) s])
                prepareModuleSlot (*chain, s, static_cast<ModuleType> (type));
        }
    }
}

// Resets the DSP state of every module type in the slot, not only the one it holds, and zeroes its
// block peaks and published meters, so the next sample starts from silence.
void TapeEngine::clearSlot (EffectChainState& chain, int slot) noexcept
{
    const auto s = (size_t) slot;
    chain.resetSlotState (slot);
    chain.blockInputPeak[s] = 0.0f;
    chain.blockOutputPeak[s] = 0.0f;
    chain.slotInputMeter[s].store (0.0f);
    chain.slotOutputMeter[s].store (0.0f);
}

void TapeEngine::prepareModuleSlot (EffectChainState& chain, int slot, ModuleType type) noexcept
{
    // Only clears state here: everything that allocates was prepared on the message thread
    // (at device start, or when the module was added), so the audio thread never does.
    clearSlot (chain, slot);
    // Recorded only after clearing: processModuleSample dispatches on preparedTypes, never on
    // slotTypes, so the audio thread runs a type only once its state has been cleared here.
    chain.preparedTypes[(size_t) slot] = toInt (type);
}

namespace
{
// For each slot, the chain's state is first set up for the rate and then cleared, so nothing a
// slot held before the rate change is heard.
void prepareChainForRate (EffectChainState& chain, double rate)
{
    for (int slot = 0; slot < numSlots; ++slot)
    {
        chain.prepareSlotForRate (slot, rate);
        TapeEngine::clearSlot (chain, slot);
    }
}
} // namespace

// Zeroes the track's tape and output meters and its clip flag, then prepares its chain at the
// engine's current sampleRate.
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

float TapeEngine::processModuleSample (EffectChainState& chain, int slot, int channel, float x, double rate) noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
    const auto s = (size_t) slot;
    // A non-finite sample would stay in the module's memories for good.
    x = mixerLaw::finiteOrZero (x);
    // The input peak is taken after the finite check, so a NaN or infinity shows as 0 on the
    // meter.
    chain.blockInputPeak[s] = std::max (chain.blockInputPeak[s], std::abs (x));

    // A bypassed slot returns the sample untouched and leaves the module's state as it was; its
    // output peak then equals its input peak.
    if (chain.bypass[s].load (relaxed))
    {
        chain.blockOutputPeak[s] = std::max (chain.blockOutputPeak[s], std::abs (x));
        return x;
    }

    auto y = x;
    // Parameters are loaded relaxed on every sample, so a stored change is heard from the next
    // sample on. Different parameters of one module may take effect on different samples.
    switch (static_cast<ModuleType> (chain.preparedTypes[s]))
    {
        case ModuleType::filter:
            y = chain.filterStates[s].process (channel, x, { chain.filterAmount[s].load (relaxed) }, rate);
            break;

        case ModuleType::eq:
        {
            // Gathers gain, Q and frequency of every band into one EqParams before calling
            // processEq.
            EqParams p;
            for (size_t band = 0; band < (size_t) numEqBands; ++band)
                p.bands[band] = { chain.eqGain[s][band].load (relaxed), chain.eqQ[s][band].load (relaxed),
                                  chain.eqFrequency[s][band].load (relaxed) };
            y = processEq (chain.eqStates[s], channel, x, p, rate);
            break;
        }

        case ModuleType::compressor:
            y = chain.compressorStates[s].process (channel, x,
                                                   { chain.compressorThreshold[s].load (relaxed), chain.compressorRatio[s].load (relaxed),
                                                     chain.compressorAttack[s].load (relaxed), chain.compressorRelease[s].load (relaxed),
                                                     chain.compressorMakeup[s].load (relaxed) },
                                                   rate);
            break;

        case ModuleType::noiseGate:
            y = chain.noiseGateStates[s].process (channel, x,
                                                  { chain.noiseGateThreshold[s].load (relaxed), chain.noiseGateRatio[s].load (relaxed),
                                                    chain.noiseGateAttack[s].load (relaxed), chain.noiseGateRelease[s].load (relaxed) },
                                                  rate);
            break;

        case ModuleType::limiter:
            y = chain.limiterStates[s].process (channel, x, { chain.limiterThreshold[s].load (relaxed), chain.limiterRelease[s].load (relaxed) },
                                                rate);
            break;

        case ModuleType::saturation:
            y = processSaturation (x, chain.saturationMode[s].load (relaxed), chain.saturationDrive[s].load (relaxed));
            break;

        case ModuleType::delay:
            // Delay, chorus and phaser also receive the engine's bpm alongside their sync flag and
            // division.
            y = chain.delayStates[s].process (channel, x,
                                              { chain.delaySync[s].load (relaxed), chain.delayDivision[s].load (relaxed),
                                                chain.delayTime[s].load (relaxed), chain.delayFeedback[s].load (relaxed),
                                                chain.delayMix[s].load (relaxed) },
                                              rate, bpm.load (relaxed));
            break;

        case ModuleType::reverb:
            y = chain.reverbStates[s].process (channel, x,
                                               { chain.reverbSize[s].load (relaxed), chain.reverbDamping[s].load (relaxed),
                                                 chain.reverbMix[s].load (relaxed) },
                                               rate);
            break;

        case ModuleType::chorus:
            y = chain.chorusStates[s].process (channel, x,
                                               { chain.chorusSync[s].load (relaxed), chain.chorusDivision[s].load (relaxed),
                                                 chain.chorusRate[s].load (relaxed), chain.chorusDepth[s].load (relaxed),
                                                 chain.chorusCentre[s].load (relaxed), chain.chorusFeedback[s].load (relaxed),
                                                 chain.chorusMix[s].load (relaxed) },
                                               rate, bpm.load (relaxed));
            break;

        case ModuleType::phaser:
            y = chain.phaserStates[s].process (channel, x,
                                               { chain.phaserSync[s].load (relaxed), chain.phaserDivision[s].load (relaxed),
                                                 chain.phaserRate[s].load (relaxed), chain.phaserDepth[s].load (relaxed),
                                                 chain.phaserCentre[s].load (relaxed), chain.phaserFeedback[s].load (relaxed),
                                                 chain.phaserMix[s].load (relaxed) },
                                               rate, bpm.load (relaxed));
            break;

        case ModuleType::spectrumAnalyzer:
            y = chain.analyserStates[s].process (channel, x, rate);
            break;

        case ModuleType::utility:
            y = processUtility (channel, x, chain.utilityGain[s].load (relaxed), chain.utilityBalance[s].load (relaxed));
            break;

        // An empty slot, or a type value the switch does not name, passes the sample through
        // unchanged; its peaks still record it.
        case ModuleType::empty:
        default:
            break;
    }

    chain.blockOutputPeak[s] = std::max (chain.blockOutputPeak[s], std::abs (y));
    return y;
}

float TapeEngine::processTrackChain (TapeTrack& track, int channel, float x) noexcept
{
    // Input gain is applied before the first slot, so every slot's input peak includes it.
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
        // Within each slot the left sample goes through on channel 0 before the right on channel
        // 1, so both channels pass a slot before either reaches the next.
        left = processModuleSample (chain, s, 0, left, rate);
        right = processModuleSample (chain, s, 1, right, rate);
    }
}
