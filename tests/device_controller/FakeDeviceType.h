/*
 * Provides a scripted audio device type for tests: FakeDeviceType lists devices from a shared
 * FakeDeviceWorld and creates a FakeDevice for known names, and each FakeDevice reads that same
 * world for its channel counts, rates and whether opening fails. Because both hold the world
 * through a shared_ptr, the test can add or remove devices or set failOpen after the device
 * manager owns the type, and the next query sees the change. A FakeDevice has no audio thread; its
 * callback runs only when the test calls runBlock. A device must be opened before start has any
 * effect.
 */
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>
#include <vector>

namespace devicetest
{
// What the test device type offers; shared with the test, which keeps changing it after
// the device manager has taken the type.
struct FakeDeviceWorld
{
    struct Device
    {
        juce::String name;
        int numInputs = 0;
        int numOutputs = 0;
    };

    std::vector<Device> devices;
    juce::Array<double> rates;
    double defaultRate = 44100.0;

    // Makes open fail for the given (output, input) device pair.
    std::function<bool (const juce::String& output, const juce::String& input)> failOpen;

    // Every device closes by itself as soon as it has started, as a JACK device does when
    // its server shuts down while the program starts.
    bool goneOnceStarted = false;

    // Linear search that returns the first device with a matching name, so with duplicate names
    // the earlier entry wins; nullptr when the name is absent.
    const Device* find (const juce::String& name) const
    {
        for (auto& d : devices)
            if (d.name == name)
                return &d;

        return nullptr;
    }
};

// A device that runs only when the test asks for a block.
class FakeDevice final : public juce::AudioIODevice
{
public:
    // The base device name is the output name, or the input name when no output is given; the rate
    // starts at the world's default, so getCurrentSampleRate is meaningful before open.
    FakeDevice (const juce::String& outputName, const juce::String& inputName,
                std::shared_ptr<FakeDeviceWorld> w, const juce::String& deviceTypeName = "Test Devices")
        : juce::AudioIODevice (outputName.isNotEmpty() ? outputName : inputName, deviceTypeName),
          output (outputName), input (inputName), world (std::move (w)),
          currentRate (world->defaultRate)
    {
    }

    // Closing stops the device first, so a callback still attached receives audioDeviceStopped
    // before the device is destroyed.
    ~FakeDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return channelNames (output, false); }
    juce::StringArray getInputChannelNames() override { return channelNames (input, true); }
    juce::Array<double> getAvailableSampleRates() override { return world->rates; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256, 512 }; }
    int getDefaultBufferSize() override { return 256; }

    // Closes first, so reopening restarts cleanly. failOpen is checked before any state changes,
    // which means a failed open leaves the device closed with lastError set. A rate or buffer size
    // of zero falls back to the world's default rate or to 256.
    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                       double sampleRate, int bufferSizeSamples) override
    {
        close();

        if (world->failOpen && world->failOpen (output, input))
        {
            lastError = "Test device " + getName() + " failed to open";
            return lastError;
        }

        lastError.clear();
        currentRate = sampleRate > 0 ? sampleRate : world->defaultRate;
        bufferSize = bufferSizeSamples > 0 ? bufferSizeSamples : 256;
        // The requested masks are cut to the channels the device has: asking for bits 0 to 7 on a
        // device with two inputs leaves only bits 0 and 1.
        activeInputs = limited (inputChannels, getInputChannelNames().size());
        activeOutputs = limited (outputChannels, getOutputChannelNames().size());
        opened = true;
        return {};
    }

    void close() override
    {
        stop();
        opened = false;
    }

    bool isOpen() override { return opened; }

    // Does nothing when the device is not open or the callback is unchanged. The new callback gets
    // audioDeviceAboutToStart before the swap, and the old one gets audioDeviceStopped after it.
    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (! opened || newCallback == callback)
            return;

        if (newCallback != nullptr)
            newCallback->audioDeviceAboutToStart (this);

        auto* old = std::exchange (callback, newCallback);

        if (old != nullptr)
            old->audioDeviceStopped();

        // This close runs stop, and so start(nullptr), which sends audioDeviceStopped to the
        // callback that just started; the device ends up closed and not playing.
        if (newCallback != nullptr && world->goneOnceStarted)
            close();
    }

    // When nothing is running, callback already equals nullptr, so start returns early and no
    // second audioDeviceStopped is sent.
    void stop() override { start (nullptr); }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return lastError; }
    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return currentRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    // Plays one block of silence through the running callback, as the audio thread would.
    void runBlock (int numSamples)
    {
        if (callback == nullptr)
            return;

        // Each buffer has at least one channel, so the pointer arrays exist even when no channel
        // is active; the callback is still told the true count, which may be zero.
        juce::AudioBuffer<float> ins (juce::jmax (1, activeInputs.countNumberOfSetBits()), numSamples);
        juce::AudioBuffer<float> outs (juce::jmax (1, activeOutputs.countNumberOfSetBits()), numSamples);
        ins.clear();
        callback->audioDeviceIOCallbackWithContext (ins.getArrayOfReadPointers(),
                                                    activeInputs.countNumberOfSetBits(),
                                                    outs.getArrayOfWritePointers(),
                                                    activeOutputs.countNumberOfSetBits(),
                                                    numSamples, {});
    }

    const juce::String output, input;

