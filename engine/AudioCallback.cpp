#include "engine/TapeEngine.h"

#include "engine/MixerLaw.h"

#include <algorithm>
#include <cmath>

using mixerLaw::finiteOrZero;
using mixerLaw::StereoSample;

namespace
{
constexpr float meterDecay = 0.82f; // per block, whatever its length

// Fast rewind runs at this many times real time, and moves at least the shortest step per
// block, so that a device with tiny blocks still winds quickly.
constexpr double rewindSpeed = 12.0;
constexpr int64_t shortestRewindStep = 512;

inline int64_t beatOf (int64_t position, double samplesPerBeat) noexcept
{
    return (int64_t) std::floor ((double) position / samplesPerBeat);
}

// The first sample whose beat is `beat`, also when a beat is not a whole number of samples.
int64_t firstSampleOfBeat (int64_t beat, double samplesPerBeat) noexcept
{
    auto position = std::max ((int64_t) std::llround ((double) beat * samplesPerBeat), (int64_t) 0);
    while (position > 0 && beatOf (position - 1, samplesPerBeat) >= beat)
        --position;
    while (beatOf (position, samplesPerBeat) < beat)
        ++position;
    return position;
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
    int64_t startPosition = 0; // on the tape, in samples
    int64_t position = 0;      // of the sample being processed
    int length = 0;            // in samples
    double samplesPerBeat = 1.0;
    int32_t beatsPerBar = 1;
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
    StereoSample trackOut[numTracks];
    bool fromTrack[numTracks] {}; // takes its input from a track or the master: feeds no send
    StereoSample master, heard;
    // Each track's weight in a send's input, their total, and the total of the heard tracks.
    float weight[numSends][numTracks] {};
    float totalWeight[numSends] {};
    float heardWeight[numSends] {};
};

void TapeEngine::processBlock (const float* const* inputs, int numInputs, float* left, float* right,
                               bool monoOutput, int offset, int length) noexcept
{
    Block block;
    block.length = length;
    beginBlock (block);

    for (int i = 0; i < length; ++i)
    {
        const auto sampleIndex = offset + i;

        if (block.isPlaying)
            jumpAtLoopMarker (block);

        const auto beat = beatOf (block.position, block.samplesPerBeat);
        const bool beatStarts = beat != beatOf (block.position - 1, block.samplesPerBeat);

        if (block.isPlaying && beatStarts && beat % block.beatsPerBar == 0)
            for (int track = 0; track < numTracks; ++track)
                applyPendingRecordMode (tracks[(size_t) track], track);

        SampleMix mix;
        for (int track = 0; track < numTracks; ++track)
            mixTrack (block, mix, track, inputs, numInputs, sampleIndex);
        mixSends (mix);

        masterBus[0] = finiteOrZero (mix.master.left);
        masterBus[1] = finiteOrZero (mix.master.right);
        for (int track = 0; track < numTracks; ++track)
        {
            lastTrackOutput[track][0] = finiteOrZero (mix.trackOut[track].left);
            lastTrackOutput[track][1] = finiteOrZero (mix.trackOut[track].right);
        }

        soundClicksAndCountIn (block, mix, beat, beatStarts);

        const auto heardLeft = finiteOrZero (mix.heard.left);
        const auto heardRight = finiteOrZero (mix.heard.right);
        if (monoOutput)
        {
            if (left != nullptr)
                left[sampleIndex] = (heardLeft + heardRight) * 0.5f;
        }
        else
        {
            if (left != nullptr)
                left[sampleIndex] = heardLeft;
            if (right != nullptr)
                right[sampleIndex] = heardRight;
        }

        if (block.isReversing)
        {
            if (block.position > 0)
                --block.position;
            else
                block.reachedStart = true;
        }
        else if (block.isPlaying)
        {
            ++block.position;
        }
    }

    endBlock (block);
}

void TapeEngine::beginBlock (Block& block) noexcept
{
    const auto requestedPosition = locateRequest.exchange (-1.0);
    block.startPosition = (int64_t) std::max (playhead.load(), 0.0);
    if (requestedPosition >= 0.0)
    {
        block.startPosition = (int64_t) std::min (requestedPosition, (double) TapeTrack::maxLength);
        playhead.store ((double) block.startPosition);
        shownPosition.store ((double) block.startPosition);
    }

    const auto tempo = bpm.load();
    block.beatsPerBar = std::max (beatsPerBar.load(), 1);
    block.metronome = metronomeEnabled.load();

    takeCountInRequest (block.beatsPerBar);

    block.samplesPerBeat = ::samplesPerBeat (sampleRate, tempo);

    prepareAllSlots();
    shownPosition.store ((double) block.startPosition);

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
        wantedChunkCount.store (TapeTrack::chunksToReach (block.startPosition + block.length));

    for (auto* chain : allChains())
    {
        chain->blockInputPeak.fill (0.0f);
        chain->blockOutputPeak.fill (0.0f);
    }
    for (auto& t : tracks)
        t.outputBlockPeak = 0.0f;
    for (auto& s : sends)
        s.blockPeak = 0.0f;

    block.position = block.startPosition;
}

void TapeEngine::jumpAtLoopMarker (Block& block) noexcept
{
    const auto beat = beatOf (block.position, block.samplesPerBeat);
    int64_t target = 0;
    if (beat == beatOf (block.position - 1, block.samplesPerBeat)
        || ! findLoopJumpTarget (beat, block.markers, block.markerCount, target) || target == beat)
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
    block.position = firstSampleOfBeat (target, block.samplesPerBeat);
}

void TapeEngine::mixTrack (Block& block, SampleMix& mix, int track, const float* const* inputs, int numInputs,
                           int sampleIndex) noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
    auto& t = tracks[(size_t) track];
    const auto position = block.position;
    const auto mode = t.recordMode.load (relaxed);
    const auto monitor = t.monitorMode.load (relaxed);
    const auto source = t.inputSource.load (relaxed);

