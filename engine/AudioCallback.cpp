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

// What one block knows: where it started and is, the tempo, the transport as the block
// took it, the marker list, and the peaks and extents it gathers.
struct TapeEngine::Block
{
    int64_t p0 = 0, p = 0;
    int n = 0;
    double spb = 1.0;
    int32_t bpb = 1;
    bool metronome = false;
    bool isPlaying = false, countingIn = false, countInClicks = false;
    bool isRewinding = false, isReversing = false, reachedStart = false;
    int32_t solo = -1;
    int64_t markers[maxLoopMarkers];
    int32_t markerCount = 0;
    float tapeBlockPeak[numTracks] {};
    bool clipFlag[numTracks] {};
    int64_t writtenEnd[numTracks] {};
};

// The sums of one sample frame.
struct TapeEngine::SampleMix
{
    float trackOut[numTracks][2] {};
    bool fromTrack[numTracks] {};
    float masterL = 0.0f, masterR = 0.0f, heardL = 0.0f, heardR = 0.0f;
    float weight[numSends][numTracks] {};
    float totalWeight[numSends] {};
    float heardWeight[numSends] {};
};

void TapeEngine::processBlock (const float* const* inputs, int numInputs, float* left, float* right,
                               bool monoOutput, int offset, int n) noexcept
{
    Block block;
    block.n = n;
    beginBlock (block);

    for (int i = 0; i < n; ++i)
    {
        const auto sampleIndex = offset + i;

        if (block.isPlaying)
            jumpAtLoopMarker (block);

        const auto beat = beatOf (block.p, block.spb);
        const bool beatStarts = beat != beatOf (block.p - 1, block.spb);

        if (block.isPlaying && beatStarts && beat % block.bpb == 0)
            for (int k = 0; k < numTracks; ++k)
                applyPendingRecordMode (tracks[(size_t) k], k);

        SampleMix mix;
        for (int k = 0; k < numTracks; ++k)
            mixTrack (block, mix, k, inputs, numInputs, sampleIndex);
        mixSends (mix);

        masterBus[0] = finiteOrZero (mix.masterL);
        masterBus[1] = finiteOrZero (mix.masterR);
        for (int k = 0; k < numTracks; ++k)
        {
            lastTrackOutput[k][0] = finiteOrZero (mix.trackOut[k][0]);
            lastTrackOutput[k][1] = finiteOrZero (mix.trackOut[k][1]);
        }

        soundClicksAndCountIn (block, mix, beat, beatStarts);

        const auto heardL = finiteOrZero (mix.heardL);
        const auto heardR = finiteOrZero (mix.heardR);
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

        if (block.isReversing)
        {
            if (block.p > 0)
                --block.p;
            else
                block.reachedStart = true;
        }
        else if (block.isPlaying)
        {
            ++block.p;
        }
    }

    endBlock (block);
}

void TapeEngine::beginBlock (Block& block) noexcept
{
    const auto requestedPosition = locateRequest.exchange (-1.0);
    block.p0 = (int64_t) std::max (playhead.load(), 0.0);
    if (requestedPosition >= 0.0)
    {
        block.p0 = (int64_t) std::min (requestedPosition, (double) TapeTrack::maxLength);
        playhead.store ((double) block.p0);
        shownPosition.store ((double) block.p0);
    }

    const auto tempo = bpm.load();
    block.bpb = std::max (beatsPerBar.load(), 1);
    block.metronome = metronomeEnabled.load();

    takeCountInRequest (block.bpb);

    block.spb = sampleRate * 60.0 / std::max ((double) tempo, 30.0);

    prepareAllSlots();
    shownPosition.store ((double) block.p0);

    block.isPlaying = playing.load();
    block.countingIn = takenCountInTicket != 0 && countInTicket.load() == takenCountInTicket;
    if (! block.countingIn)
        takenCountInTicket = 0;
    block.countInClicks = block.countingIn && countInClickActive.load();
    block.isRewinding = rewinding.load();
    block.isReversing = reversing.load();
    // Reverse is stored after play is cleared, and play is read first: seeing both means
    // a reverse caught half-way. Recording while the tape runs backwards would write over
    // what was just recorded.
    if (block.isReversing)
        block.isPlaying = false;
    block.solo = soloTrack.load();
    block.markerCount = copyLoopMarkers (block.markers);

    if (block.isPlaying || block.countingIn)
        wantedChunkCount.store ((int32_t) std::clamp ((block.p0 + block.n) / TapeChunk::length + 8,
                                                      (int64_t) 8, (int64_t) TapeTrack::maxChunks));

    for (auto* chain : allChains())
    {
        chain->blockInputPeak.fill (0.0f);
        chain->blockOutputPeak.fill (0.0f);
    }
    for (auto& t : tracks)
        t.outputBlockPeak = 0.0f;
    for (auto& s : sends)
        s.blockPeak = 0.0f;

    block.p = block.p0;
}