private:
    // A device "A" with two inputs yields "A in 1" and "A in 2"; a name missing from the world
    // yields an empty list.
    juce::StringArray channelNames (const juce::String& deviceName, bool inputs) const
    {
        juce::StringArray names;

        if (auto* d = world->find (deviceName))
            for (int i = 0; i < (inputs ? d->numInputs : d->numOutputs); ++i)
                names.add (deviceName + (inputs ? " in " : " out ") + juce::String (i + 1));

        return names;
    }

    // Copies only the bits below numChannels; higher requested bits are dropped.
    static juce::BigInteger limited (const juce::BigInteger& wanted, int numChannels)
    {
        juce::BigInteger bits;

        for (int i = 0; i < numChannels; ++i)
            bits.setBit (i, wanted[i]);

        return bits;
    }

    std::shared_ptr<FakeDeviceWorld> world;
    double currentRate;
    int bufferSize = 256;
    juce::BigInteger activeInputs, activeOutputs;
    juce::AudioIODeviceCallback* callback = nullptr;
    juce::String lastError;
    bool opened = false;
};

// Enumerates and creates FakeDevices from the shared world, which the test can change while the
// device manager holds this type.
class FakeDeviceType final : public juce::AudioIODeviceType
{
public:
    // Tests that need two types give the second a name of its own.
    explicit FakeDeviceType (std::shared_ptr<FakeDeviceWorld> w, const juce::String& name = "Test Devices")
        : juce::AudioIODeviceType (name), world (std::move (w))
    {
    }

    void scanForDevices() override {}

    // A device appears in the input list only if it has inputs, and in the output list only if it
    // has outputs; a device with both appears in both lists.
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        juce::StringArray names;

        for (auto& d : world->devices)
            if ((wantInputNames ? d.numInputs : d.numOutputs) > 0)
                names.add (d.name);

        return names;
    }

    // Always reports the first listed name as the default.
    int getDefaultDeviceIndex (bool) const override { return 0; }

    // Looks up the FakeDevice's input or output name in the current list; returns -1 for any other
    // device class, or once that name is no longer listed.
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        if (auto* d = dynamic_cast<FakeDevice*> (device))
            return getDeviceNames (asInput).indexOf (asInput ? d->input : d->output);

        return -1;
    }

    bool hasSeparateInputsAndOutputs() const override { return true; }

    // An empty name means that side is unused. Both names empty, or any non-empty name that is not
    // currently listed, gives nullptr instead of a device.
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
    {
        const bool outputKnown = outputName.isEmpty() || getDeviceNames (false).contains (outputName);
        const bool inputKnown = inputName.isEmpty() || getDeviceNames (true).contains (inputName);

        if ((outputName.isEmpty() && inputName.isEmpty()) || ! outputKnown || ! inputKnown)
            return nullptr;

        return new FakeDevice (outputName, inputName, world, getTypeName());
    }

private:
    std::shared_ptr<FakeDeviceWorld> world;
};
} // namespace devicetest
