#pragma once

// What tests on the harness's JACK server share: the saved device state that opens a test
// client as the device on both sides (JUCE then wires the device's inputs to the client's
// feeds and its outputs to the client's returns itself), and the level of one tone in what
// came back.
#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <memory>

namespace testenv
{
inline std::unique_ptr<juce::XmlElement> jackDeviceStateFor (const juce::String& client, double rate, int period,
                                                             int inputs, int outputs)
{
    auto state = std::make_unique<juce::XmlElement> ("DEVICESETUP");
    state->setAttribute ("deviceType", "JACK");
    state->setAttribute ("audioInputDeviceName", client);
    state->setAttribute ("audioOutputDeviceName", client);
    state->setAttribute ("audioDeviceRate", rate);
    state->setAttribute ("audioDeviceBufferSize", period);
    state->setAttribute ("audioDeviceInChans", juce::String::repeatedString ("1", inputs));
    state->setAttribute ("audioDeviceOutChans", juce::String::repeatedString ("1", outputs));
    return state;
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
} // namespace testenv
