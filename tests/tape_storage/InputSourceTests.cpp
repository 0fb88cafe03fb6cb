// Input sources: the codes read by the audio thread, the mapping of device channels onto
// the packed channels the callback gets, and the list of options offered to the user.
#include <gtest/gtest.h>

#include "engine/TapeEngine.h"
#include "device/TestAudioDevice.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
// Input channel c holds (c + 1) + s / 1000 at sample s, so every value names its channel.
float inputValue (int channel, int sample) { return (float) (channel + 1) + (float) sample / 1000.0f; }

class Inputs
{
public:
    // Each channel gets numSamples values; the default of 8 makes samples 0 to 7 readable, which
    // covers every sample index the tests below use.
    explicit Inputs (int numChannels, int numSamples = 8)
        : data ((size_t) numChannels, std::vector<float> ((size_t) numSamples))
    {
        for (int c = 0; c < numChannels; ++c)
        {
            for (int s = 0; s < numSamples; ++s)
                data[(size_t) c][(size_t) s] = inputValue (c, s);
            // The pointers are taken only after each inner vector has its final size, and the
            // inner vectors are never resized afterwards, so the pointers stay valid for the
            // object's lifetime.
            pointers.push_back (data[(size_t) c].data());
        }
    }

    const float* const* get() const { return pointers.data(); }
    int size() const { return (int) pointers.size(); }
    // Nulls only the pointer and keeps the samples, so the callback sees a channel with no data.
    // The channel index is not checked and must be below size().
    void remove (int channel) { pointers[(size_t) channel] = nullptr; }

private:
    std::vector<std::vector<float>> data;
    std::vector<const float*> pointers;
};

// The value readInputSample is expected to return whenever a source has nothing to read.
constexpr float silence = 0.0f;

class InputSourceTest : public ::testing::Test
{
protected:
    // Reads track k's source on both sides at sample s.
    std::pair<float, float> read (int k, int32_t code, const Inputs& inputs, int sample = 3)
    {
        // Stores the code straight into the track's atomic, as the audio thread would see it, then
        // reads side 0 (left) and side 1 (right) at the same sample.
        engine->tracks[(size_t) k].inputSource.store (code);
        return { engine->readInputSample (k, inputs.get(), inputs.size(), 0, sample),
                 engine->readInputSample (k, inputs.get(), inputs.size(), 1, sample) };
    }

    // Each test gets a new engine that has not been started, so deviceInputCount is still -1 and
    // no channel map exists.
    std::unique_ptr<TapeEngine> engine = std::make_unique<TapeEngine>();
};

struct DeviceCase
{
    const char* name;
    int32_t code;
    int left, right; // device channels heard, -1 for silence
};

// A channel of -1 is expected to read as silence. Any other channel is expected to read inputValue
// at that sample; for example, channel 2 at sample 3 gives 3.003. The case name is printed on
// failure.
void expectChannels (std::pair<float, float> heard, const DeviceCase& c, int sample)
{
    const auto expected = [sample] (int channel) { return channel < 0 ? silence : inputValue (channel, sample); };
    EXPECT_EQ (heard.first, expected (c.left)) << c.name << " left";
    EXPECT_EQ (heard.second, expected (c.right)) << c.name << " right";
}

// Without device information the callback's channels are the device's channels.
TEST_F (InputSourceTest, DeviceChannelsOnAFourChannelDevice)
{
    // With a count of -1, a code's index is taken as a device channel directly, with no packing.
    ASSERT_EQ (engine->deviceInputCount, -1);
    const Inputs inputs (4);

    // Stereo code n reads channels 2n and 2n+1, and any channel past the last is clamped to it.
    // For example, code 2 asks for channels 4 and 5, and on four channels both become 3. Mono
    // reads its index on both sides. A code whose high part names no known kind is treated as mono
    // of its low part, so 0x5000001 reads channel 1. Negative codes read as code 0.
    const DeviceCase cases[] {
        { "stereo 1/2", 0, 0, 1 },
        { "stereo 3/4", 1, 2, 3 },
        { "stereo 5/6 (beyond the device)", 2, 3, 3 },
        { "stereo pair far beyond", InputSource::indexMask, 3, 3 },
        { "mono 1", InputSource::monoChannel + 0, 0, 0 },
        { "mono 3", InputSource::monoChannel + 2, 2, 2 },
        { "mono 10 (beyond the device)", InputSource::monoChannel + 9, 3, 3 },
        { "unknown kind counts as mono", 0x5000001, 1, 1 },
        { "top kind counts as mono", 0x7f000002, 2, 2 },
        { "negative counts as stereo 1/2", -5, 0, 1 },
        { "most negative counts as stereo 1/2", INT32_MIN, 0, 1 },
    };

    // Three different samples are checked so that reading the wrong sample index cannot pass by
    // chance.
    for (const auto& c : cases)
        for (const int sample : { 0, 3, 7 })
            expectChannels (read (2, c.code, inputs, sample), c, sample);
}

