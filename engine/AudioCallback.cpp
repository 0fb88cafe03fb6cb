#include "engine/TapeEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float meterDecay = 0.82f;

inline float finiteOrZero (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

inline int64_t beatOf (int64_t position, double spb) noexcept
{
    return (int64_t) std::floor ((double) position / spb);
}

// The first sample whose beat is `beat`, also when a beat is not a whole number of samples.
int64_t firstSampleOfBeat (int64_t beat, double spb) noexcept
{
    auto p = std::max ((int64_t) std::llround ((double) beat * spb), (int64_t) 0);
    while (p > 0 && beatOf (p - 1, spb) >= beat)
        --p;
    while (beatOf (p, spb) < beat)
        ++p;
    return p;
}
} // namespace

void TapeEngine::audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                                   int numInputChannels,
                                                   float* const* outputChannelData,
                                                   int numOutputChannels,
                                                   int numSamples,
                                                   const juce::AudioIODeviceCallbackContext&)
{
    const juce::ScopedNoDenormals noDenormals;

    if (outputChannelData != nullptr)
        for (int c = 0; c < numOutputChannels; ++c)
            if (outputChannelData[c] != nullptr && numSamples > 0)
                std::fill_n (outputChannelData[c], numSamples, 0.0f);

    if (numSamples <= 0)
        return;

    float* left = (outputChannelData != nullptr && numOutputChannels >= 1) ? outputChannelData[0] : nullptr;
    float* right = (outputChannelData != nullptr && numOutputChannels >= 2) ? outputChannelData[1] : nullptr;
    const auto inputs = inputChannelData != nullptr ? numInputChannels : 0;

    // The period can grow while the device runs (JACK, PipeWire) without a new start:
    // take such a block in pieces of the size everything was prepared for.
    const auto capacity = std::max (blockCapacity, 1);
    for (int offset = 0; offset < numSamples; offset += capacity)
        processBlock (inputChannelData, inputs, left, right, numOutputChannels == 1, offset,
                      std::min (capacity, numSamples - offset));
}

