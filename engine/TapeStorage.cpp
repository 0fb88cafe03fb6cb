/*
 * Keeps each track's tape as fixed-size chunks reached through atomic pointers.
 * publishMissingChunks allocates a chunk, keeps it in ownedChunks and only then release-stores its
 * pointer. Reads and writes acquire-load that pointer, so a missing chunk reads as silence and
 * refuses writes. On top of that the engine reads single samples, interpolated positions and whole
 * runs of frames, and finds where recorded sound ends. It also decides whether the tape's sample
 * rate blocks recording, and maps a track's input source to a device channel, another track's
 * output, or the master bus minus the track itself.
 */
#include "engine/TapeEngine.h"

#include <algorithm>
#include <cmath>

TapeTrack::~TapeTrack() = default;

namespace
{
bool isTapeChannel (int channel) noexcept { return channel >= 0 && channel < TapeChunk::numChannels; }
} // namespace

// Anything outside [0, min(tapeLength, maxLength)) reads 0. The high bits pick the chunk and the
// low bits the index within it: were a chunk 16 samples long (lengthBits 4, indexMask 15),
// position 37 would read chunk 2 at index 5.
float TapeTrack::readSample (int channel, int64_t position) const noexcept
{
    if (! isTapeChannel (channel) || position < 0 || position >= tapeLength.load (std::memory_order_acquire)
        || position >= maxLength)
        return 0.0f;

    const auto* chunk = publishedChunks[(size_t) (position >> TapeChunk::lengthBits)].load (std::memory_order_acquire);
    return chunk != nullptr ? chunk->read (channel, (int) (position & TapeChunk::indexMask)) : 0.0f;
}

void TapeTrack::readSpan (int channel, int64_t from, int count, float* out) const noexcept
{
    // A bad channel makes end 0, so every requested sample comes out as 0.
    const auto end = isTapeChannel (channel) ? std::min ((int64_t) tapeLength.load (std::memory_order_acquire), (int64_t) maxLength) : 0;
    for (int i = 0; i < count;)
    {
        const auto position = from + i;
        if (position < 0 || position >= end)
        {
            out[i++] = 0.0f;
            continue;
        }

        // The rest of this chunk, or of the tape, or of the span.
        const auto index = (int) (position & TapeChunk::indexMask);
        // The run is capped so that one readRange never crosses a chunk boundary. With index at
        // length - 3, ten samples left in the span and the tape still long, it copies 3 and the
        // next pass starts the following chunk.
        const auto run = (int) std::min ({ (int64_t) (count - i), (int64_t) (TapeChunk::length - index), end - position });
        const auto* chunk = publishedChunks[(size_t) (position >> TapeChunk::lengthBits)].load (std::memory_order_acquire);
        if (chunk != nullptr)
            chunk->readRange (channel, index, run, out + i);
        else
            std::fill_n (out + i, run, 0.0f);
        i += run;
    }
}

// Checks maxLength but not tapeLength, so a position past the current tape still takes the value
// once its chunk is published. It returns false when the chunk is not there yet.
bool TapeTrack::writeSample (int channel, int64_t position, float value) noexcept
{
    if (! isTapeChannel (channel) || position < 0 || position >= maxLength)
        return false;

    auto* chunk = publishedChunks[(size_t) (position >> TapeChunk::lengthBits)].load (std::memory_order_acquire);
    if (chunk == nullptr)
        return false;

    chunk->write (channel, (int) (position & TapeChunk::indexMask), value);
    return true;
}

// The range is clamped to [0, maxChunks), and chunks already published are skipped, so calling it
// again over the same range allocates nothing. It returns false at the first failed allocation,
// leaving the later chunks of the range unpublished.
bool TapeTrack::publishMissingChunks (int first, int end) noexcept
{
    for (int i = std::max (first, 0); i < std::min (end, maxChunks); ++i)
    {
        auto& published = publishedChunks[(size_t) i];
        if (published.load (std::memory_order_acquire) != nullptr)
            continue;

        // Without memory the chunk stays unpublished: it plays as silence and the next
        // call tries again.
        auto chunk = TapeChunk::tryCreate();
        if (chunk == nullptr)
            return false;

        // Ownership is taken before the release store, so a reader that acquires the pointer sees
        // a fully built chunk that stays alive.
        ownedChunks[(size_t) i] = std::move (chunk);
        published.store (ownedChunks[(size_t) i].get(), std::memory_order_release);
    }
    return true;
}