TEST_F (InputSourceTest, ThreeChannelsPairTheLastWithItself)
{
    const Inputs inputs (3);
    expectChannels (read (0, 0, inputs), { "stereo 1/2", 0, 0, 1 }, 3);
    // Stereo 3/4 on three channels asks for channels 2 and 3. Channel 3 is clamped to 2, so both
    // sides read channel 2.
    expectChannels (read (0, 1, inputs), { "stereo 3/4", 1, 2, 2 }, 3);
}

TEST_F (InputSourceTest, OneChannelDeviceFeedsBothSidesOfEverything)
{
    const Inputs inputs (1);
    // With one channel, every device code clamps to channel 0, including right sides and mono
    // indices past the end.
    const DeviceCase cases[] {
        { "stereo 1/2", 0, 0, 0 },
        { "stereo 3/4", 1, 0, 0 },
        { "mono 1", InputSource::monoChannel, 0, 0 },
        { "mono 6", InputSource::monoChannel + 5, 0, 0 },
    };
    for (const auto& c : cases)
        expectChannels (read (1, c.code, inputs), c, 3);
}

TEST_F (InputSourceTest, MissingInputsGiveSilence)
{
    Inputs inputs (2);
    // Channel 1's pointer is null. Stereo 1/2 keeps its left side (channel 0) and loses its right.
    // Mono 2 loses both sides.
    inputs.remove (1);
    expectChannels (read (0, 0, inputs), { "null right channel", 0, 0, -1 }, 3);
    expectChannels (read (0, InputSource::monoChannel + 1, inputs), { "null mono channel", 0, -1, -1 }, 3);

    // A null array, a count of zero and a negative count must all give silence, for both a stereo
    // code and a mono code, on both sides.
    for (const int32_t code : { 0, InputSource::monoChannel })
    {
        engine->tracks[0].inputSource.store (code);
        for (const int side : { 0, 1 })
        {
            EXPECT_EQ (engine->readInputSample (0, nullptr, 2, side, 0), silence) << "no input data";
            EXPECT_EQ (engine->readInputSample (0, inputs.get(), 0, side, 0), silence) << "no inputs";
            EXPECT_EQ (engine->readInputSample (0, inputs.get(), -1, side, 0), silence) << "negative count";
        }
    }
}

TEST_F (InputSourceTest, TrackOutputsAndMaster)
{
    // Every track and side gets a distinct value (track 1 is 0.2 and -0.02), so reading the wrong
    // track or side shows up.
    for (int k = 0; k < numTracks; ++k)
    {
        engine->lastTrackOutput[k][0] = 0.1f * (float) (k + 1);
        engine->lastTrackOutput[k][1] = -0.01f * (float) (k + 1);
    }
    engine->masterBus[0] = 2.0f;
    engine->masterBus[1] = -3.0f;

    // Track and master sources need no device inputs at all.
    const Inputs none (0);

    for (int own = 0; own < numTracks; ++own)
    {
        SCOPED_TRACE ("track " + std::to_string (own));
        for (int n = 0; n < numTracks; ++n)
        {
            // Track source n reads the last output of track n. A track that names itself reads
            // silence.
            const auto heard = read (own, InputSource::trackOutput + n, none);
            EXPECT_EQ (heard.first, n == own ? silence : engine->lastTrackOutput[n][0]) << n;
            EXPECT_EQ (heard.second, n == own ? silence : engine->lastTrackOutput[n][1]) << n;
        }

        // Indices from 4 upward, up to indexMask, name no track and read silence.
        for (const int32_t n : { 4, 100, InputSource::indexMask })
        {
            const auto heard = read (own, InputSource::trackOutput + n, none);
            EXPECT_EQ (heard.first, silence) << n;
            EXPECT_EQ (heard.second, silence) << n;
        }

        // Master is heard without the listening track's own part. For track 0 the left side is 2.0
        // - 0.1 = 1.9.
        const auto master = read (own, InputSource::master, none);
        EXPECT_EQ (master.first, engine->masterBus[0] - engine->lastTrackOutput[own][0]);
        EXPECT_EQ (master.second, engine->masterBus[1] - engine->lastTrackOutput[own][1]);
    }
}