void TapeEngine::processBlock (const float* const* inputs, int numInputs, float* left, float* right,
                               bool monoOutput, int offset, int n) noexcept
{
    // --- block start ---------------------------------------------------------------------
    const auto requestedPosition = locateRequest.exchange (-1.0);
    auto p0 = (int64_t) std::max (playhead.load(), 0.0);
    if (requestedPosition >= 0.0)
    {
        p0 = (int64_t) std::min (requestedPosition, (double) TapeTrack::maxLength);
        playhead.store ((double) p0);
        shownPosition.store ((double) p0);
    }

    const auto tempo = bpm.load();
    const auto bpb = std::max (beatsPerBar.load(), 1);
    const auto metronome = metronomeEnabled.load();

    takeCountInRequest (bpb);

    const auto spb = sampleRate * 60.0 / std::max ((double) tempo, 30.0);

    prepareAllSlots();
    shownPosition.store ((double) p0);

    auto isPlaying = playing.load();
    auto countingIn = takenCountInTicket != 0 && countInTicket.load() == takenCountInTicket;
    if (! countingIn)
        takenCountInTicket = 0;
    auto countInClicks = countingIn && countInClickActive.load();
    const auto isRewinding = rewinding.load();
    const auto isReversing = reversing.load();
    // Reverse is stored after play is cleared, and play is read first: seeing both means
    // a reverse caught half-way. Recording while the tape runs backwards would write over
    // what was just recorded.
    if (isReversing)
        isPlaying = false;
    const auto solo = soloTrack.load();

    int64_t markers[maxLoopMarkers];
    const auto markerCount = copyLoopMarkers (markers);

    if (isPlaying || countingIn)
        wantedChunkCount.store ((int32_t) std::clamp ((p0 + n) / TapeChunk::length + 8, (int64_t) 8, (int64_t) TapeTrack::maxChunks));

    for (auto* chain : allChains())
    {
        chain->blockInputPeak.fill (0.0f);
        chain->blockOutputPeak.fill (0.0f);
    }
    for (auto& t : tracks)
        t.outputBlockPeak = 0.0f;
    for (auto& s : sends)
        s.blockPeak = 0.0f;

    float tapeBlockPeak[numTracks] {};
    bool clipFlag[numTracks] {};
    int64_t writtenEnd[numTracks] {};
    bool fromTrack[numTracks] {};

    auto p = p0;
    bool reachedStart = false;

    // --- per sample ------------------------------------------------------------------------
    for (int i = 0; i < n; ++i)
    {
        const auto sampleIndex = offset + i;

        if (isPlaying)
        {
            const auto cur = beatOf (p, spb);
            int64_t target = 0;
            if (cur != beatOf (p - 1, spb) && findLoopJumpTarget (cur, markers, markerCount, target) && target != cur)
            {
                for (auto& t : tracks)
                {
                    // Compare-and-exchange: a mode the user sets meanwhile is kept.
                    auto mode = t.recordMode.load();
                    if (mode == toInt (RecordMode::replace) || mode == toInt (RecordMode::erase))
                    {
                        auto pending = t.pendingRecordMode.load();
                        t.pendingRecordMode.compare_exchange_strong (pending, 0);
                        t.recordMode.compare_exchange_strong (mode, toInt (RecordMode::off));
                    }
                }
                p = firstSampleOfBeat (target, spb);
            }
        }

        const auto cur = beatOf (p, spb);
        const auto prev = beatOf (p - 1, spb);
        const bool beatStarts = cur != prev;

        if (isPlaying && beatStarts && cur % bpb == 0)
            for (int k = 0; k < numTracks; ++k)
                applyPendingRecordMode (tracks[(size_t) k], k);

        float trackOut[numTracks][2] {};
        float returnShare[numTracks][2] {};
        float masterL = 0.0f, masterR = 0.0f, heardL = 0.0f, heardR = 0.0f;
        float weight[numSends][numTracks] {};
        float totalWeight[numSends] {};
        float heardWeight[numSends] {};

        for (int k = 0; k < numTracks; ++k)
        {
            auto& t = tracks[(size_t) k];
            const auto mode = t.recordMode.load (std::memory_order_relaxed);
            const auto monitor = t.monitorMode.load (std::memory_order_relaxed);
            const auto muted = t.muted.load (std::memory_order_relaxed);
            const auto source = t.inputSource.load (std::memory_order_relaxed);

            const bool audible = (solo < 0 || solo == k) && ! muted;
            const bool armed = mode == toInt (RecordMode::overdub) || mode == toInt (RecordMode::replace);
            const bool takeInput = monitor == toInt (MonitorMode::in) || armed;
            const auto kind = InputSource::kindOf (source);
            fromTrack[k] = takeInput && (kind == InputSource::trackOutput || kind == InputSource::master);

            float tapeL = 0.0f, tapeR = 0.0f;
            if (isPlaying || isReversing)
            {
                tapeL = t.readSample (0, p);
                tapeR = t.readSample (1, p);
            }

            float inL = 0.0f, inR = 0.0f;
            if (takeInput)
            {
                inL = finiteOrZero (processTrackChain (t, 0, readInputSample (k, inputs, numInputs, 0, sampleIndex)));
                inR = finiteOrZero (processTrackChain (t, 1, readInputSample (k, inputs, numInputs, 1, sampleIndex)));
            }

            float preL, preR;
            if (isPlaying && mode == toInt (RecordMode::erase))
            {
                t.writeSample (0, p, 0.0f);
                t.writeSample (1, p, 0.0f);
                preL = preR = 0.0f;
            }
            else if (isPlaying && armed)
            {
                const auto overdub = mode == toInt (RecordMode::overdub);
                const auto vL = finiteOrZero (overdub ? inL + tapeL : inL);
                const auto vR = finiteOrZero (overdub ? inR + tapeR : inR);
                const auto wroteL = t.writeSample (0, p, vL);
                const auto wroteR = t.writeSample (1, p, vR);
                if (wroteL && wroteR)
                {
                    preL = vL;
                    preR = vR;
                    writtenEnd[k] = std::max (writtenEnd[k], p + 1);
                }
                else
                {
                    preL = tapeL;
                    preR = tapeR;
                }
            }
            else
            {
                preL = inL + tapeL;
                preR = inR + tapeR;
            }

            const auto gain = faderGain (k, t.volumeDb.load (std::memory_order_relaxed));
            auto L = gain * preL;
            auto R = gain * preR;

            const auto q = std::clamp (t.pan.load (std::memory_order_relaxed), -1.0f, 1.0f);
            if (q < 0.0f)
                R *= 1.0f + q;
            else if (q > 0.0f)
                L *= 1.0f - q;

            if (audible)
            {
                masterL += L;
                masterR += R;
                trackOut[k][0] = L;
                trackOut[k][1] = R;
                const bool heard = monitor != toInt (MonitorMode::off);
                if (heard)
                {
                    heardL += L;
                    heardR += R;
                }
                if (! fromTrack[k])
                {
                    const auto u = std::abs (L) + std::abs (R);
                    for (int j = 0; j < numSends; ++j)
                    {
                        const auto level = t.sendLevels[(size_t) j].load (std::memory_order_relaxed);
                        if (level > 0.0f)
                        {
                            weight[j][k] = level * u;
                            totalWeight[j] += weight[j][k];
                            if (heard)
                                heardWeight[j] += level * u;
                        }
                    }
                }
            }

            tapeBlockPeak[k] = std::max ({ tapeBlockPeak[k], std::abs (preL), std::abs (preR) });
            clipFlag[k] = clipFlag[k] || std::max (std::abs (preL), std::abs (preR)) > 1.0f;
            t.outputBlockPeak = std::max ({ t.outputBlockPeak, std::abs (L), std::abs (R) });
        }

        for (int j = 0; j < numSends; ++j)
        {
            auto& send = sends[(size_t) j];
            float sendL = 0.0f, sendR = 0.0f;
            for (int k = 0; k < numTracks; ++k)
            {
                const auto level = tracks[(size_t) k].sendLevels[(size_t) j].load (std::memory_order_relaxed);
                if (! fromTrack[k] && level > 0.0f)
                {
                    sendL += level * trackOut[k][0];
                    sendR += level * trackOut[k][1];
                }
            }

            runSendChain (send.chain, sendL, sendR, sampleRate);
            sendL = finiteOrZero (sendL);
            sendR = finiteOrZero (sendR);

            masterL += sendL;
            masterR += sendR;

            // While nothing feeds the send its tail rings on at the share last heard, instead
            // of being cut off the moment its input falls silent.
            auto& share = heardShare[(size_t) j];
            if (totalWeight[j] > 0.0f)
            {
                // Weights that overflowed give no share; a held NaN would mute the device.
                const auto ratio = heardWeight[j] / totalWeight[j];
                if (std::isfinite (ratio))
                    share = std::clamp (ratio, 0.0f, 1.0f);
            }
            heardL += share * sendL;
            heardR += share * sendR;
            send.blockPeak = std::max ({ send.blockPeak, std::abs (share * sendL), std::abs (share * sendR) });

            if (totalWeight[j] > 0.0f)
            {
                for (int k = 0; k < numTracks; ++k)
                {
                    const auto part = weight[j][k] / totalWeight[j];
                    returnShare[k][0] += part * sendL;
                    returnShare[k][1] += part * sendR;
                }
            }
        }

        // Returns join the track outputs only after every send has taken its input, so no
        // send is fed another send's return (the export mixes the same way).
        for (int k = 0; k < numTracks; ++k)
        {
            trackOut[k][0] += returnShare[k][0];
            trackOut[k][1] += returnShare[k][1];
        }

        masterBus[0] = finiteOrZero (masterL);
        masterBus[1] = finiteOrZero (masterR);
        for (int k = 0; k < numTracks; ++k)
        {
            lastTrackOutput[k][0] = finiteOrZero (trackOut[k][0]);
            lastTrackOutput[k][1] = finiteOrZero (trackOut[k][1]);
        }

        // Clicks and count-in.
        if (downbeatClickRequest.exchange (false) && metronome)
            startClick (true);

        const bool countInSounds = countingIn && countInClicks;
        if (metronome || countInSounds)
        {
            if (isPlaying && beatStarts)
            {
                startClick (cur % bpb == 0);
            }
            else if (countInSounds)
            {
                const auto c = countInSampleCounter.load (std::memory_order_relaxed);
                const auto b = (int64_t) std::floor (c / spb);
                const auto bBefore = (int64_t) std::floor ((c - 1.0) / spb);
                if (b != bBefore && b < countInBeats.load (std::memory_order_relaxed))
                    startClick (b == 0);
            }

            const auto r = clickSamplesLeft.load (std::memory_order_relaxed);
            if (r > 0)
            {
                const auto ratio = (float) r / (float) clickLength;
                const auto v = (float) (std::sin (clickPhase) * (double) clickAmplitude * (double) ratio);
                clickSamplesLeft.store (r - 1, std::memory_order_relaxed);
                clickPhase += clickPhaseIncrement;
                heardL += v;
                heardR += v;
            }
        }

        if (countingIn)
        {
            const auto counted = countInSampleCounter.load (std::memory_order_relaxed) + 1.0;
            countInSampleCounter.store (counted, std::memory_order_relaxed);
            if (counted >= (double) countInBeats.load (std::memory_order_relaxed) * spb)
            {
                isPlaying = finishCountIn();
                countingIn = false;
                countInClicks = false;
            }
        }

        heardL = finiteOrZero (heardL);
        heardR = finiteOrZero (heardR);
        if (monoOutput)
        {
            if (left != nullptr)
                left[sampleIndex] = (heardL + heardR) * 0.5f;
        }
        else
        {
            if (left != nullptr)
                left[sampleIndex] = heardL;
            if (right != nullptr)
                right[sampleIndex] = heardR;
        }

        if (isReversing)
        {
            if (p > 0)
                --p;
            else
                reachedStart = true;
        }
        else if (isPlaying)
        {
            ++p;
        }
    }

    // --- block end -------------------------------------------------------------------------
    // An overflowing block shows no peak: an infinite one would never decay.
    for (int k = 0; k < numTracks; ++k)
    {
        auto& t = tracks[(size_t) k];
        t.tapeMeter.store (std::max (t.tapeMeter.load() * meterDecay, finiteOrZero (tapeBlockPeak[k])));
        t.outputMeter.store (std::max (t.outputMeter.load() * meterDecay, finiteOrZero (t.outputBlockPeak)));
        t.clipped.store (clipFlag[k]);

        // Grow to what was written, not to where the block ended: a loop jump or a
        // disarm inside the block must not cut off what was recorded before it.
        if (writtenEnd[k] > t.tapeLength.load())
            t.tapeLength.store ((int32_t) std::min (writtenEnd[k], (int64_t) TapeTrack::maxLength));
    }
    for (auto* chain : allChains())
    {
        for (int s = 0; s < numSlots; ++s)
        {
            chain->slotInputMeter[(size_t) s].store (std::max (chain->slotInputMeter[(size_t) s].load() * meterDecay, finiteOrZero (chain->blockInputPeak[(size_t) s])));
            chain->slotOutputMeter[(size_t) s].store (std::max (chain->slotOutputMeter[(size_t) s].load() * meterDecay, finiteOrZero (chain->blockOutputPeak[(size_t) s])));
        }
    }
    for (auto& s : sends)
        s.meter.store (std::max (s.meter.load() * meterDecay, finiteOrZero (s.blockPeak)));

    if (isPlaying)
    {
        playhead.store ((double) p);
    }
    else if (isReversing)
    {
        p = std::max (p, (int64_t) 0);
        playhead.store ((double) p);
        shownPosition.store ((double) p);
        if (reachedStart || p == 0)
            reversing.store (false);
    }
    else if (isRewinding)
    {
        const auto step = std::max ((int64_t) 512, (int64_t) std::llround ((double) n * 12.0));
        p = std::max (p0 - step, (int64_t) 0);
        playhead.store ((double) p);
        shownPosition.store ((double) p);
        if (p == 0)
            rewinding.store (false);
    }
}