// A pending mode counts too, so an arming that waits for a bar line already has tape when it takes
// effect.
bool TapeTrack::wantsTapeAhead() const noexcept
{
    const auto records = [] (int32_t mode)
    { return mode == toInt (RecordMode::overdub) || mode == toInt (RecordMode::replace); };
    return records (recordMode.load()) || records (pendingRecordMode.load());
}

void TapeEngine::ensureTapeChunks()
{
    // Never fewer than chunksAhead and never more than maxChunks. Each track is filled from chunk
    // 0, and the first failure stops the work for every track left.
    const auto wanted = std::clamp (wantedChunkCount.load(), TapeTrack::chunksAhead, TapeTrack::maxChunks);

    for (auto& track : tracks)
        if (! track.publishMissingChunks (0, wanted))
            return;
}

void TapeEngine::keepTapeAheadOfRecording() noexcept
{
    // Where the tape is and where a locate has sent it: a take may start at either.
    const double positions[] = { playhead.load(), shownPosition.load() };

    for (auto& track : tracks)
    {
        // Tracks that are neither recording nor about to record get no new memory here.
        if (! track.wantsTapeAhead())
            continue;
        for (const auto position : positions)
        {
            // Clamped so that a position past the tape's end still names an existing chunk range
            // rather than an index past the arrays.
            const auto at = (int64_t) std::clamp (position, 0.0, (double) TapeTrack::maxLength);
            // The chunk under the playhead and, as the audio thread asks while it plays,
            // eight more past the end of a block.
            if (! track.publishMissingChunks ((int) (at >> TapeChunk::lengthBits), TapeTrack::chunksToReach (at) + 1))
                return;
        }
    }
}

float TapeEngine::readTapeSample (int track, int channel, int32_t position) const noexcept
{
    if (! isTrack (track))
        return 0.0f;
    // Any channel outside 0..1 is clamped to one of the two tape channels instead of reading
    // silence.
    return tracks[(size_t) track].readSample (std::clamp (channel, 0, 1), position);
}

const TapeChunk* TapeEngine::getPublishedTapeChunk (int track, int64_t chunkNumber) const noexcept
{
    // Returns nullptr for a bad track, a chunk number out of range, or a chunk not yet published.
    if (! isTrack (track) || chunkNumber < 0 || chunkNumber >= TapeTrack::maxChunks)
        return nullptr;
    return tracks[(size_t) track].publishedChunks[(size_t) chunkNumber].load (std::memory_order_acquire);
}

// Reads sample 0 as it is for zero, negative or NaN positions. Otherwise it interpolates linearly
// between floor and next: position 10.25 gives s10 + (s11 - s10) * 0.25. The last whole position
// reads its neighbour past maxLength as 0.
float TapeEngine::readTapeInterpolated (int track, int channel, double position) const noexcept
{
    if (! isTrack (track) || ! (position > 0.0))
        return readTapeSample (track, channel, 0);

    const auto whole = std::floor (position);
    if (whole >= (double) TapeTrack::maxLength)
        return 0.0f;

    const auto before = static_cast<int32_t> (whole);
    const auto fraction = static_cast<float> (position - whole);
    const auto first = readTapeSample (track, channel, before);
    const auto second = readTapeSample (track, channel, before + 1);
    return first + (second - first) * fraction;
}

