// Cost of one audio callback block with every track recording and every send in use.
#include "BenchSupport.h"

#include <chrono>
#include <vector>

using bench::BenchDevice;
using bench::makeRecordingEngine;
using bench::reportPerSample;

static void BM_CallbackBlock (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    constexpr double rate = 48000.0;
    BenchDevice device (rate, blockSize);
    auto engine = makeRecordingEngine (device);

    std::vector<float> in ((size_t) blockSize, 0.25f), outL ((size_t) blockSize), outR ((size_t) blockSize);
    const float* inputs[] = { in.data(), in.data() };
    float* outputs[] = { outL.data(), outR.data() };

    int64_t blocks = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        engine->audioDeviceIOCallbackWithContext (inputs, 2, outputs, 2, blockSize, {});
        benchmark::DoNotOptimize (outL.data());
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());

        // Keep tape ahead of the playhead as the tape view's timer does, and loop back
        // before the tape runs out.
        if (++blocks % 64 == 0)
        {
            engine->ensureTapeChunks();
            if (engine->getPlayhead() > 20.0 * rate)
                engine->locate (0.0);
        }
    }

    reportPerSample (state, blockSize, rate);
}
BENCHMARK (BM_CallbackBlock)->Arg (256)->Arg (512)->UseManualTime()->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
