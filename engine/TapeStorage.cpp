#include "engine/TapeEngine.h"

#include <algorithm>
#include <cmath>

TapeTrack::~TapeTrack() = default;

namespace
{
bool isTapeChannel (int channel) noexcept { return channel >= 0 && channel < TapeChunk::numChannels; }
} // namespace

float TapeTrack::readSample (int channel, int64_t position) const noexcept
{
    if (! isTapeChannel (channel) || position < 0 || position >= tapeLength.load (std::memory_order_acquire)
        || position >= maxLength)
        return 0.0f;

    const auto* chunk = publishedChunks[(size_t) (position >> TapeChunk::lengthBits)].load (std::memory_order_acquire);
    return chunk != nullptr ? chunk->read (channel, (int) (position & TapeChunk::indexMask)) : 0.0f;
}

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

void TapeEngine::ensureTapeChunks()
{
    const auto wanted = std::clamp (wantedChunkCount.load(), TapeTrack::chunksAhead, TapeTrack::maxChunks);

    for (auto& track : tracks)
    {
        for (int i = 0; i < wanted; ++i)
        {
            auto& published = track.publishedChunks[(size_t) i];
            if (published.load (std::memory_order_acquire) != nullptr)
                continue;

            // Without memory the chunk stays unpublished: it plays as silence and the
            // next tick tries again.
            auto chunk = TapeChunk::tryCreate();
            if (chunk == nullptr)
                return;

            track.ownedChunks[(size_t) i] = std::move (chunk);
            published.store (track.ownedChunks[(size_t) i].get(), std::memory_order_release);
        }
    }
}

float TapeEngine::readTapeSample (int track, int channel, int32_t position) const noexcept
{
    if (! isTrack (track))
        return 0.0f;
    return tracks[(size_t) track].readSample (std::clamp (channel, 0, 1), position);
}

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

float TapeEngine::readInputSample (int track, const float* const* inputs, int numInputs, int side, int sampleIndex) const noexcept
{
    if (! isTrack (track))
        return 0.0f;

    side = std::clamp (side, 0, 1);
    const auto code = tracks[(size_t) track].inputSource.load (std::memory_order_relaxed);
    const auto kind = InputSource::kindOf (code);
    const auto index = InputSource::indexOf (code);

    if (kind == InputSource::trackOutput)
        return (index < numTracks && index != track) ? lastTrackOutput[index][side] : 0.0f;

    if (kind == InputSource::master)
        return masterBus[side] - lastTrackOutput[track][side];

    if (numInputs <= 0 || inputs == nullptr)
        return 0.0f;

    // Channel numbers are the device's; the callback only gets its enabled channels, packed.
    const auto deviceChannels = deviceInputCount < 0 ? numInputs : deviceInputCount;
    const auto last = deviceChannels - 1;
    if (last < 0)
        return 0.0f;

    int channel = 0;
    if (kind == InputSource::stereoPair)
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
        return 0.0f;

    const auto* data = inputs[packed];
    return data != nullptr ? data[sampleIndex] : 0.0f;
}

juce::Array<InputSourceOption> TapeEngine::buildInputSourceList (const juce::StringArray& inputChannelNames)
{
    juce::Array<InputSourceOption> options;
    const auto count = inputChannelNames.size();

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
