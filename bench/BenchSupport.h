#pragma once

// What the benchmarks share: a device that only reports its rate and block size, an engine
// recording on every track, and the per-sample counters.
#include "engine/TapeEngine.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace bench
{
class BenchDevice final : public juce::AudioIODevice
{
public:
    BenchDevice (double r, int b) : juce::AudioIODevice ("Bench", "Bench"), rate (r), block (b) {}
    juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
    juce::StringArray getInputChannelNames() override { return { "1", "2" }; }
    juce::Array<double> getAvailableSampleRates() override { return { rate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { block }; }
    int getDefaultBufferSize() override { return block; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return block; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 3; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    double rate;
    int block;
};

// Four tracks in overdub with monitoring, every send level up, transport running.
inline std::unique_ptr<TapeEngine> makeRecordingEngine (BenchDevice& device)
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
} // namespace bench
