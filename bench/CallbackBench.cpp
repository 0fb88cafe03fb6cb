// Cost of one audio callback block with every track recording and every send in use.
#include "BenchSupport.h"

#include <vector>

using bench::makeRecordingEngine;

static void BM_CallbackBlock (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    constexpr double rate = 48000.0;
    TestAudioDevice device (rate, blockSize);
    auto engine = makeRecordingEngine (device);

    std::vector<float> in ((size_t) blockSize, 0.25f);
    const float* inputs[] = { in.data(), in.data() };
    bench::runCallbackBlocks (state, *engine, inputs, blockSize, rate);
}
BENCHMARK (BM_CallbackBlock)->Arg (256)->Arg (512)->UseManualTime()->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