void TapeEngine::jumpAtLoopMarker (Block& block) noexcept
{
    const auto beat = beatOf (block.p, block.spb);
    int64_t target = 0;
    if (beat == beatOf (block.p - 1, block.spb) || ! findLoopJumpTarget (beat, block.markers, block.markerCount, target)
        || target == beat)
        return;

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
    block.p = firstSampleOfBeat (target, block.spb);
}

void TapeEngine::mixTrack (Block& block, SampleMix& mix, int k, const float* const* inputs, int numInputs,
                           int sampleIndex) noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
    auto& t = tracks[(size_t) k];
    const auto p = block.p;
    const auto mode = t.recordMode.load (relaxed);
    const auto monitor = t.monitorMode.load (relaxed);
    const auto source = t.inputSource.load (relaxed);

    const bool audible = (block.solo < 0 || block.solo == k) && ! t.muted.load (relaxed);
    const bool armed = mode == toInt (RecordMode::overdub) || mode == toInt (RecordMode::replace);
    const bool takeInput = monitor == toInt (MonitorMode::in) || armed;
    const auto kind = InputSource::kindOf (source);
    mix.fromTrack[k] = takeInput && (kind == InputSource::trackOutput || kind == InputSource::master);

    float tapeL = 0.0f, tapeR = 0.0f;
    if (block.isPlaying || block.isReversing)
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

    // What the track plays before its fader: the tape, with the input as recorded or monitored.
    float preL, preR;
    if (block.isPlaying && mode == toInt (RecordMode::erase))
    {
        t.writeSample (0, p, 0.0f);
        t.writeSample (1, p, 0.0f);
        preL = preR = 0.0f;
    }
    else if (block.isPlaying && armed)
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
            block.writtenEnd[k] = std::max (block.writtenEnd[k], p + 1);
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

    const auto gain = faderGain (k, t.volumeDb.load (relaxed));
    auto L = gain * preL;
    auto R = gain * preR;

    const auto q = std::clamp (t.pan.load (relaxed), -1.0f, 1.0f);
    if (q < 0.0f)
        R *= 1.0f + q;
    else if (q > 0.0f)
        L *= 1.0f - q;

    if (audible)
    {
        mix.masterL += L;
        mix.masterR += R;
        mix.trackOut[k][0] = L;
        mix.trackOut[k][1] = R;
        const bool heard = monitor != toInt (MonitorMode::off);
        if (heard)
        {
            mix.heardL += L;
            mix.heardR += R;
        }
        if (! mix.fromTrack[k])
        {
            const auto u = std::abs (L) + std::abs (R);
            for (int j = 0; j < numSends; ++j)
            {
                const auto level = t.sendLevels[(size_t) j].load (relaxed);
                if (level > 0.0f)
                {
                    mix.weight[j][k] = level * u;
                    mix.totalWeight[j] += mix.weight[j][k];
                    if (heard)
                        mix.heardWeight[j] += level * u;
                }
            }
        }
    }

    // Muted and solo-excluded tracks still move their meters.
    block.tapeBlockPeak[k] = std::max ({ block.tapeBlockPeak[k], std::abs (preL), std::abs (preR) });
    block.clipFlag[k] = block.clipFlag[k] || std::max (std::abs (preL), std::abs (preR)) > 1.0f;
    t.outputBlockPeak = std::max ({ t.outputBlockPeak, std::abs (L), std::abs (R) });
}

void TapeEngine::mixSends (SampleMix& mix) noexcept
{
    float returnShare[numTracks][2] {};

    for (int j = 0; j < numSends; ++j)
    {
        auto& send = sends[(size_t) j];
        float sendL = 0.0f, sendR = 0.0f;
        for (int k = 0; k < numTracks; ++k)
        {
            const auto level = tracks[(size_t) k].sendLevels[(size_t) j].load (std::memory_order_relaxed);
            if (! mix.fromTrack[k] && level > 0.0f)
            {
                sendL += level * mix.trackOut[k][0];
                sendR += level * mix.trackOut[k][1];
            }
        }

        runSendChain (send.chain, sendL, sendR, sampleRate);
        sendL = finiteOrZero (sendL);
        sendR = finiteOrZero (sendR);

        mix.masterL += sendL;
        mix.masterR += sendR;

        // While nothing feeds the send its tail rings on at the share last heard, instead
        // of being cut off the moment its input falls silent.
        auto& share = heardShare[(size_t) j];
        if (mix.totalWeight[j] > 0.0f)
        {
            // Weights that overflowed give no share; a held NaN would mute the device.
            const auto ratio = mix.heardWeight[j] / mix.totalWeight[j];
            if (std::isfinite (ratio))
                share = std::clamp (ratio, 0.0f, 1.0f);
        }
        mix.heardL += share * sendL;
        mix.heardR += share * sendR;
        send.blockPeak = std::max ({ send.blockPeak, std::abs (share * sendL), std::abs (share * sendR) });

        if (mix.totalWeight[j] > 0.0f)
        {
            for (int k = 0; k < numTracks; ++k)
            {
                const auto part = mix.weight[j][k] / mix.totalWeight[j];
                returnShare[k][0] += part * sendL;
                returnShare[k][1] += part * sendR;
            }
        }
    }

    // Returns join the track outputs only after every send has taken its input, so no
    // send is fed another send's return (the export mixes the same way).
    for (int k = 0; k < numTracks; ++k)
    {
        mix.trackOut[k][0] += returnShare[k][0];
        mix.trackOut[k][1] += returnShare[k][1];
    }
}

