/*
 * Implements the test device's channel lists and the buffers for one engine callback.
 * TestAudioDevice reports a fixed rate and buffer size, names its channels "In n" and "Out n" from
 * 1, reports every output as active, and reports as active the inputs given to setActiveInputs.
 * CallbackBuffers owns one sample vector per channel, hands the callback raw pointers into them,
 * and refills the outputs with 12345 before each run, so a test can tell written samples from
 * untouched ones.
 */
#include "device/TestAudioDevice.h"

TestAudioDevice::TestAudioDevice (double r, int b, int in, int out)
    : juce::AudioIODevice ("Test Device", "Test"), rate (r), bufferSize (b), numInputs (in), numOutputs (out)
{
    // Every input starts active until setActiveInputs replaces the set.
    activeInputs.setRange (0, numInputs, true);
}

juce::StringArray TestAudioDevice::getOutputChannelNames()
{
    juce::StringArray names;
    for (int i = 0; i < numOutputs; ++i)
        names.add ("Out " + juce::String (i + 1));
    return names;
}

juce::StringArray TestAudioDevice::getInputChannelNames()
{
    juce::StringArray names;
    for (int i = 0; i < numInputs; ++i)
        names.add ("In " + juce::String (i + 1));
    return names;
}

juce::BigInteger TestAudioDevice::getActiveOutputChannels() const
{
    juce::BigInteger channels;
    channels.setRange (0, numOutputs, true);
    return channels;
}

CallbackBuffers::CallbackBuffers (int numInputs, int numOutputs, int numSamples)
    : samples (numSamples),
      inputs ((size_t) numInputs, std::vector<float> ((size_t) numSamples, 0.0f)),
      outputs ((size_t) numOutputs, std::vector<float> ((size_t) numSamples, 0.0f))
{
    // The pointers are taken once the vectors are built; no method here resizes a channel, so they
    // stay valid.
    for (auto& channel : inputs)
        inputPointers.push_back (channel.data());
    for (auto& channel : outputs)
        outputPointers.push_back (channel.data());
    fillOutputsWithGarbage();
}

void CallbackBuffers::setInput (int channel, float value)
{
    std::fill (inputs[(size_t) channel].begin(), inputs[(size_t) channel].end(), value);
}

void CallbackBuffers::setInputSamples (int channel, const std::vector<float>& values)
{
    auto& target = inputs[(size_t) channel];
    // Copies at most the channel's length; shorter input leaves the remaining samples as they
    // were.
    std::copy_n (values.begin(), std::min (values.size(), target.size()), target.begin());
}

// Only the pointer is nulled, so the channel count passed to the callback stays the same while
// that channel reads as absent.
void CallbackBuffers::removeInput (int channel) { inputPointers[(size_t) channel] = nullptr; }
void CallbackBuffers::removeOutput (int channel) { outputPointers[(size_t) channel] = nullptr; }

void CallbackBuffers::fillOutputsWithGarbage()
{
    for (auto& channel : outputs)
        std::fill (channel.begin(), channel.end(), 12345.0f);
}

void CallbackBuffers::run (juce::AudioIODeviceCallback& callback)
{
    fillOutputsWithGarbage();
    // Passes the full pointer counts, null entries included, with an empty callback context.
    callback.audioDeviceIOCallbackWithContext (inputPointers.data(), (int) inputPointers.size(),
                                               outputPointers.data(), (int) outputPointers.size(),
                                               samples, {});
}
