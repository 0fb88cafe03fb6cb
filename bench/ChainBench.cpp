// Cost of the effect chains: one module of each type on one slot, and a full load of
// eight modules on every track and send chain inside the audio callback.
#include "BenchSupport.h"

#include <chrono>
#include <cmath>
#include <vector>

namespace
{
constexpr double benchRate = 48000.0;

const char* typeName (int type)
{
    static const char* names[] = { "empty", "filter", "eq", "compressor", "noiseGate", "limiter", "saturation",
                                   "delay", "reverb", "chorus", "phaser", "spectrumAnalyzer", "utility" };
    return type >= 0 && type <= 12 ? names[type] : "?";
}

// A stereo test signal: two tones and a little noise, loud enough to make every module work.
std::vector<float> testSignal (int frames)
{
    std::vector<float> s ((size_t) frames * 2);
    uint32_t seed = 7;
    for (int f = 0; f < frames; ++f)
    {
        for (int c = 0; c < 2; ++c)
        {
            seed = seed * 1664525u + 1013904223u;
            const auto noise = (float) (seed >> 8) / (float) (1u << 24) - 0.5f;
            const auto t = (double) f / benchRate;
            s[(size_t) (2 * f + c)] = (float) (0.5 * std::sin (2.0 * M_PI * (220.0 + 110.0 * c) * t)) + 0.1f * noise;
        }
    }
    return s;
}

// Settings that keep each module busy (wet mixes, a gate and compressor that act).
void makeBusy (TapeEngine& e, int track, int slot)
{
    e.setCompressorThreshold (ChainHandle::track (track), slot, -30.0f);
    e.setNoiseGateThreshold (ChainHandle::track (track), slot, -20.0f);
    e.setLimiterThreshold (ChainHandle::track (track), slot, -12.0f);
    e.setSaturationDrive (ChainHandle::track (track), slot, 0.7f);
    e.setDelayMix (ChainHandle::track (track), slot, 0.5f);
    e.setReverbMix (ChainHandle::track (track), slot, 0.5f);
    e.setUtilityBalance (ChainHandle::track (track), slot, 0.3f);
    for (int band = 0; band < numEqBands; ++band)
        e.setEqGain (ChainHandle::track (track), slot, band, band % 2 == 0 ? 6.0f : -6.0f);
}
} // namespace

// One slot, both channels of one frame through processModuleSample, per module type.
static void BM_ModuleSample (benchmark::State& state)
{
    const auto type = (int) state.range (0);
    state.SetLabel (typeName (type));

    TestAudioDevice device (benchRate, 256);
    auto engine = std::make_unique<TapeEngine>();
    engine->audioDeviceAboutToStart (&device);
    engine->addModule (ChainHandle::track (0), static_cast<ModuleType> (type));
    makeBusy (*engine, 0, 0);
    engine->prepareAllSlots();
    auto& chain = engine->tracks[0].chain;

    constexpr int frames = 4096;
    const auto signal = testSignal (frames);
    int f = 0;
    for (auto _ : state)
    {
        auto l = engine->processModuleSample (chain, 0, 0, signal[(size_t) (2 * f)], benchRate);
        auto r = engine->processModuleSample (chain, 0, 1, signal[(size_t) (2 * f + 1)], benchRate);
        benchmark::DoNotOptimize (l);
        benchmark::DoNotOptimize (r);
        f = (f + 1) % frames;
    }
    bench::reportPerSample (state, 1, benchRate);
}
BENCHMARK (BM_ModuleSample)->DenseRange (1, 12)->Unit (benchmark::kNanosecond);

namespace
{
// Four recording tracks and three sends, eight modules on every chain.
std::unique_ptr<TapeEngine> makeFullLoadEngine (TestAudioDevice& device)
{
    auto engine = bench::makeRecordingEngine (device);
    engine->setBpm (120.0f);

    // Types in turn over all 56 slots, so every chain holds eight different ones.
    for (int c = 0; c < numTracks + numSends; ++c)
    {
        for (int s = 0; s < numSlots; ++s)
        {
            const auto type = static_cast<ModuleType> ((c * numSlots + s) % 12 + 1);
            if (c < numTracks)
            {
                engine->addModule (ChainHandle::track (c), type);
                makeBusy (*engine, c, s);
            }
            else
            {
                engine->addModule (ChainHandle::send (c - numTracks), type);
                engine->setDelayMix (ChainHandle::send (c - numTracks), s, 0.5f);
                engine->setReverbMix (ChainHandle::send (c - numTracks), s, 0.5f);
            }
        }
    }
    return engine;
}

// One callback block of the full load, back to back or paced like a device.
void runFullLoad (benchmark::State& state, bench::Pacing pacing)
{
    const auto blockSize = (int) state.range (0);
    TestAudioDevice device (benchRate, blockSize);
    auto engine = makeFullLoadEngine (device);

    const auto signal = testSignal (blockSize);
    std::vector<float> inL ((size_t) blockSize), inR ((size_t) blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        inL[(size_t) i] = signal[(size_t) (2 * i)];
        inR[(size_t) i] = signal[(size_t) (2 * i + 1)];
    }
    const float* inputs[] = { inL.data(), inR.data() };
    bench::runCallbackBlocks (state, *engine, inputs, blockSize, benchRate, pacing);
}
} // namespace

static void BM_FullChainLoad (benchmark::State& state) { runFullLoad (state, bench::Pacing::backToBack); }
BENCHMARK (BM_FullChainLoad)->Arg (256)->Arg (512)->UseManualTime()->Unit (benchmark::kMicrosecond);

static void BM_FullChainLoadPaced (benchmark::State& state) { runFullLoad (state, bench::Pacing::paced); }
BENCHMARK (BM_FullChainLoadPaced)->Arg (256)->Iterations (bench::pacedBlocks (256, benchRate))->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_FullChainLoadPaced)->Arg (512)->Iterations (bench::pacedBlocks (512, benchRate))->UseManualTime()->Unit (benchmark::kMicrosecond);

// What an engine holds on the heap once its device has started (tape ahead of the
// playhead included), with every chain empty and with the full load, in MiB.
static void BM_ChainMemory (benchmark::State& state)
{
    for (auto _ : state)
    {
        const auto before = bench::heapInUseMiB();
        TestAudioDevice device (benchRate, 512);
        auto engine = bench::makeRecordingEngine (device);
        const auto started = bench::heapInUseMiB();
        for (int c = 0; c < numTracks + numSends; ++c)
            for (int s = 0; s < numSlots; ++s)
            {
                const auto type = static_cast<ModuleType> ((c * numSlots + s) % 12 + 1);
                engine->addModule (c < numTracks ? ChainHandle::track (c) : ChainHandle::send (c - numTracks), type);
            }
        engine->prepareAllSlots();
        state.counters["empty_chains_MiB"] = started - before;
        state.counters["full_load_MiB"] = bench::heapInUseMiB() - before;
    }
}
BENCHMARK (BM_ChainMemory)->Iterations (1)->Unit (benchmark::kMillisecond);
