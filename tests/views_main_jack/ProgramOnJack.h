#pragma once

// The main window with its audio on the harness's JACK server, through a JACK client of
// the test that is the device on both sides: JUCE wires the device's inputs to the
// client's feeds and its outputs to the client's returns itself.
#include "engine/AppSettings.h"
#include "engine_jack/LoopbackClient.h"
#include "support/DesktopSession.h"
#include "views/MainComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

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

// The middle value; 0 for none.
inline double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    const auto middle = values.begin() + (std::ptrdiff_t) (values.size() / 2);
    std::nth_element (values.begin(), middle, values.end());
    return *middle;
}

// The tone's level as most of a stretch holds it: the median of its levels over windows of
// `window` samples. A period the dummy server drops under load leaves a jump in a recording,
// which lowers the one window it falls in; a wrong level, silence or another input moves them all.
template <typename SampleAt>
double medianToneLevel (SampleAt&& sampleAt, int64_t from, int64_t to, int64_t window, double frequency, double rate)
{
    std::vector<double> levels;
    for (auto start = from; start + window <= to; start += window)
        levels.push_back (toneLevel (sampleAt, start, window, frequency, rate));
    return median (std::move (levels));
}

// How a recording lines up with what was played. Frame f of the player is what it played
// then; position p of the recording holds what the player played at p + offset. The server
// keeps the offset unless it drops a period for one side and not the other: the offset then
// jumps, or a stretch holds something never played (what the port held before). A faulty
// recording (the wrong input, silence, another level) matches what was played nowhere.
struct Alignment
{
    int64_t matched = 0;   // positions that hold what was played at their offset
    int64_t unmatched = 0; // positions that hold what was played at no offset near
    int jumps = 0;         // times the offset changed
    int unmatchedRuns = 0; // stretches of unmatched positions

    int disturbances() const { return jumps + unmatchedRuns; }
};

// Walks positions from..to of a recording of `channels` channels. `recorded (channel, p)` and
// `played (channel, frame)`; a sample matches within `tolerance`. An offset is looked for in
// firstOffset - searchRadius .. firstOffset + searchRadius at the start and near the last one
// after a break; it holds once `probe` positions in a row match it.
inline Alignment alignRecording (const std::function<float (int, int64_t)>& recorded,
                                 const std::function<float (int, int64_t)>& played, int channels, int64_t from, int64_t to,
                                 int64_t firstOffset, int64_t searchRadius, float tolerance, int probe = 32)
{
    const auto matchesAt = [&] (int64_t position, int64_t offset)
    {
        for (int channel = 0; channel < channels; ++channel)
            if (std::abs (recorded (channel, position) - played (channel, position + offset)) > tolerance)
                return false;
        return true;
    };
    const auto holdsFrom = [&] (int64_t position, int64_t offset)
    {
        for (int64_t p = position; p < std::min (to, position + probe); ++p)
            if (! matchesAt (p, offset))
                return false;
        return true;
    };
    // Nearest first, so that a run of a repeating signal keeps its own offset.
    const auto search = [&] (int64_t position, int64_t around) -> std::optional<int64_t>
    {
        if (holdsFrom (position, around))
            return around;
        for (int64_t distance = 1; distance <= searchRadius; ++distance)
            for (const auto offset : { around + distance, around - distance })
                if (holdsFrom (position, offset))
                    return offset;
        return std::nullopt;
    };

    Alignment alignment;
    std::optional<int64_t> offset;
    auto lastOffset = firstOffset;
    bool inUnmatchedRun = false;
    for (auto position = from; position < to;)
    {
        if (offset.has_value() && matchesAt (position, *offset))
        {
            ++alignment.matched;
            ++position;
            inUnmatchedRun = false;
            continue;
        }
        if (const auto found = search (position, lastOffset))
        {
            if (offset.has_value() || alignment.matched > 0)
                alignment.jumps += *found != lastOffset ? 1 : 0;
            offset = lastOffset = *found;
            continue;
        }
        // Nothing played lines up here: a probe's length is counted unmatched at once.
        const auto skipped = std::min<int64_t> (probe, to - position);
        alignment.unmatched += skipped;
        position += skipped;
        alignment.unmatchedRuns += inUnmatchedRun ? 0 : 1;
        inUnmatchedRun = true;
        offset.reset();
    }
    return alignment;
}
} // namespace programjack