// Frame f is read at position f * step. Each piece of 256 frames fetches the span of samples it
// needs with one readSpan call and interpolates from that buffer. Pieces that the buffer cannot
// hold fall back to readTapeInterpolated, one frame at a time.
void TapeEngine::readTapeFrames (int track, int channel, int64_t firstFrame, int count, double step, float* out) const noexcept
{
    // Frames a piece; the samples a piece spans are read in one go when they fit.
    constexpr int piece = 256;
    // The bound is sized for a step of up to about 8. At step 8, 256 frames span 255 * 8 = 2040
    // positions; the floor and the following sample add 2, giving 2042 of the 2050 slots.
    constexpr int64_t mostSamples = 8 * piece + 2;

    // firstFrame > 0 rules out the position-0 case, and the end bound keeps every floor below
    // maxLength. That leaves plain reads, with samples past the tape coming back as 0 just as
    // readSample gives.
    if (step == 1.0 && firstFrame > 0 && firstFrame + count < TapeTrack::maxLength && isTrack (track))
    {
        // Whole positions: every frame is its own sample, plus the next one times a
        // fraction of 0 (which turns a sample beside a non-finite one into NaN, as
        // readTapeInterpolated does).
        for (int done = 0; done < count; done += piece)
        {
            const auto n = std::min (piece, count - done);
            float samples[piece + 1];
            // n + 1 samples, so the last frame of the piece also has its right-hand neighbour.
            tracks[(size_t) track].readSpan (std::clamp (channel, 0, 1), firstFrame + done, n + 1, samples);
            for (int i = 0; i < n; ++i)
                out[done + i] = samples[i] + (samples[i + 1] - samples[i]) * 0.0f;
        }
        return;
    }

    for (int done = 0; done < count; done += piece)
    {
        const auto n = std::min (piece, count - done);
        const auto first = (double) (firstFrame + done) * step;
        const auto last = (double) (firstFrame + done + n - 1) * step;
        // A negative first position sets low to -1, which sends the piece down the per-frame path.
        // Positions past the tape are clamped so that the span stays small.
        const auto low = first >= 0.0 ? (int64_t) std::min (std::floor (first), (double) TapeTrack::maxLength) : -1;
        const auto high = last >= 0.0 ? (int64_t) std::min (std::floor (last), (double) TapeTrack::maxLength) + 1 : -1;

        // A backward step (high below low), a negative start or a span over mostSamples is read
        // frame by frame.
        if (! isTrack (track) || low < 0 || high < low || high - low + 1 > mostSamples)
        {
            for (int i = 0; i < n; ++i)
                out[done + i] = readTapeInterpolated (track, channel, (double) (firstFrame + done + i) * step);
            continue;
        }

        float samples[mostSamples];
        tracks[(size_t) track].readSpan (std::clamp (channel, 0, 1), low, (int) (high - low + 1), samples);

        // readTapeInterpolated's arithmetic, on samples already at hand.
        for (int i = 0; i < n; ++i)
        {
            const auto position = (double) (firstFrame + done + i) * step;
            if (! (position > 0.0))
            {
                out[done + i] = samples[0]; // position 0 (low is 0 then), read as it is
                continue;
            }
            const auto whole = std::floor (position);
            if (whole >= (double) TapeTrack::maxLength)
            {
                out[done + i] = 0.0f;
                continue;
            }
            // The offset is relative to low. before + 1 never passes high - low, because whole is
            // at most floor(last).
            const auto before = (int64_t) whole - low;
            const auto fraction = static_cast<float> (position - whole);
            out[done + i] = samples[before] + (samples[before + 1] - samples[before]) * fraction;
        }
    }
}

// For each track it scans back from the end of the tape to the last sample louder than silence on
// either channel. The result is the largest index + 1 over all tracks: a last loud sample at 999
// gives 1000, and an all-quiet tape gives 0. The cost grows with the length of the quiet tail.
int32_t TapeEngine::findRecordedLength() const noexcept
{
    // Quieter than this is silence: what is left of a take erased or recorded at nothing.
    constexpr float silence = 1.0e-5f;
    int32_t result = 0;
    for (const auto& track : tracks)
    {
        for (int32_t i = track.tapeLength.load() - 1; i >= 0; --i)
        {
            if (std::abs (track.readSample (0, i)) > silence || std::abs (track.readSample (1, i)) > silence)
            {
                result = std::max (result, i + 1);
                break;
            }
        }
    }
    return result;
}

void TapeEngine::takeDeviceRateIfTapeIsEmpty() noexcept
{
    // The rates are compared first: the search for audio runs only when they differ.
    if (isTapeAtAnotherRate() && findRecordedLength() == 0)
        tapeSampleRate.store (sampleRate);
}

