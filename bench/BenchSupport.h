#pragma once

// What the benchmarks share: the tests' device, which only reports its rate and block size,
// an engine recording on every track, the callback's timing loop with its two pacings, the
// per-sample counters and the process's memory as the kernel counts it.
#include "device/TestAudioDevice.h"
#include "engine/TapeEngine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <thread>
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

// Blocks run back to back measure the work alone, with warm caches. A device calls once
// per period and the thread sleeps in between, so each block starts with caches that
// other work has cooled: paced blocks wait for their deadline as a device would.
enum class Pacing
{
    backToBack,
    paced
};

// Blocks to time in the paced mode: about four seconds of audio.
constexpr int64_t pacedBlocks (int blockSize, double rate) { return (int64_t) (4.0 * rate) / blockSize; }

// Times callback blocks on recorded-looking input, keeping tape ahead of the playhead as
// the tape view's timer does (between blocks, untimed) and looping back before the tape
// runs out; then reports per sample and the share of one core the callback takes.
inline void runCallbackBlocks (benchmark::State& state, TapeEngine& engine, const float* const* inputs,
                               int blockSize, double rate, Pacing pacing = Pacing::backToBack)
{
    using clock = std::chrono::steady_clock;
    std::vector<float> outL ((size_t) blockSize), outR ((size_t) blockSize);
    float* outputs[] = { outL.data(), outR.data() };

    const auto period = std::chrono::duration_cast<clock::duration> (std::chrono::duration<double> (blockSize / rate));
    auto deadline = clock::now();
    double busySeconds = 0.0;
    int64_t blocks = 0;
    for (auto _ : state)
    {
        const auto start = clock::now();
        engine.audioDeviceIOCallbackWithContext (inputs, 2, outputs, 2, blockSize, {});
        benchmark::DoNotOptimize (outL.data());
        const auto seconds = std::chrono::duration<double> (clock::now() - start).count();
        state.SetIterationTime (seconds);
        busySeconds += seconds;

        if (++blocks % 64 == 0)
        {
            engine.ensureTapeChunks();
            if (engine.getPlayhead() > 20.0 * rate)
                engine.locate (0.0);
        }

        if (pacing == Pacing::paced)
        {
            deadline += period;
            std::this_thread::sleep_until (deadline);
        }
    }
    reportPerSample (state, blockSize, rate);
    state.counters["core_percent"] = 100.0 * busySeconds / ((double) blocks * blockSize / rate);
}

// The process's resident memory in MiB as /proc reports it (field "VmRSS:" or the peak
// "VmHWM:"); 0 where there is no /proc.
inline double residentMiB (const std::string& field = "VmRSS:")
{
    std::ifstream status ("/proc/self/status");
    std::string key;
    while (status >> key)
    {
        if (key == field)
        {
            double kib = 0.0;
            status >> kib;
            return kib / 1024.0;
        }
        status.ignore (1 << 12, '\n');
    }
    return 0.0;
}

inline double peakResidentMiB() { return residentMiB ("VmHWM:"); }

// Bytes the heap has handed out and not taken back, in MiB: what objects hold, whether or
// not its pages were touched, and unlike the resident size not hidden by memory that
// earlier work freed and the allocator kept.
inline double heapInUseMiB()
{
    const auto info = mallinfo2();
    return (double) (info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// Starts a new peak: from here VmHWM counts from the present resident size.
inline void resetPeakResident()
{
    std::ofstream ("/proc/self/clear_refs") << "5";
}
} // namespace bench
