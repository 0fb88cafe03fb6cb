// Offline mix export of a three-minute four-track mix with a reverb and a delay on the
// sends, in times faster than real time.
#include "BenchSupport.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <memory>

namespace
{
constexpr double rate = 48000.0;
constexpr int64_t tapeSamples = 180 * 48000;
constexpr double tailSeconds = 2.0;

// A different slow-beating chord on every track, from recursive oscillators (cheap to fill).
void fillTape (TapeEngine& engine)
{
    engine.wantedChunkCount.store ((int32_t) (tapeSamples / TapeChunk::length + 1));
    engine.ensureTapeChunks();

    for (int k = 0; k < numTracks; ++k)
    {
        auto& track = engine.tracks[(size_t) k];
        const double w1 = 2.0 * juce::MathConstants<double>::pi * (110.0 * (k + 1)) / rate;
        const double w2 = w1 * 1.5013;
        double c1 = 1.0, s1 = 0.0, c2 = 1.0, s2 = 0.0;
        const double cw1 = std::cos (w1), sw1 = std::sin (w1), cw2 = std::cos (w2), sw2 = std::sin (w2);
        for (int64_t p = 0; p < tapeSamples; ++p)
        {
            track.writeSample (0, p, (float) (0.12 * s1 + 0.05 * s2));
            track.writeSample (1, p, (float) (0.05 * s1 + 0.12 * s2));
            const auto n1 = c1 * cw1 - s1 * sw1, n2 = c2 * cw2 - s2 * sw2;
            s1 = s1 * cw1 + c1 * sw1;
            s2 = s2 * cw2 + c2 * sw2;
            c1 = n1;
            c2 = n2;
        }
        track.tapeLength.store ((int32_t) tapeSamples);
    }
}
} // namespace

static void BM_ExportMix (benchmark::State& state)
{
    TestAudioDevice device (rate, 512);
    auto engine = std::make_unique<TapeEngine>();
    engine->audioDeviceAboutToStart (&device);
    fillTape (*engine);

    engine->addSendModule (0, ModuleType::reverb);
    engine->addSendModule (1, ModuleType::delay);
    for (int k = 0; k < numTracks; ++k)
    {
        engine->setSendLevel (k, 0, 0.5f);
        engine->setSendLevel (k, 1, 0.4f);
    }

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("velloran-bench-", "", false);
    folder.createDirectory();
    const auto target = folder.getChildFile ("mix.wav");

    ExportSettings request;
    request.formatId = 0; // WAV
    request.sampleRate = rate;
    request.bitDepth = 24;
    request.tailSeconds = tailSeconds;

    for (auto _ : state)
    {
        const auto result = engine->exportMix (target, request);
        if (result.isNotEmpty())
        {
            state.SkipWithError (result.toRawUTF8());
            break;
        }
    }

    const auto exportedSeconds = std::ceil (((double) tapeSamples / rate + tailSeconds) * rate) / rate;
    state.counters["realtime_factor"] = benchmark::Counter (exportedSeconds * (double) state.iterations(), benchmark::Counter::kIsRate);
    state.counters["file_MB"] = (double) target.getSize() / 1.0e6;
    folder.deleteRecursively();
}
BENCHMARK (BM_ExportMix)->Iterations (2)->UseRealTime()->Unit (benchmark::kSecond);
