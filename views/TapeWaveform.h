#pragma once

#include <cstdint>

class TapeEngine;

// The lowest and highest sample of both channels of a stretch of a track's tape, each
// clamped to -1..1: one pixel column of a lane's waveform. (0, 0) when the stretch holds
// no tape. Reads at most about 33 positions, whatever the stretch's length, each sample an
// untorn atomic load below the tape's length, so the drawing may run while the audio thread
// records and never reads beyond the tape's chunk table. Message thread.
struct WaveRange
{
    float min = 0.0f;
    float max = 0.0f;
};

WaveRange getWaveMinMax (const TapeEngine& engine, int track, int64_t fromSample, int64_t toSample) noexcept;