TEST_F (InputSourceTest, BadTrackReadsSilence)
{
    const Inputs inputs (2);
    // Track indices below 0 or from 4 upward read silence on any source.
    EXPECT_EQ (engine->readInputSample (-1, inputs.get(), 2, 0, 0), silence);
    EXPECT_EQ (engine->readInputSample (4, inputs.get(), 2, 0, 0), silence);
}

// --- the callback gets only the enabled channels, packed -------------------------------------

class EnabledChannelsTest : public InputSourceTest
{
protected:
    // The device has four inputs, and only 1 and 3 are active. Starting the engine on it records
    // the map, so the callback's packed channels 0 and 1 stand for device channels 1 and 3.
    EnabledChannelsTest()
    {
        juce::BigInteger active;
        active.setBit (1);
        active.setBit (3);
        device.setActiveInputs (active);
        engine->audioDeviceAboutToStart (&device);
    }

    TestAudioDevice device { 48000.0, 256, 4, 2 };
};

TEST_F (EnabledChannelsTest, DeviceChannelsMapOntoThePackedChannels)
{
    // The callback gets device channels 1 and 3 as its channels 0 and 1.
    const Inputs packed (2);
    constexpr int devOne = 0, devThree = 1; // packed indices

    // Codes still name device channels. Mono 9 clamps to the device's last channel, 3, which is
    // enabled at packed index 1. Stereo 1/2 is device 0 and 1: channel 0 is not enabled and reads
    // silence, and channel 1 reads packed 0.
    const DeviceCase cases[] {
        { "mono 4 (device channel 3)", InputSource::monoChannel + 3, devThree, devThree },
        { "mono 2 (device channel 1)", InputSource::monoChannel + 1, devOne, devOne },
        { "mono 1 (not enabled)", InputSource::monoChannel + 0, -1, -1 },
        { "mono 3 (not enabled)", InputSource::monoChannel + 2, -1, -1 },
        { "mono 9 reads the last device channel", InputSource::monoChannel + 8, devThree, devThree },
        { "stereo 1/2: only its right side is enabled", 0, -1, devOne },
        { "stereo 3/4: only its right side is enabled", 1, -1, devThree },
    };
    for (const auto& c : cases)
        expectChannels (read (0, c.code, packed), c, 3);
}

TEST_F (EnabledChannelsTest, TheCallbackHearsTheMappedChannel)
{
    // With the monitor mode set to in, the track's input reaches the outputs, so the mapping can
    // be checked through a full callback run rather than by calling readInputSample.
    engine->setMonitorMode (0, MonitorMode::in);
    CallbackBuffers buffers (2, 2, 64);
    buffers.setInput (0, 0.25f); // device channel 1
    buffers.setInput (1, 0.5f);  // device channel 3

    const std::pair<int32_t, float> cases[] {
        { InputSource::monoChannel + 3, 0.5f },
        { InputSource::monoChannel + 1, 0.25f },
        { InputSource::monoChannel + 0, 0.0f },
    };
    for (const auto& [code, heard] : cases)
    {
        // Goes through the engine's setter rather than storing into the atomic, so that path is
        // covered too.
        engine->setInputSource (0, code);
        buffers.run (*engine);
        // Track 0 monitors its input at 0 dB, centre: the device plays it on both sides.
        for (const int s : { 0, 63 })
        {
            EXPECT_EQ (buffers.output (0, s), heard) << code;
            EXPECT_EQ (buffers.output (1, s), heard) << code;
        }
    }
}