void TapeEngine::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    sampleRate = std::max (device != nullptr ? device->getCurrentSampleRate() : 0.0, 1.0);
    blockCapacity = std::max (device != nullptr ? device->getCurrentBufferSizeSamples() : 0, 256);

    inputChannelMap.fill (-1);
    deviceInputCount = -1;
    if (device != nullptr)
    {
        const auto active = device->getActiveInputChannels();
        int packed = 0;
        for (int channel = 0; channel <= active.getHighestBit() && channel < maxDeviceInputs; ++channel)
            if (active[channel])
                inputChannelMap[(size_t) channel] = (int16_t) packed++;
        // Sources name the device's channels; one that exists but is not enabled is silent.
        deviceInputCount = std::min (std::max (device->getInputChannelNames().size(), active.getHighestBit() + 1), maxDeviceInputs);
    }

    std::fill (&masterBus[0], &masterBus[0] + 2, 0.0f);
    std::fill (&lastTrackOutput[0][0], &lastTrackOutput[0][0] + numTracks * 2, 0.0f);
    faderCache.fill ({ 0.0f, 1.0f });
    heardShare.fill (0.0f);
    wantedChunkCount.store (8);

    clickSamplesLeft.store (0);
    clickPhase = 0.0;
    clickPhaseIncrement = 0.0;
    clickAmplitude = 0.0f;
    countInSampleCounter.store (0.0);
    countInBeats.store (0);

    countInTicket.store (0);
    takenCountInTicket = 0;
    countInRequest.store (false);
    countInRunning.store (false);
    countInClickActive.store (false);
    downbeatClickRequest.store (false);
    clickCounter.store (0);

    for (auto& t : tracks)
        prepareTrackChain (t);
    for (auto& s : sends)
        prepareSendChain (s);

    ensureTapeChunks();
}

void TapeEngine::audioDeviceStopped()
{
    cancelCountIn();
    takenCountInTicket = 0;
    playing.store (false);
    rewinding.store (false);
    reversing.store (false);
    clickSamplesLeft.store (0);
    std::fill (&masterBus[0], &masterBus[0] + 2, 0.0f);
    std::fill (&lastTrackOutput[0][0], &lastTrackOutput[0][0] + numTracks * 2, 0.0f);
    heardShare.fill (0.0f);

    for (auto& s : sends)
        prepareSendChain (s);
}

float TapeEngine::faderGain (int track, float volumeDb) noexcept
{
    // pow() once per change, not once per sample.
    auto& cache = faderCache[(size_t) track];
    if (volumeDb != cache.db)
    {
        cache.db = volumeDb;
        cache.gain = volumeDb > -100.0f ? std::pow (10.0f, volumeDb * 0.05f) : 0.0f;
    }
    return cache.gain;
}
