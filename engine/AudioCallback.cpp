#include "engine/TapeEngine.h"

#include "engine/MixerLaw.h"

#include <algorithm>
#include <cmath>

using mixerLaw::finiteOrZero;
using mixerLaw::StereoSample;

namespace
{
constexpr float meterDecay = 0.82f; // per block, whatever its length

// Fast rewind (rewindSpeed) moves at least the shortest step per block, so that a device
// with tiny blocks still winds quickly.
constexpr int64_t shortestRewindStep = 512;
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
    double tempo = lowestTempoBpm; // in BPM
    int32_t beatsPerBar = 1;
    bool metronome = false;
    bool isPlaying = false, countingIn = false, countInClicks = false;
    bool isRewinding = false, isReversing = false, reachedStart = false;
    bool stoppedAtTapeEnd = false;
    int32_t solo = -1;
    int64_t markers[maxLoopMarkers];
    int32_t markerCount = 0;
    float tapeBlockPeak[numTracks] {};
    bool clipFlag[numTracks] {};
    int64_t writtenEnd[numTracks] {};
    bool wroteTape = false;
};

// A track's mixer strip as a run of frames takes it.
struct TapeEngine::Strip
{
    int32_t monitor = 0;
    int32_t source = 0;
    bool readsTheMix = false; // its input source is a track's output or the master
    bool audible = false;
    float gain = 1.0f;
    float balance = 0.0f;
    float sendLevel[numSends] {};
};

struct TapeEngine::Strips
{
    Strip track[numTracks];
    // A track that takes another track's output or the master hears what the mix made one
    // frame before: while any track could, the frames are taken one at a time.
    bool anyReadsTheMix = false;
};

// The last frame of a run: what its tracks gave and how they fed the sends, for the
// returns that make the track-output and master input sources of the next frame.
struct TapeEngine::FrameEnd
{
    StereoSample trackOut[numTracks];
    bool fromTrack[numTracks] {}; // takes its input from a track or the master: feeds no send
    float weight[numSends][numTracks] {};
};

namespace
{
bool takesInput (int32_t monitor, int32_t mode) noexcept
{
    return monitor == toInt (MonitorMode::in) || mode == toInt (RecordMode::overdub) || mode == toInt (RecordMode::replace);
}
} // namespace

// A block runs in runs of frames, and each run step by step for all its frames: the
// transport, the PRE-TAPE chains, the tracks' mix, the send chains, then the returns and
// the outputs. Every module keeps its own state and only ever looks back, so this gives
// what taking each frame through all the steps in turn gives; the one exception is a track
// whose input is another track's output or the master, the previous frame's mix, and
// while any track is set so, runs are one frame long.
void TapeEngine::processBlock (const float* const* inputs, int numInputs, float* left, float* right,
                               bool monoOutput, int offset, int length) noexcept
{
    Block block;
    block.length = length;
    beginBlock (block);

    auto& run = *frameRun;
    for (int done = 0; done < length; done += run.length)
    {
        Strips strips;
        takeStrips (strips, block.solo);
        run.length = strips.anyReadsTheMix ? 1 : std::min (FrameRun::capacity, length - done);

        FrameEnd end;
        stepTransport (block, run);
        runTrackChains (strips, run, inputs, numInputs, offset + done);
        mixTracks (block, strips, run, end);
        for (int send = 0; send < numSends; ++send)
            runChainBlock (sends[(size_t) send].chain, run.send[send][0], run.send[send][1], run.length, sampleRate);
        returnSends (run, end, left, right, monoOutput, offset + done);
    }

    endBlock (block);
}

void TapeEngine::takeStrips (Strips& strips, int32_t solo) noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
    for (int track = 0; track < numTracks; ++track)
    {
        auto& t = tracks[(size_t) track];
        auto& strip = strips.track[track];
        strip.monitor = t.monitorMode.load (relaxed);
        strip.source = t.inputSource.load (relaxed);
        const auto kind = InputSource::kindOf (strip.source);
        strip.readsTheMix = kind == InputSource::trackOutput || kind == InputSource::master;
        strips.anyReadsTheMix = strips.anyReadsTheMix || strip.readsTheMix;
        strip.audible = mixerLaw::isAudible (track, solo, t.muted.load (relaxed));
        strip.gain = faderGain (track, t.volumeDb.load (relaxed));
        strip.balance = t.pan.load (relaxed);
        for (int send = 0; send < numSends; ++send)
            strip.sendLevel[send] = t.sendLevels[(size_t) send].load (relaxed);
    }
}

