// Cost of one audio callback block with every track recording and every send in use, the
// chains empty: blocks back to back, and paced like a device.
#include "BenchSupport.h"

#include <vector>

using bench::makeRecordingEngine;
using bench::Pacing;

namespace
{
void runEmptyChains (benchmark::State& state, Pacing pacing)
{
    const auto blockSize = (int) state.range (0);
    constexpr double rate = 48000.0;
    TestAudioDevice device (rate, blockSize);
    auto engine = makeRecordingEngine (device);

    std::vector<float> in ((size_t) blockSize, 0.25f);
    const float* inputs[] = { in.data(), in.data() };
    bench::runCallbackBlocks (state, *engine, inputs, blockSize, rate, pacing);
}
} // namespace

static void BM_CallbackBlock (benchmark::State& state) { runEmptyChains (state, Pacing::backToBack); }
BENCHMARK (BM_CallbackBlock)->Arg (256)->Arg (512)->UseManualTime()->Unit (benchmark::kMicrosecond);

static void BM_CallbackBlockPaced (benchmark::State& state) { runEmptyChains (state, Pacing::paced); }
BENCHMARK (BM_CallbackBlockPaced)->Arg (256)->Iterations (bench::pacedBlocks (256, 48000.0))->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_CallbackBlockPaced)->Arg (512)->Iterations (bench::pacedBlocks (512, 48000.0))->UseManualTime()->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