    const bool audible = mixerLaw::isAudible (track, block.solo, t.muted.load (relaxed));
    const bool armed = mode == toInt (RecordMode::overdub) || mode == toInt (RecordMode::replace);
    const bool takeInput = monitor == toInt (MonitorMode::in) || armed;
    const auto kind = InputSource::kindOf (source);
    mix.fromTrack[track] = takeInput && (kind == InputSource::trackOutput || kind == InputSource::master);

    StereoSample tape;
    if (block.isPlaying || block.isReversing)
        tape = { t.readSample (0, position), t.readSample (1, position) };

    StereoSample input;
    if (takeInput)
    {
        input.left = finiteOrZero (processTrackChain (t, 0, readInputSample (track, inputs, numInputs, 0, sampleIndex)));
        input.right = finiteOrZero (processTrackChain (t, 1, readInputSample (track, inputs, numInputs, 1, sampleIndex)));
    }

    // What the track plays before its fader: the tape, with the input as recorded or monitored.
    StereoSample preFader;
    if (block.isPlaying && mode == toInt (RecordMode::erase))
    {
        t.writeSample (0, position, 0.0f);
        t.writeSample (1, position, 0.0f);
    }
    else if (block.isPlaying && armed)
    {
        const auto overdub = mode == toInt (RecordMode::overdub);
        const StereoSample recorded { finiteOrZero (overdub ? input.left + tape.left : input.left),
                                      finiteOrZero (overdub ? input.right + tape.right : input.right) };
        const auto wroteLeft = t.writeSample (0, position, recorded.left);
        const auto wroteRight = t.writeSample (1, position, recorded.right);
        if (wroteLeft && wroteRight)
        {
            preFader = recorded;
            block.writtenEnd[track] = std::max (block.writtenEnd[track], position + 1);
        }
        else
        {
            preFader = tape;
        }
    }
    else
    {
        preFader = { input.left + tape.left, input.right + tape.right };
    }

    const auto out = mixerLaw::stripOutput (preFader, faderGain (track, t.volumeDb.load (relaxed)), t.pan.load (relaxed));

    if (audible)
    {
        mix.master.left += out.left;
        mix.master.right += out.right;
        mix.trackOut[track] = out;
        const bool heard = monitor != toInt (MonitorMode::off);
        if (heard)
        {
            mix.heard.left += out.left;
            mix.heard.right += out.right;
        }
        if (! mix.fromTrack[track])
        {
            // A send's return is shared out by how much each track put into it.
            const auto outputSize = std::abs (out.left) + std::abs (out.right);
            for (int send = 0; send < numSends; ++send)
            {
                const auto level = t.sendLevels[(size_t) send].load (relaxed);
                if (level > 0.0f)
                {
                    mix.weight[send][track] = level * outputSize;
                    mix.totalWeight[send] += mix.weight[send][track];
                    if (heard)
                        mix.heardWeight[send] += level * outputSize;
                }
            }
        }
    }

    // Muted and solo-excluded tracks still move their meters.
    block.tapeBlockPeak[track] = std::max ({ block.tapeBlockPeak[track], std::abs (preFader.left), std::abs (preFader.right) });
    block.clipFlag[track] = block.clipFlag[track] || std::max (std::abs (preFader.left), std::abs (preFader.right)) > 1.0f;
    t.outputBlockPeak = std::max ({ t.outputBlockPeak, std::abs (out.left), std::abs (out.right) });
}