// Loop jumps, bar-line punch-ins, clicks and the count-in, and the playhead, frame by frame.
void TapeEngine::stepTransport (Block& block, FrameRun& run) noexcept
{
    for (int i = 0; i < run.length; ++i)
    {
        if (block.isPlaying)
            jumpAtLoopMarker (block);

        const auto beat = beatOfSample (block.position, sampleRate, block.tempo);
        const bool beatStarts = beat != beatOfSample (block.position - 1, sampleRate, block.tempo);

        if (block.isPlaying && beatStarts && beat % block.beatsPerBar == 0)
            for (int track = 0; track < numTracks; ++track)
                applyPendingRecordMode (tracks[(size_t) track], track);

        if (block.isPlaying && block.position >= TapeTrack::maxLength && anyTrackRecords())
            stopAtTapeEnd (block);

        for (int track = 0; track < numTracks; ++track)
            run.recordMode[track][i] = tracks[(size_t) track].recordMode.load (std::memory_order_relaxed);
        run.position[i] = block.position;
        run.playing[i] = block.isPlaying;

        run.clicked[i] = soundClicksAndCountIn (block, beat, beatStarts, run.click[i]);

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
}

bool TapeEngine::anyTrackRecords() const noexcept
{
    return std::any_of (tracks.begin(), tracks.end(), [] (const TapeTrack& t)
                        { return t.recordMode.load (std::memory_order_relaxed) != toInt (RecordMode::off); });
}

// A take that reaches the end of the tape has no room left: the transport stops there, as
// a stop would, and every track is disarmed, so that nothing shows as recording and the
// next start does not record over the take unasked. Compare-and-exchange: what the user
// sets meanwhile is kept.
void TapeEngine::stopAtTapeEnd (Block& block) noexcept
{
    block.isPlaying = false;
    block.stoppedAtTapeEnd = true;
    auto wasPlaying = true;
    playing.compare_exchange_strong (wasPlaying, false);
    clickSamplesLeft.store (0, std::memory_order_relaxed);

    for (auto& t : tracks)
    {
        if (auto pending = t.pendingRecordMode.load(); pending != 0)
            t.pendingRecordMode.compare_exchange_strong (pending, 0);
        if (auto mode = t.recordMode.load(); mode != toInt (RecordMode::off))
            t.recordMode.compare_exchange_strong (mode, toInt (RecordMode::off));
    }
}

// Each track's input through its PRE-TAPE chain over every stretch of frames that takes it.
void TapeEngine::runTrackChains (const Strips& strips, FrameRun& run, const float* const* inputs, int numInputs,
                                 int firstSample) noexcept
{
    for (int track = 0; track < numTracks; ++track)
    {
        const auto& strip = strips.track[track];
        auto* in = run.input[track];
        for (int from = 0; from < run.length;)
        {
            if (! takesInput (strip.monitor, run.recordMode[track][from]))
            {
                in[0][from] = in[1][from] = 0.0f;
                ++from;
                continue;
            }

            auto to = from + 1;
            while (to < run.length && takesInput (strip.monitor, run.recordMode[track][to]))
                ++to;
            const auto count = to - from;

            for (int side = 0; side < 2; ++side)
            {
                if (strip.readsTheMix)
                {
                    for (int i = from; i < to; ++i)
                        in[side][i] = readInputSample (track, strip.source, inputs, numInputs, side, firstSample + i);
                }
                else if (const auto* data = deviceInputChannel (strip.source, inputs, numInputs, side))
                {
                    std::copy_n (data + firstSample + from, count, in[side] + from);
                }
                else
                {
                    std::fill_n (in[side] + from, count, 0.0f);
                }
            }

            processTrackChainBlock (tracks[(size_t) track], in[0] + from, in[1] + from, count);
            for (int side = 0; side < 2; ++side)
                for (int i = from; i < to; ++i)
                    in[side][i] = finiteOrZero (in[side][i]);
            from = to;
        }
    }
}

// Tape, recording, fader and balance of every track, frame by frame, and what they put into
// the master, the heard sum and each send.
void TapeEngine::mixTracks (Block& block, const Strips& strips, FrameRun& run, FrameEnd& end) noexcept
{
    for (int i = 0; i < run.length; ++i)
    {
        const auto position = run.position[i];
        const auto isPlaying = run.playing[i];
        StereoSample master, heard;
        StereoSample trackOut[numTracks];
        bool fromTrack[numTracks] {};
        float weight[numSends][numTracks] {};
        float totalWeight[numSends] {};
        float heardWeight[numSends] {};

        for (int track = 0; track < numTracks; ++track)
        {
            auto& t = tracks[(size_t) track];
            const auto& strip = strips.track[track];
            const auto mode = run.recordMode[track][i];
            const bool armed = mode == toInt (RecordMode::overdub) || mode == toInt (RecordMode::replace);
            fromTrack[track] = takesInput (strip.monitor, mode) && strip.readsTheMix;

            StereoSample tape;
            if (isPlaying || block.isReversing)
                tape = { t.readSample (0, position), t.readSample (1, position) };

            const StereoSample input { run.input[track][0][i], run.input[track][1][i] };

            // What the track plays before its fader: the tape, with the input as recorded or monitored.
            StereoSample preFader;
            if (isPlaying && mode == toInt (RecordMode::erase))
            {
                const auto erasedLeft = t.writeSample (0, position, 0.0f);
                const auto erasedRight = t.writeSample (1, position, 0.0f);
                block.wroteTape = block.wroteTape || erasedLeft || erasedRight;
            }
            else if (isPlaying && armed)
            {
                const auto overdub = mode == toInt (RecordMode::overdub);
                const StereoSample recorded { finiteOrZero (overdub ? input.left + tape.left : input.left),
                                              finiteOrZero (overdub ? input.right + tape.right : input.right) };
                const auto wroteLeft = t.writeSample (0, position, recorded.left);
                const auto wroteRight = t.writeSample (1, position, recorded.right);
                block.wroteTape = block.wroteTape || wroteLeft || wroteRight;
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

            const auto out = mixerLaw::stripOutput (preFader, strip.gain, strip.balance);

            if (strip.audible)
            {
                master.left += out.left;
                master.right += out.right;
                trackOut[track] = out;
                const bool isHeard = strip.monitor != toInt (MonitorMode::off);
                if (isHeard)
                {
                    heard.left += out.left;
                    heard.right += out.right;
                }
                if (! fromTrack[track])
                {
                    // A send's return is shared out by how much each track put into it.
                    const auto outputSize = std::abs (out.left) + std::abs (out.right);
                    for (int send = 0; send < numSends; ++send)
                    {
                        const auto level = strip.sendLevel[send];
                        if (level > 0.0f)
                        {
                            weight[send][track] = level * outputSize;
                            totalWeight[send] += weight[send][track];
                            if (isHeard)
                                heardWeight[send] += level * outputSize;
                        }
                    }
                }
            }

            // Muted and solo-excluded tracks still move their meters.
            block.tapeBlockPeak[track] = std::max ({ block.tapeBlockPeak[track], std::abs (preFader.left), std::abs (preFader.right) });
            block.clipFlag[track] = block.clipFlag[track] || std::max (std::abs (preFader.left), std::abs (preFader.right)) > 1.0f;
            t.outputBlockPeak = std::max ({ t.outputBlockPeak, std::abs (out.left), std::abs (out.right) });
        }

        for (int send = 0; send < numSends; ++send)
        {
            StereoSample sendSignal;
            for (int track = 0; track < numTracks; ++track)
                if (! fromTrack[track])
                    mixerLaw::feedSend (sendSignal, trackOut[track], strips.track[track].sendLevel[send]);
            run.send[send][0][i] = sendSignal.left;
            run.send[send][1][i] = sendSignal.right;
            run.totalWeight[send][i] = totalWeight[send];
            run.heardWeight[send][i] = heardWeight[send];
        }
        run.master[0][i] = master.left;
        run.master[1][i] = master.right;
        run.heard[0][i] = heard.left;
        run.heard[1][i] = heard.right;

        if (i == run.length - 1)
        {
            std::copy_n (trackOut, numTracks, end.trackOut);
            std::copy_n (fromTrack, numTracks, end.fromTrack);
            std::copy_n (&weight[0][0], numSends * numTracks, &end.weight[0][0]);
        }
    }
}

// The send returns into the master and, by the heard share, into what the device plays;
// the clicks; the outputs. The last frame leaves the track outputs and the master for the
// input sources of the next.
void TapeEngine::returnSends (FrameRun& run, FrameEnd& end, float* left, float* right, bool monoOutput,
                              int firstSample) noexcept
{
    for (int i = 0; i < run.length; ++i)
    {
        const bool last = i == run.length - 1;
        StereoSample master { run.master[0][i], run.master[1][i] };
        StereoSample heard { run.heard[0][i], run.heard[1][i] };
        StereoSample returnShare[numTracks];

        for (int send = 0; send < numSends; ++send)
        {
            auto& bus = sends[(size_t) send];
            const StereoSample sendSignal { finiteOrZero (run.send[send][0][i]), finiteOrZero (run.send[send][1][i]) };
            master.left += sendSignal.left;
            master.right += sendSignal.right;

            // While nothing feeds the send its tail rings on at the share last heard, instead
            // of being cut off the moment its input falls silent.
            auto& share = heardShare[(size_t) send];
            const auto totalWeight = run.totalWeight[send][i];
            if (totalWeight > 0.0f)
            {
                // Weights that overflowed give no share; a held NaN would mute the device.
                const auto ratio = run.heardWeight[send][i] / totalWeight;
                if (std::isfinite (ratio))
                    share = std::clamp (ratio, 0.0f, 1.0f);
            }
            heard.left += share * sendSignal.left;
            heard.right += share * sendSignal.right;
            bus.blockPeak = std::max ({ bus.blockPeak, std::abs (share * sendSignal.left), std::abs (share * sendSignal.right) });

            if (last && totalWeight > 0.0f)
            {
                for (int track = 0; track < numTracks; ++track)
                {
                    const auto part = end.weight[send][track] / totalWeight;
                    returnShare[track].left += part * sendSignal.left;
                    returnShare[track].right += part * sendSignal.right;
                }
            }
        }

        if (last)
        {
            // Returns join the track outputs only after every send has taken its input, so
            // no send is fed another send's return (the export mixes the same way).
            masterBus[0] = finiteOrZero (master.left);
            masterBus[1] = finiteOrZero (master.right);
            for (int track = 0; track < numTracks; ++track)
            {
                lastTrackOutput[track][0] = finiteOrZero (end.trackOut[track].left + returnShare[track].left);
                lastTrackOutput[track][1] = finiteOrZero (end.trackOut[track].right + returnShare[track].right);
            }
        }

        if (run.clicked[i])
        {
            heard.left += run.click[i];
            heard.right += run.click[i];
        }

        const auto sampleIndex = firstSample + i;
        const auto heardLeft = finiteOrZero (heard.left);
        const auto heardRight = finiteOrZero (heard.right);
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
    }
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
    block.tempo = tempo;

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
    const auto beat = beatOfSample (block.position, sampleRate, block.tempo);
    int64_t target = 0;
    if (beat == beatOfSample (block.position - 1, sampleRate, block.tempo)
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
    block.position = firstSampleOfBeat (target, sampleRate, block.tempo);
}

// Starts and renders the click voice and counts the count-in; true when a click sounds on
// this frame (its sample in `click`).
bool TapeEngine::soundClicksAndCountIn (Block& block, int64_t beat, bool beatStarts, float& click) noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
    bool clicked = false;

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
            click = (float) (std::sin (clickPhase) * (double) clickAmplitude * (double) envelope);
            clickSamplesLeft.store (remaining - 1, relaxed);
            clickPhase += clickPhaseIncrement;
            clicked = true;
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
    return clicked;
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
    if (block.wroteTape)
        tapeWriteBlocks.store (tapeWriteBlocks.load (std::memory_order_relaxed) + 1);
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
    else if (block.stoppedAtTapeEnd)
    {
        playhead.store ((double) position);
        shownPosition.store ((double) position);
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

    // A tape recorded at another rate keeps it; no track stays armed to record onto it.
    takeDeviceRateIfTapeIsEmpty();
    if (isTapeAtAnotherRate())
        for (auto& t : tracks)
            for (auto* mode : { &t.recordMode, &t.pendingRecordMode })
                if (const auto m = mode->load(); m == toInt (RecordMode::overdub) || m == toInt (RecordMode::replace))
                    mode->store (toInt (RecordMode::off));

    deviceRunning.store (true);
}

// May arrive on any thread: JACK calls it from its own when its server goes away. The
// device has stopped calling the callback by then, so the audio thread's own state is free
// to reset; the rest are atomics. Nothing here allocates or prepares: the send tails are
// cleared with the audio thread's own reset, and the next start prepares every chain.
void TapeEngine::audioDeviceStopped()
{
    deviceRunning.store (false);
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
