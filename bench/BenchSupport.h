#pragma once

// What the benchmarks share: the tests' device, which only reports its rate and block size,
// an engine recording on every track, and the per-sample counters.
#include "device/TestAudioDevice.h"
#include "engine/TapeEngine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace bench
{
// Four tracks in overdub with monitoring, every send level up, transport running.
inline std::unique_ptr<TapeEngine> makeRecordingEngine (TestAudioDevice& device)
{
    auto engine = std::make_unique<TapeEngine>();
    engine->audioDeviceAboutToStart (&device);
    engine->setCountInEnabled (false);
    for (int k = 0; k < numTracks; ++k)
    {
        engine->setRecordModeNow (k, RecordMode::overdub);
        for (int j = 0; j < numSends; ++j)
            engine->setSendLevel (k, j, 1.0f);
    }
    engine->startTransport();
    return engine;
}

// Nanoseconds per sample frame and how many times faster than real time, from the
// measured time per iteration of `framesPerIteration` frames.
inline void reportPerSample (benchmark::State& state, int framesPerIteration, double rate)
{
    const auto frames = (double) state.iterations() * framesPerIteration;
    state.counters["ns_per_sample"] = benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_factor"] = benchmark::Counter (frames / rate, benchmark::Counter::kIsRate);
}

// Times callback blocks on recorded-looking input for as long as the benchmark runs,
// keeping tape ahead of the playhead as the tape view's timer does and looping back
// before the tape runs out; then reports per sample.
inline void runCallbackBlocks (benchmark::State& state, TapeEngine& engine, const float* const* inputs,
                               int blockSize, double rate)
{
    std::vector<float> outL ((size_t) blockSize), outR ((size_t) blockSize);
    float* outputs[] = { outL.data(), outR.data() };

    int64_t blocks = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        engine.audioDeviceIOCallbackWithContext (inputs, 2, outputs, 2, blockSize, {});
        benchmark::DoNotOptimize (outL.data());
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());

        if (++blocks % 64 == 0)
        {
            engine.ensureTapeChunks();
            if (engine.getPlayhead() > 20.0 * rate)
                engine.locate (0.0);
        }
    }
    reportPerSample (state, blockSize, rate);
}
} // namespace bench
