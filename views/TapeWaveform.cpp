#include "views/TapeWaveform.h"

#include "engine/TapeEngine.h"

#include <algorithm>

namespace
{
constexpr int64_t readsPerColumn = 32;
}

WaveRange getWaveMinMax (const TapeEngine& engine, int track, int64_t fromSample, int64_t toSample) noexcept
{
    if (track < 0 || track >= numTracks)
        return {};

    const int64_t length = engine.getTapeLength (track);
    if (length <= 0 || toSample <= 0 || fromSample >= length)
        return {};

    const auto start = std::max<int64_t> (fromSample, 0);
    const auto end = std::min (toSample, length);
    if (end <= start)
        return {};

    float low = 1.0f, high = -1.0f;
    const auto take = [&] (int64_t position)
    {
        for (int channel = 0; channel < TapeChunk::numChannels; ++channel)
        {
            // Positions here lie below the tape's length, which is an int32.
            const auto value = std::clamp (engine.readTapeSample (track, channel, (int32_t) position), -1.0f, 1.0f);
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