TEST (InputChannelMap, ADeviceChannelThatIsNotEnabledIsSilentNotTheLastEnabledOne)
{
    // Four device inputs, only the first two enabled: the list still offers Mono 3 and 4.
    auto engine = std::make_unique<TapeEngine>();
    TestAudioDevice device { 48000.0, 256, 4, 2 };
    juce::BigInteger active;
    // Only inputs 0 and 1 are active. Device channels 2 and 3 are unmapped, and they must read
    // silence rather than packed channel 1.
    active.setRange (0, 2, true);
    device.setActiveInputs (active);
    engine->audioDeviceAboutToStart (&device);

    const Inputs packed (2);
    // Mono 3, Mono 4 and stereo 3/4 (code 1) all name only device channels that are not enabled.
    for (const auto code : { InputSource::monoChannel + 2, InputSource::monoChannel + 3, (int32_t) 1 })
    {
        engine->tracks[0].inputSource.store (code);
        EXPECT_EQ (engine->readInputSample (0, packed.get(), 2, 0, 2), 0.0f) << code;
        EXPECT_EQ (engine->readInputSample (0, packed.get(), 2, 1, 2), 0.0f) << code;
    }
    // Beyond the device's own channels the last device channel is read, as on any device;
    // here that one is not enabled either.
    engine->tracks[0].inputSource.store (InputSource::monoChannel + 9);
    EXPECT_EQ (engine->readInputSample (0, packed.get(), 2, 0, 2), 0.0f);
    engine->tracks[0].inputSource.store (InputSource::monoChannel + 1);
    // Mono 2 is device channel 1, which is packed index 1, so it reads inputValue (1, 2) = 2.002.
    EXPECT_EQ (engine->readInputSample (0, packed.get(), 2, 0, 2), inputValue (1, 2));
}

TEST (InputChannelMap, NoDeviceMeansTheChannelsAreTheDevicesOwn)
{
    auto engine = std::make_unique<TapeEngine>();
    TestAudioDevice device { 48000.0, 256, 4, 2 };
    juce::BigInteger active;
    active.setBit (1);
    active.setBit (3);
    device.setActiveInputs (active);
    engine->audioDeviceAboutToStart (&device);

    // A later start without a device forgets the old device's map.
    engine->audioDeviceAboutToStart (nullptr);
    EXPECT_EQ (engine->deviceInputCount, -1);

    const Inputs inputs (4);
    engine->tracks[0].inputSource.store (InputSource::monoChannel + 0);
    EXPECT_EQ (engine->readInputSample (0, inputs.get(), 4, 0, 2), inputValue (0, 2));
    engine->tracks[0].inputSource.store (InputSource::monoChannel + 3);
    EXPECT_EQ (engine->readInputSample (0, inputs.get(), 4, 1, 2), inputValue (3, 2));
}

// --- the list of options -------------------------------------------------------------------

struct Option
{
    int32_t code;
    const char* label;
};

// The sizes are asserted first so that the loop cannot index past the end of expected.
void expectList (const juce::Array<InputSourceOption>& actual, const std::vector<Option>& expected)
{
    ASSERT_EQ (actual.size(), (int) expected.size());
    for (int i = 0; i < actual.size(); ++i)
    {
        EXPECT_EQ (actual[i].code, expected[(size_t) i].code) << i;
        EXPECT_EQ (actual[i].label, juce::String (expected[(size_t) i].label)) << i;
    }
}

// These options follow the device options, in this order. Track n's code is 0x2000000 + (n - 1),
// and master is 0x3000000.
const std::vector<Option> trackAndMasterOptions {
    { 0x2000000, "Track 1" }, { 0x2000001, "Track 2" }, { 0x2000002, "Track 3" }, { 0x2000003, "Track 4" },
    { 0x3000000, "Master" },
};

