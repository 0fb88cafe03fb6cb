#pragma once

// Tape that looks recorded: each track gets music of its own shape (a beat, chord swells,
// off-beat stabs, a shaker), written straight onto the tape with the extent grown over it.
#include "engine/TapeEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace testenv
{
// Publishes enough tape for `samples` on every track.
inline void allocateTape (TapeEngine& engine, int64_t samples)
{
    engine.wantedChunkCount.store ((int32_t) std::min<int64_t> (samples / TapeChunk::length + 1, TapeTrack::maxChunks));
    engine.ensureTapeChunks();
}

// Writes `seconds` of track-shaped music at 120 beats per minute from position 0, its
// peaks at about `peak`.
inline void recordTestTape (TapeEngine& engine, int track, double seconds, float peak = 0.8f)
{
    const auto rate = engine.getSampleRate();
    const auto length = (int64_t) (seconds * rate);
    allocateTape (engine, length);

    constexpr double twoPi = 6.283185307179586;
    const auto beat = rate * 0.5;
    uint32_t noise = 12345u + (uint32_t) track;
    auto& tape = engine.tracks[(size_t) track];

    for (int64_t p = 0; p < length; ++p)
    {
        const auto t = (double) p / rate;
        const auto inBeat = std::fmod ((double) p, beat) / rate;
        const auto bar = (int64_t) ((double) p / (4.0 * beat));
        double value = 0.0;
        switch (track)
        {
            case 0: // a beat: a falling thump on every beat, louder on the one
                value = std::exp (-inBeat * 9.0) * std::sin (twoPi * (50.0 + 60.0 * std::exp (-inBeat * 30.0)) * t)
                      * ((int64_t) ((double) p / beat) % 4 == 0 ? 1.0 : 0.6);
                break;
            case 1: // chord swells, one per bar, with a slow tremolo
            {
                const auto inBar = std::fmod ((double) p, 4.0 * beat) / (4.0 * beat);
                value = std::sin (juce::MathConstants<double>::pi * inBar) * (0.75 + 0.25 * std::sin (twoPi * 3.0 * t))
                      * (std::sin (twoPi * 220.0 * t) + std::sin (twoPi * 277.2 * t) + std::sin (twoPi * 329.6 * t)) / 3.0;
                break;
            }
            case 2: // stabs on the off-beats, every other bar a little quieter
            {
                const auto offBeat = std::fmod ((double) p + beat * 0.5, beat) / rate;
                value = (offBeat < 0.12 ? std::exp (-offBeat * 20.0) : 0.0) * std::sin (twoPi * 440.0 * t)
                      * (bar % 2 == 0 ? 1.0 : 0.7);
                break;
            }
            default: // a shaker: noise on every eighth note
            {
                noise = noise * 1664525u + 1013904223u;
                const auto white = (double) (noise >> 8) / (double) (1u << 24) * 2.0 - 1.0;
                const auto inEighth = std::fmod ((double) p, beat * 0.5) / rate;
                value = white * std::exp (-inEighth * 25.0) * 0.8;
                break;
            }
        }
        const auto sample = (float) value * peak;
        tape.writeSample (0, p, sample);
        tape.writeSample (1, p, sample * 0.9f);
    }
    tape.tapeLength.store (std::max (tape.tapeLength.load(), (int32_t) length));
}
} // namespace testenv