void TapeEngine::mixSends (SampleMix& mix) noexcept
{
    StereoSample returnShare[numTracks];

    for (int send = 0; send < numSends; ++send)
    {
        auto& bus = sends[(size_t) send];
        StereoSample sendSignal;
        for (int track = 0; track < numTracks; ++track)
            if (! mix.fromTrack[track])
                mixerLaw::feedSend (sendSignal, mix.trackOut[track],
                                    tracks[(size_t) track].sendLevels[(size_t) send].load (std::memory_order_relaxed));

        runSendChain (bus.chain, sendSignal.left, sendSignal.right, sampleRate);
        sendSignal = { finiteOrZero (sendSignal.left), finiteOrZero (sendSignal.right) };

        mix.master.left += sendSignal.left;
        mix.master.right += sendSignal.right;

        // While nothing feeds the send its tail rings on at the share last heard, instead
        // of being cut off the moment its input falls silent.
        auto& share = heardShare[(size_t) send];
        if (mix.totalWeight[send] > 0.0f)
        {
            // Weights that overflowed give no share; a held NaN would mute the device.
            const auto ratio = mix.heardWeight[send] / mix.totalWeight[send];
            if (std::isfinite (ratio))
                share = std::clamp (ratio, 0.0f, 1.0f);
        }
        mix.heard.left += share * sendSignal.left;
        mix.heard.right += share * sendSignal.right;
        bus.blockPeak = std::max ({ bus.blockPeak, std::abs (share * sendSignal.left), std::abs (share * sendSignal.right) });

        if (mix.totalWeight[send] > 0.0f)
        {
            for (int track = 0; track < numTracks; ++track)
            {
                const auto part = mix.weight[send][track] / mix.totalWeight[send];
                returnShare[track].left += part * sendSignal.left;
                returnShare[track].right += part * sendSignal.right;
            }
        }
    }

    // Returns join the track outputs only after every send has taken its input, so no
    // send is fed another send's return (the export mixes the same way).
    for (int track = 0; track < numTracks; ++track)
    {
        mix.trackOut[track].left += returnShare[track].left;
        mix.trackOut[track].right += returnShare[track].right;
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
            startClick (beat % block.beatsPerBar == 0);
        }
        else if (countInSounds)
        {
            const auto counted = countInSampleCounter.load (relaxed);
            const auto countInBeat = (int64_t) std::floor (counted / block.samplesPerBeat);
            const auto beatBefore = (int64_t) std::floor ((counted - 1.0) / block.samplesPerBeat);
            if (countInBeat != beatBefore && countInBeat < countInBeats.load (relaxed))
                startClick (countInBeat == 0);
        }

        const auto remaining = clickSamplesLeft.load (relaxed);
        if (remaining > 0)
        {
            const auto envelope = (float) remaining / (float) clickLength;
            const auto click = (float) (std::sin (clickPhase) * (double) clickAmplitude * (double) envelope);
            clickSamplesLeft.store (remaining - 1, relaxed);
            clickPhase += clickPhaseIncrement;
            mix.heard.left += click;
            mix.heard.right += click;
        }
    }

    if (block.countingIn)
    {
        const auto counted = countInSampleCounter.load (relaxed) + 1.0;
        countInSampleCounter.store (counted, relaxed);
        if (counted >= (double) countInBeats.load (relaxed) * block.samplesPerBeat)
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
    for (int track = 0; track < numTracks; ++track)
    {
        auto& t = tracks[(size_t) track];
        t.tapeMeter.store (std::max (t.tapeMeter.load() * meterDecay, finiteOrZero (block.tapeBlockPeak[track])));
        t.outputMeter.store (std::max (t.outputMeter.load() * meterDecay, finiteOrZero (t.outputBlockPeak)));
        t.clipped.store (block.clipFlag[track]);

        // Grow to what was written, not to where the block ended: a loop jump or a
        // disarm inside the block must not cut off what was recorded before it.
        if (block.writtenEnd[track] > t.tapeLength.load())
            t.tapeLength.store ((int32_t) std::min (block.writtenEnd[track], (int64_t) TapeTrack::maxLength));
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

    auto position = block.position;
    if (block.isPlaying)
    {
        playhead.store ((double) position);
    }
    else if (block.isReversing)
    {
        position = std::max (position, (int64_t) 0);
        playhead.store ((double) position);
        shownPosition.store ((double) position);
        if (block.reachedStart || position == 0)
            reversing.store (false);
    }
    else if (block.isRewinding)
    {
        const auto step = std::max (shortestRewindStep, (int64_t) std::llround ((double) block.length * rewindSpeed));
        position = std::max (block.startPosition - step, (int64_t) 0);
        playhead.store ((double) position);
        shownPosition.store ((double) position);
        if (position == 0)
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
        cache.gain = mixerLaw::faderGain (volumeDb);
    }
    return cache.gain;
}
