#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <vector>

// A device that never runs by itself: tests start the engine with it and then call the
// engine's callback directly with prepared buffers.
class TestAudioDevice final : public juce::AudioIODevice
{
public:
    TestAudioDevice (double rate = 48000.0, int bufferSize = 256, int numInputs = 2, int numOutputs = 2);

    // Which device inputs are enabled (the callback gets only these, packed).
    void setActiveInputs (const juce::BigInteger& channels) { activeInputs = channels; }

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override { return { rate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { bufferSize }; }
    int getDefaultBufferSize() override { return bufferSize; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return false; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override;
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    double rate;
    int bufferSize, numInputs, numOutputs;
    juce::BigInteger activeInputs;
};

// Prepared buffers for one call of an engine's callback: inputs hold constant values
// (or are null), outputs are pre-filled with garbage to prove they get written.
class CallbackBuffers
{
public:
    CallbackBuffers (int numInputs, int numOutputs, int numSamples);

    void setInput (int channel, float value);
    void setInputSamples (int channel, const std::vector<float>& samples);
    void removeInput (int channel);   // the channel pointer becomes null
    void removeOutput (int channel);
    void fillOutputsWithGarbage();

    // Runs the callback once over all samples.
    void run (juce::AudioIODeviceCallback& callback);

    float output (int channel, int sample) const { return outputs[(size_t) channel][(size_t) sample]; }
    const std::vector<float>& outputChannel (int channel) const { return outputs[(size_t) channel]; }
    int numSamples() const { return samples; }

private:
    int samples;
    std::vector<std::vector<float>> inputs, outputs;
    std::vector<const float*> inputPointers;
    std::vector<float*> outputPointers;
};