// 44100 against 44100.3 counts as the same rate; 44100 against 48000 does not.
bool TapeEngine::isTapeAtAnotherRate() const noexcept
{
    // Half a hertz apart is the same rate: no device offers rates closer than that.
    return std::abs (tapeSampleRate.load() - sampleRate) >= 0.5;
}

// Only recording modes can be refused. An empty tape first takes the device rate, so a refusal,
// counted in refusedArmings, happens only when audio is already recorded at another rate.
bool TapeEngine::refusesToRecord (RecordMode mode) noexcept
{
    if (mode != RecordMode::overdub && mode != RecordMode::replace)
        return false;
    takeDeviceRateIfTapeIsEmpty();
    if (! isTapeAtAnotherRate())
        return false;
    refusedArmings.fetch_add (1);
    return true;
}

float TapeEngine::readInputSample (int track, const float* const* inputs, int numInputs, int side, int sampleIndex) const noexcept
{
    if (! isTrack (track))
        return 0.0f;
    return readInputSample (track, tracks[(size_t) track].inputSource.load (std::memory_order_relaxed), inputs, numInputs,
                            side, sampleIndex);
}

float TapeEngine::readInputSample (int track, int32_t source, const float* const* inputs, int numInputs, int side,
                                   int sampleIndex) const noexcept
{
    side = std::clamp (side, 0, 1);
    const auto kind = InputSource::kindOf (source);
    const auto index = InputSource::indexOf (source);

    // A track's own output, or an index past numTracks, reads silence, so a track is never fed its
    // own last output.
    if (kind == InputSource::trackOutput)
        return (index < numTracks && index != track) ? lastTrackOutput[index][side] : 0.0f;

    // The track's own last output is taken off the master so that its contribution does not come
    // back into it.
    if (kind == InputSource::master)
        return masterBus[side] - lastTrackOutput[track][side];

    const auto* data = deviceInputChannel (source, inputs, numInputs, side);
    return data != nullptr ? data[sampleIndex] : 0.0f;
}

const float* TapeEngine::deviceInputChannel (int32_t source, const float* const* inputs, int numInputs, int side) const noexcept
{
    if (numInputs <= 0 || inputs == nullptr)
        return nullptr;

    // Channel numbers are the device's; the callback only gets its enabled channels, packed.
    const auto deviceChannels = deviceInputCount < 0 ? numInputs : deviceInputCount;
    const auto last = deviceChannels - 1;
    if (last < 0)
        return nullptr;

    const auto index = InputSource::indexOf (source);
    int channel = 0;
    if (InputSource::kindOf (source) == InputSource::stereoPair)
    {
        // Cannot overflow: the index is at most 2^24 - 1.
        const auto left = std::min (2 * index, last);
        channel = side == 0 ? left : std::min (left + 1, last);
    }
    else
    {
        channel = std::min (index, last);
    }

    const auto packed = deviceInputCount < 0 ? channel
                                             : (channel < maxDeviceInputs ? (int) inputChannelMap[(size_t) channel] : -1);
    if (packed < 0 || packed >= numInputs)
        return nullptr;

    return inputs[packed];
}

juce::Array<InputSourceOption> TapeEngine::buildInputSourceList (const juce::StringArray& inputChannelNames)
{
    juce::Array<InputSourceOption> options;
    const auto count = inputChannelNames.size();

    // Only complete pairs are listed: with 5 channels, pairs 1/2 and 3/4 get values 0 and 1, and
    // channel 5 is offered only as mono.
    for (int k = 1; k < count; k += 2)
        options.add ({ (k - 1) / 2, "Stereo " + juce::String (k) + "/" + juce::String (k + 1) });

    for (int i = 0; i < count; ++i)
    {
        auto name = inputChannelNames[i];
        if (name.isEmpty())
            name = "Input " + juce::String (i + 1);
        options.add ({ InputSource::monoChannel + i, "Mono " + juce::String (i + 1) + " - " + name });
    }

    for (int t = 0; t < numTracks; ++t)
        options.add ({ InputSource::trackOutput + t, "Track " + juce::String (t + 1) });

    options.add ({ InputSource::master, "Master" });
    return options;
}