void TapeEngine::soundClicksAndCountIn (Block& block, SampleMix& mix, int64_t beat, bool beatStarts) noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;

    if (downbeatClickRequest.exchange (false) && block.metronome)
        startClick (true);

    const bool countInSounds = block.countingIn && block.countInClicks;
    if (block.metronome || countInSounds)
    {
        if (block.isPlaying && beatStarts)
        {
            startClick (beat % block.bpb == 0);
        }
        else if (countInSounds)
        {
            const auto c = countInSampleCounter.load (relaxed);
            const auto b = (int64_t) std::floor (c / block.spb);
            const auto bBefore = (int64_t) std::floor ((c - 1.0) / block.spb);
            if (b != bBefore && b < countInBeats.load (relaxed))
                startClick (b == 0);
        }

        const auto r = clickSamplesLeft.load (relaxed);
        if (r > 0)
        {
            const auto ratio = (float) r / (float) clickLength;
            const auto v = (float) (std::sin (clickPhase) * (double) clickAmplitude * (double) ratio);
            clickSamplesLeft.store (r - 1, relaxed);
            clickPhase += clickPhaseIncrement;
            mix.heardL += v;
            mix.heardR += v;
        }
    }

    if (block.countingIn)
    {
        const auto counted = countInSampleCounter.load (relaxed) + 1.0;
        countInSampleCounter.store (counted, relaxed);
        if (counted >= (double) countInBeats.load (relaxed) * block.spb)
        {
            block.isPlaying = finishCountIn();
            block.countingIn = false;
            block.countInClicks = false;
        }
    }
}

void TapeEngine::endBlock (Block& block) noexcept
{
    // An overflowing block shows no peak: an infinite one would never decay.
    for (int k = 0; k < numTracks; ++k)
    {
        auto& t = tracks[(size_t) k];
        t.tapeMeter.store (std::max (t.tapeMeter.load() * meterDecay, finiteOrZero (block.tapeBlockPeak[k])));
        t.outputMeter.store (std::max (t.outputMeter.load() * meterDecay, finiteOrZero (t.outputBlockPeak)));
        t.clipped.store (block.clipFlag[k]);

        // Grow to what was written, not to where the block ended: a loop jump or a
        // disarm inside the block must not cut off what was recorded before it.
        if (block.writtenEnd[k] > t.tapeLength.load())
            t.tapeLength.store ((int32_t) std::min (block.writtenEnd[k], (int64_t) TapeTrack::maxLength));
    }
    for (auto* chain : allChains())
    {
        for (size_t s = 0; s < (size_t) numSlots; ++s)
        {
            chain->slotInputMeter[s].store (std::max (chain->slotInputMeter[s].load() * meterDecay, finiteOrZero (chain->blockInputPeak[s])));
            chain->slotOutputMeter[s].store (std::max (chain->slotOutputMeter[s].load() * meterDecay, finiteOrZero (chain->blockOutputPeak[s])));
        }
    }
    for (auto& s : sends)
        s.meter.store (std::max (s.meter.load() * meterDecay, finiteOrZero (s.blockPeak)));

    auto p = block.p;
    if (block.isPlaying)
    {
        playhead.store ((double) p);
    }
    else if (block.isReversing)
    {
        p = std::max (p, (int64_t) 0);
        playhead.store ((double) p);
        shownPosition.store ((double) p);
        if (block.reachedStart || p == 0)
            reversing.store (false);
    }
    else if (block.isRewinding)
    {
        const auto step = std::max ((int64_t) 512, (int64_t) std::llround ((double) block.n * 12.0));
        p = std::max (block.p0 - step, (int64_t) 0);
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

// May arrive on any thread: JACK calls it from its own when its server goes away. The
// device has stopped calling the callback by then, so the audio thread's own state is free
// to reset; the rest are atomics. Nothing here allocates or prepares: the send tails are
// cleared with the audio thread's own reset, and the next start prepares every chain.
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

    for (auto& send : sends)
    {
        send.meter.store (0.0f);
        send.blockPeak = 0.0f;
        for (int slot = 0; slot < numSlots; ++slot)
            clearSlot (send.chain, slot);
    }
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
