/*
 * Reduces a stretch of one track's tape to the lowest and highest sample over all channels, for
 * one pixel column, by reading evenly spaced positions plus the stretch's last sample rather than
 * every sample.
 */
#include "views/TapeWaveform.h"

#include "engine/TapeEngine.h"

#include <algorithm>

namespace
{
// The stride is the stretch's length over this, at least 1: 3200 samples from 0 are read at 0,
// 100, ... 3100, then at 3199.
constexpr int64_t readsPerColumn = 32;
}

WaveRange getWaveMinMax (const TapeEngine& engine, int track, int64_t fromSample, int64_t toSample) noexcept
{
    if (track < 0 || track >= numTracks)
        return {};

    // The length and a chunk's pointer read once per column instead of once per sample: the
    // lanes read a few hundred thousand samples a frame while the tape moves.
    const int64_t length = engine.getTapeLength (track);
    if (length <= 0 || toSample <= 0 || fromSample >= length)
        return {};

    const auto start = std::max<int64_t> (fromSample, 0);
    const auto end = std::min (toSample, length);
    if (end <= start)
        return {};

    float low = 1.0f, high = -1.0f;
    int64_t chunkNumber = -1;
    const TapeChunk* chunk = nullptr;
    const auto take = [&] (int64_t position)
    {
        // Positions only rise, so each chunk's pointer is fetched once per column; a chunk not yet
        // published reads as silence.
        if (const auto number = position >> TapeChunk::lengthBits; number != chunkNumber)
        {
            chunkNumber = number;
            chunk = engine.getPublishedTapeChunk (track, number);
        }
        const auto index = (int) (position & TapeChunk::indexMask);
        for (int channel = 0; channel < TapeChunk::numChannels; ++channel)
        {
            const auto value = std::clamp (chunk != nullptr ? chunk->read (channel, index) : 0.0f, -1.0f, 1.0f);
            low = std::min (low, value);
            high = std::max (high, value);
        }
    };

    const auto step = std::max<int64_t> (1, (end - start) / readsPerColumn);
    for (auto position = start; position < end; position += step)
        take (position);
    take (end - 1);

    if (low > high)
        return {};
    return { low, high };
}
