#pragma once

// The main window with its audio on the harness's JACK server, through a JACK client of
// the test that is the device on both sides: JUCE wires the device's inputs to the
// client's feeds and its outputs to the client's returns itself.
#include "engine/AppSettings.h"
#include "engine_jack/LoopbackClient.h"
#include "support/DesktopSession.h"
#include "views/MainComponent.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

namespace programjack
{
constexpr double serverRate = 48000.0;
constexpr int serverPeriod = 256;

// Stores the device state that opens the client, as a device chosen in an earlier session.
inline void saveDeviceStateFor (const LoopbackClient& client)
{
    juce::XmlElement state ("DEVICESETUP");
    state.setAttribute ("deviceType", "JACK");
    state.setAttribute ("audioInputDeviceName", juce::String (client.name));
    state.setAttribute ("audioOutputDeviceName", juce::String (client.name));
    state.setAttribute ("audioDeviceRate", serverRate);
    state.setAttribute ("audioDeviceBufferSize", serverPeriod);
    state.setAttribute ("audioDeviceInChans", juce::String::repeatedString ("1", AudioDeviceController::numInputChannelsWanted));
    state.setAttribute ("audioDeviceOutChans", juce::String::repeatedString ("1", AudioDeviceController::numOutputChannelsWanted));
    AppSettings::getInstance().saveAudioDeviceState (&state);
}

// Waits for the window's posted start to open the saved device (JUCE counts a channel as
// active once the server shows its port connected), then has the client play tone c on
// device channel c, which is wired to the feed port it is named after.
inline void waitForDeviceAndRoute (MainComponent& main, LoopbackClient& client)
{
    auto& devices = main.getDeviceController().getDeviceManager();
    ASSERT_TRUE (testenv::pumpUntil ([&]
    {
        auto* device = devices.getCurrentAudioDevice();
        return device != nullptr
            && device->getActiveInputChannels().countNumberOfSetBits() == AudioDeviceController::numInputChannelsWanted
            && device->getActiveOutputChannels().countNumberOfSetBits() == AudioDeviceController::numOutputChannelsWanted;
    }, 10000.0)) << "the saved JACK device did not open";
    ASSERT_EQ (main.getEngine().getSampleRate(), serverRate);

    const auto inputNames = devices.getCurrentAudioDevice()->getInputChannelNames();
    std::array<int, LoopbackClient::numFeeds> feedOfChannel {};
    for (int c = 0; c < LoopbackClient::numFeeds; ++c)
    {
        ASSERT_TRUE (inputNames[c].startsWith ("feed_")) << inputNames[c];
        feedOfChannel[(size_t) c] = inputNames[c].getTrailingIntValue() - 1;
    }
    client.route (feedOfChannel, { 0, 1 });
}

// The level of one frequency in `count` samples from `from` under a Hann window: a sine
// of amplitude a gives a; another tone leaks next to nothing into it.
template <typename SampleAt>
double toneLevel (SampleAt&& sampleAt, int64_t from, int64_t count, double frequency, double rate)
{
    constexpr auto twoPi = juce::MathConstants<double>::twoPi;
    double re = 0.0, im = 0.0, weights = 0.0;
    for (int64_t n = 0; n < count; ++n)
    {
        const auto weight = 0.5 - 0.5 * std::cos (twoPi * (double) n / (double) count);
        const auto phase = twoPi * frequency * (double) n / rate;
        const auto x = weight * (double) sampleAt (from + n);
        re += x * std::cos (phase);
        im += x * std::sin (phase);
        weights += weight;
    }
    return 2.0 * std::hypot (re, im) / weights;
}
} // namespace programjack
