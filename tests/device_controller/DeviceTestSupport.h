#pragma once

#include "engine/AppSettings.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

#if ! JUCE_MODAL_LOOPS_PERMITTED
namespace juce::detail
{
// One step of JUCE's own message loop; runDispatchLoopUntil is compiled out without modal loops.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail
#endif

namespace devicetest
{
// Delivers every message already waiting in the queue of the calling (message) thread.
inline void dispatchPendingMessages()
{
   #if JUCE_MODAL_LOOPS_PERMITTED
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
   #else
    for (int i = 0; i < 10000 && juce::detail::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
   #endif
}

// Runs the message loop until the condition holds; false if it never did within the limit.
inline bool dispatchUntil (const std::function<bool()>& condition, int limitMs = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        dispatchPendingMessages();
        juce::Thread::sleep (1);
    }

    return true;
}

// Stands in for the engine: counts what the device manager does to it.
class CountingCallback final : public juce::AudioIODeviceCallback
{
public:
    void audioDeviceIOCallbackWithContext (const float* const*, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        for (int c = 0; c < numOutputs; ++c)
            if (outputs[c] != nullptr)
                juce::FloatVectorOperations::clear (outputs[c], numSamples);

        lastNumInputs.store (numInputs);
        lastNumOutputs.store (numOutputs);
        blocks.fetch_add (1);
    }

    void audioDeviceAboutToStart (juce::AudioIODevice* device) override
    {
        startRate.store (device->getCurrentSampleRate());
        starts.fetch_add (1);
    }

    void audioDeviceStopped() override { stops.fetch_add (1); }

    std::atomic<int> starts { 0 };
    std::atomic<int> stops { 0 };
    std::atomic<int> blocks { 0 };
    std::atomic<int> lastNumInputs { -1 };
    std::atomic<int> lastNumOutputs { -1 };
    std::atomic<double> startRate { 0.0 };
};

// The stored device state text, and whether anything was stored at all.
inline juce::String storedDeviceState()
{
    auto* file = AppSettings::getInstance().getPropertiesFile();
    return file != nullptr ? file->getValue ("audioDeviceState") : juce::String();
}

inline bool deviceStateWasStored()
{
    auto* file = AppSettings::getInstance().getPropertiesFile();
    return file != nullptr && file->containsKey ("audioDeviceState");
}

// Configures the store and forgets any device state an earlier test in this process left.
inline void startWithNoStoredDeviceState()
{
    AppSettings::getInstance().configureStorage();

    if (auto* file = AppSettings::getInstance().getPropertiesFile())
        file->removeValue ("audioDeviceState");
}

inline int countBits (const juce::BigInteger& bits) { return bits.countNumberOfSetBits(); }
} // namespace devicetest