// Takes the vector by value and appends the track and master options to that copy.
std::vector<Option> withTracksAndMaster (std::vector<Option> options)
{
    options.insert (options.end(), trackAndMasterOptions.begin(), trackAndMasterOptions.end());
    return options;
}

TEST (InputSourceList, ThreeChannelsOneUnnamed)
{
    // Three channels give one stereo pair, and the odd third channel gets none. Stereo options
    // come first, then one mono option per channel. An empty name becomes "Input" followed by the
    // channel's 1-based number.
    expectList (TapeEngine::buildInputSourceList ({ "A", "", "C" }),
                withTracksAndMaster ({ { 0, "Stereo 1/2" },
                                       { 0x1000000, "Mono 1 - A" },
                                       { 0x1000001, "Mono 2 - Input 2" },
                                       { 0x1000002, "Mono 3 - C" } }));
}

TEST (InputSourceList, NoChannels)
{
    // With no device channels, only the track and master options are offered.
    expectList (TapeEngine::buildInputSourceList ({}), trackAndMasterOptions);
}

TEST (InputSourceList, OneChannelFormsNoPair)
{
    expectList (TapeEngine::buildInputSourceList ({ "Mic" }), withTracksAndMaster ({ { 0x1000000, "Mono 1 - Mic" } }));
}

TEST (InputSourceList, TwelveChannelsCountWithoutLeadingZeros)
{
    juce::StringArray names;
    for (int i = 0; i < 12; ++i)
        names.add (i == 9 ? juce::String() : "In" + juce::String (i + 1));

    // Twelve channels give six pairs and twelve mono options. Numbers are written without padding,
    // and code 0x100000a is Mono 11.
    std::vector<Option> expected {
        { 0, "Stereo 1/2" }, { 1, "Stereo 3/4" }, { 2, "Stereo 5/6" },
        { 3, "Stereo 7/8" }, { 4, "Stereo 9/10" }, { 5, "Stereo 11/12" },
        { 0x1000000, "Mono 1 - In1" }, { 0x1000001, "Mono 2 - In2" }, { 0x1000002, "Mono 3 - In3" },
        { 0x1000003, "Mono 4 - In4" }, { 0x1000004, "Mono 5 - In5" }, { 0x1000005, "Mono 6 - In6" },
        { 0x1000006, "Mono 7 - In7" }, { 0x1000007, "Mono 8 - In8" }, { 0x1000008, "Mono 9 - In9" },
        { 0x1000009, "Mono 10 - Input 10" }, { 0x100000a, "Mono 11 - In11" }, { 0x100000b, "Mono 12 - In12" },
    };
    expectList (TapeEngine::buildInputSourceList (names), withTracksAndMaster (expected));
}

TEST (InputSourceList, EveryCodeReadsTheChannelsItsLabelNames)
{
    // The codes the list hands out mean, to the audio thread, what their labels say.
    const auto options = TapeEngine::buildInputSourceList ({ "a", "b", "c", "d" });
    auto engine = std::make_unique<TapeEngine>();
    const Inputs inputs (4);

    for (const auto& option : options)
    {
        engine->tracks[0].inputSource.store (option.code);
        const auto left = engine->readInputSample (0, inputs.get(), 4, 0, 1);
        const auto right = engine->readInputSample (0, inputs.get(), 4, 1, 1);
        const auto label = option.label;
        if (label.startsWith ("Stereo "))
        {
            // The label's first number gives the pair. "Stereo 3/4" gives 3, so the left side
            // should read channel 2 and the right side channel 3.
            const auto first = label.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf ("/", false, false).getIntValue();
            EXPECT_EQ (left, inputValue (first - 1, 1)) << label;
            EXPECT_EQ (right, inputValue (first, 1)) << label;
        }
        else if (label.startsWith ("Mono "))
        {
            // getIntValue stops at the first non-digit, so "2 - b" gives 2, and both sides should
            // read channel 1. Track and Master labels match neither branch and are not checked
            // here.
            const auto number = label.fromFirstOccurrenceOf (" ", false, false).getIntValue();
            EXPECT_EQ (left, inputValue (number - 1, 1)) << label;
            EXPECT_EQ (right, inputValue (number - 1, 1)) << label;
        }
    }
}
} // namespace
