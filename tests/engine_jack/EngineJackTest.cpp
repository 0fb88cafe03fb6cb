// The engine as the callback of JUCE's JACK device on the harness's dummy server, fed and
// heard by a JACK client of the test's own. The test client is the device on both sides,
// so JUCE wires its sixteen inputs to the client's feeds and its two outputs to the
// client's returns itself; several test processes may share the server, and JUCE's own
// client names would not tell theirs apart.
#include "engine/TapeEngine.h"

#include "device_controller/DeviceTestSupport.h"
#include "engine_jack/LoopbackClient.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace
{
constexpr int deviceInputs = 16;
constexpr int deviceOutputs = 2;
constexpr double serverRate = 48000.0;
constexpr int serverPeriod = 256;

std::string clientPart (const std::string& portName)
{
    return portName.substr (0, portName.find (':'));
}

// Ends the process when a test hangs inside the JACK library or JUCE's device code, where
// no bounded wait of the test can reach: a client stuck there also stalls the shared
// server for every other test process until it goes away.
class Watchdog
{
public:
    explicit Watchdog (std::chrono::seconds limit)
        : thread ([this, limit]
                  {
                      std::unique_lock lock (mutex);
                      if (! wake.wait_for (lock, limit, [this] { return finished; }))
                      {
                          std::fputs ("engine_jack: the test hung in the JACK device for too long\n", stderr);
                          std::_Exit (EXIT_FAILURE);
                      }
                  })
    {
    }

    ~Watchdog()
    {
        {
            const std::scoped_lock lock (mutex);
            finished = true;
        }
        wake.notify_one();
        thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable wake;
    bool finished = false;
    std::thread thread;
};
} // namespace

class EngineOnJackServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // CI always starts the server, so a missing one is a failure, not a skip.
        ASSERT_TRUE (testenv::hasJackServer()) << "JACK_DEFAULT_SERVER is not set: the harness started no server";
        ASSERT_TRUE (client.open ("velloran-engine-test")) << client.error;
        ASSERT_EQ (client.sampleRate, (jack_nframes_t) serverRate);
        ASSERT_EQ (client.period, serverPeriod);

        engine->setMetronomeEnabled (false);
    }

    ~EngineOnJackServer() override
    {
        deviceManager.removeAudioCallback (engine.get());
        deviceManager.closeAudioDevice();
        client.close();
    }

    // Opens the test client as JUCE's JACK device, the way a saved device state is
    // restored (no other device is opened on the way), and checks the wiring JUCE made.
    void openDevice()
    {
        // The device manager's first scan sees the test client, which is already running.
        juce::AudioIODeviceType* jackType = nullptr;
        for (auto* type : deviceManager.getAvailableDeviceTypes())
            if (type->getTypeName() == "JACK")
                jackType = type;
        ASSERT_NE (jackType, nullptr) << "JUCE offers no JACK device type";

        const juce::String deviceName (client.name);
        ASSERT_TRUE (jackType->getDeviceNames (true).contains (deviceName))
            << "inputs offered: " << jackType->getDeviceNames (true).joinIntoString (", ");
        ASSERT_TRUE (jackType->getDeviceNames (false).contains (deviceName))
            << "outputs offered: " << jackType->getDeviceNames (false).joinIntoString (", ");

        juce::XmlElement state ("DEVICESETUP");
        state.setAttribute ("deviceType", "JACK");
        state.setAttribute ("audioInputDeviceName", deviceName);
        state.setAttribute ("audioOutputDeviceName", deviceName);
        state.setAttribute ("audioDeviceRate", serverRate);
        state.setAttribute ("audioDeviceBufferSize", serverPeriod);
        state.setAttribute ("audioDeviceInChans", juce::String::repeatedString ("1", deviceInputs));
        state.setAttribute ("audioDeviceOutChans", juce::String::repeatedString ("1", deviceOutputs));
        ASSERT_EQ (deviceManager.initialise (deviceInputs, deviceOutputs, &state, false), "");

        auto* device = deviceManager.getCurrentAudioDevice();
        ASSERT_NE (device, nullptr);
        ASSERT_EQ (device->getTypeName(), "JACK");
        ASSERT_EQ (device->getCurrentSampleRate(), serverRate);
        ASSERT_EQ (device->getCurrentBufferSizeSamples(), serverPeriod);

        // JUCE counts a channel as active once the server's graph shows its port connected,
        // which can lag behind the connection; it catches up from the message thread.
        const auto activeCounts = [device]
        {
            return std::pair { device->getActiveInputChannels().countNumberOfSetBits(),
                               device->getActiveOutputChannels().countNumberOfSetBits() };
        };
        ASSERT_TRUE (devicetest::dispatchUntil ([&] { return activeCounts() == std::pair { deviceInputs, deviceOutputs }; }, 5000))
            << "active inputs " << activeCounts().first << ", outputs " << activeCounts().second;

        // JUCE names its channels after the ports it wired them to, in the server's order:
        // input channel c must be fed by exactly that feed, output channel c heard on
        // exactly that return, all through the same JUCE client.
        const auto inputNames = device->getInputChannelNames();
        const auto outputNames = device->getOutputChannelNames();
        ASSERT_EQ (inputNames.size(), deviceInputs);
        ASSERT_EQ (outputNames.size(), deviceOutputs);
        std::array<int, LoopbackClient::numFeeds> feedOfChannel {};
        std::array<int, LoopbackClient::numReturns> returnOfChannel {};
        std::string juceClient;
        const auto findWiredPort = [&] (const juce::String& channelName, auto portOf, int count,
                                        const std::string& juceSide, int& found)
        {
            found = -1;
            for (int i = 0; i < count; ++i)
                if (channelName == jack_port_short_name (portOf (i)))
                    found = i;
            ASSERT_GE (found, 0) << "no port of the test client is called " << channelName;
            const auto connections = client.connectionsOf (portOf (found));
            ASSERT_EQ (connections.size(), 1u) << jack_port_name (portOf (found));
            if (juceClient.empty())
                juceClient = clientPart (connections[0]);
            EXPECT_EQ (connections[0], juceClient + ":" + juceSide) << jack_port_name (portOf (found));
        };
        for (int c = 0; c < deviceInputs; ++c)
            findWiredPort (inputNames[c], [&] (int i) { return client.feed (i); }, LoopbackClient::numFeeds,
                           "in_" + std::to_string (c + 1), feedOfChannel[(size_t) c]);
        for (int c = 0; c < deviceOutputs; ++c)
            findWiredPort (outputNames[c], [&] (int i) { return client.returnPort (i); }, LoopbackClient::numReturns,
                           "out_" + std::to_string (c + 1), returnOfChannel[(size_t) c]);
        ASSERT_FALSE (testing::Test::HasFailure());
        client.route (feedOfChannel, returnOfChannel);
    }

    void attachEngine()
    {
        deviceManager.addAudioCallback (engine.get());
        ASSERT_EQ (engine->getSampleRate(), serverRate);
    }

    // A pass that the server disturbed (an xrun: some client missed its cycle, so audio
    // was dropped or repeated between the clients) proves nothing about the engine; such
    // a pass is run again on a fresh engine, a few times at most.
    void attachFreshEngine()
    {
        deviceManager.removeAudioCallback (engine.get());
        engine = std::make_unique<TapeEngine>();
        engine->setMetronomeEnabled (false);
        attachEngine();
    }

    // Plays the message thread while waiting: the tape view's timer allocates tape chunks
    // about every 30 ms, and JUCE's pending messages are delivered.
    bool runMessageThreadUntil (const std::function<bool()>& condition, int limitMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;
        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            engine->ensureTapeChunks();
            devicetest::dispatchPendingMessages();
            juce::Thread::sleep (30);
        }
        return true;
    }

    bool waitForFrame (int64_t frame, int limitMs = 5000)
    {
        return runMessageThreadUntil ([&] { return client.framesDone() >= frame; }, limitMs);
    }

    static constexpr int maxAttempts = 3;

    std::string xrunNote() const { return " (test client saw " + std::to_string (client.xrunCount()) + " xruns)"; }

    Watchdog watchdog { std::chrono::seconds (120) };
    juce::ScopedJuceInitialiser_GUI messageThread;
    std::unique_ptr<TapeEngine> engine = std::make_unique<TapeEngine>();
    LoopbackClient client;
    juce::AudioDeviceManager deviceManager;
};

// Track 0 monitors its default source, the stereo pair 1/2: input channel 1 must come back
// on the left output and channel 2 on the right, sample for sample after the loop's
// latency, while a louder tone on channel 3 stays unheard.
TEST_F (EngineOnJackServer, MonitoredInputComesBackAtUnityGain)
{
    constexpr std::array<float, LoopbackClient::numTones> amplitudes { 0.5f, 0.3f, 0.8f };
    for (int t = 0; t < LoopbackClient::numTones; ++t)
        client.setToneAmplitude (t, amplitudes[(size_t) t]);

    engine->setMonitorMode (0, MonitorMode::in);
    ASSERT_EQ (engine->getInputSource (0), 0);
    ASSERT_EQ (engine->getInputGain (0), 1.0f);
    ASSERT_NO_FATAL_FAILURE (openDevice());
    ASSERT_NO_FATAL_FAILURE (attachEngine());

    // A window of about 200 periods of each tone: its RMS is the tone's amplitude / sqrt 2
    // within 0.1 %.
    constexpr int maxLag = 4 * serverPeriod;
    constexpr int64_t window = 9600;
    static_assert (maxLag + window <= LoopbackClient::captureCapacity);
    std::array<double, 2> rms {};
    int bestLag = -1;
    double bestError = 0.0;
    int mismatches = -1;
    bool disturbed = false;

    for (int attempt = 1; attempt <= maxAttempts; ++attempt)
    {
        // Past the engine's first blocks; the capture starts early enough to hold the fed
        // samples of the largest lag.
        const auto from = client.framesDone() + 10 * serverPeriod + maxLag;
        client.capture (from - maxLag);
        const auto xrunsBefore = client.xrunCount();
        ASSERT_TRUE (waitForFrame (from + window + 4 * serverPeriod)) << "the test client stopped running" << xrunNote();
        ASSERT_TRUE (client.isCaptured (from - maxLag) && client.isCaptured (from + window - 1));

        for (size_t side = 0; side < 2; ++side)
        {
            double sum = 0.0;
            for (auto f = from; f < from + window; ++f)
                sum += (double) client.returned ((int) side, f) * client.returned ((int) side, f);
            rms[side] = std::sqrt (sum / (double) window);
        }

        // The loop runs through two clients, one of them a cycle late: take the lag of the
        // least squared difference; there every sample must match exactly.
        bestLag = -1;
        bestError = std::numeric_limits<double>::max();
        for (int lag = 0; lag <= maxLag; ++lag)
        {
            double error = 0.0;
            for (auto f = from; f < from + window && error < bestError; ++f)
                for (int side = 0; side < 2; ++side)
                {
                    const double d = (double) client.returned (side, f) - (double) client.fed (side, f - lag);
                    error += d * d;
                }
            if (error < bestError)
            {
                bestError = error;
                bestLag = lag;
            }
        }
        mismatches = 0;
        for (auto f = from; f < from + window; ++f)
            for (int side = 0; side < 2; ++side)
                if (client.returned (side, f) != client.fed (side, f - bestLag))
                    ++mismatches;

        disturbed = client.xrunCount() != xrunsBefore;
        if (mismatches == 0 || ! disturbed)
            break;
    }

    for (size_t side = 0; side < 2; ++side)
    {
        const auto expected = amplitudes[side] / std::sqrt (2.0);
        EXPECT_NEAR (rms[side], expected, expected * 0.01) << "output " << side + 1 << xrunNote();
    }
    EXPECT_EQ (mismatches, 0) << "best lag " << bestLag << " frames, squared error " << bestError
                              << (disturbed ? ", the server reported xruns during every look" : "") << xrunNote();
}

namespace
{
// Where a burst landed on a track's tape, and how far the tape differs from it.
struct TapeCheck
{
    int64_t start = -1; // first position holding a non-zero sample
    int32_t length = 0;
    std::array<int64_t, 2> mismatches {};
    std::array<int64_t, 2> firstWrong { -1, -1 };
};

// Before the burst only silence was fed, and the burst never holds a zero, so its first
// sample is the first non-zero one; from there the tape must hold the burst and then
// silence up to the extent.
TapeCheck checkTape (const TapeEngine& engine, int track, int64_t burstLength)
{
    TapeCheck check;
    check.length = engine.getTapeLength (track);
    for (int32_t p = 0; p < check.length && check.start < 0; ++p)
        if (engine.readTapeSample (track, 0, p) != 0.0f)
            check.start = p;
    if (check.start < 0)
        return check;

    for (int side = 0; side < 2; ++side)
        for (int32_t p = 0; p < check.length; ++p)
        {
            const auto k = p - check.start;
            const auto fed = k >= 0 && k < burstLength ? LoopbackClient::burstSample (side, k) : 0.0f;
            if (engine.readTapeSample (track, side, p) != fed)
            {
                if (check.firstWrong[(size_t) side] < 0)
                    check.firstWrong[(size_t) side] = p;
                ++check.mismatches[(size_t) side];
            }
        }
    return check;
}
} // namespace

// An overdub pass on track 0: a burst fed on the input pair 1/2 while the transport plays
// must land on tape at the playhead position where the engine received it, every sample
// equal to the fed one and in order, and the tape's extent must cover it. The burst
// crosses the end of the eight chunks allocated at device start, so the tape must grow
// while recording.
TEST_F (EngineOnJackServer, OverdubPassLandsOnTapeSampleForSample)
{
    constexpr int64_t burstLength = 24000;
    constexpr double burstFrom = 8 * TapeChunk::length - burstLength / 2;
    constexpr int burstOffset = 100; // frames into its first cycle, so it starts inside a block

    ASSERT_NO_FATAL_FAILURE (openDevice());
    ASSERT_NO_FATAL_FAILURE (attachEngine());

    TapeCheck check;
    int64_t expectedStart = -1;
    bool disturbed = false;
    for (int attempt = 1; attempt <= maxAttempts; ++attempt)
    {
        if (attempt > 1)
        {
            ASSERT_NO_FATAL_FAILURE (attachFreshEngine());
        }

        engine->setCountInEnabled (false);
        engine->setRecordMode (0, RecordMode::overdub);
        ASSERT_EQ (engine->getRecordMode (0), RecordMode::overdub);
        ASSERT_EQ (engine->getInputGain (0), 1.0f);
        engine->startTransport();
        ASSERT_TRUE (engine->isPlaying());
        ASSERT_TRUE (runMessageThreadUntil ([&] { return engine->getPlayhead() >= burstFrom; }, 10000))
            << "the transport did not reach " << burstFrom << ": playhead " << engine->getPlayhead() << xrunNote();

        const auto xrunsBefore = client.xrunCount();
        client.requestBurst (burstLength, burstOffset, &engine->playhead);
        ASSERT_TRUE (runMessageThreadUntil ([&] { return client.burstStartFrame() >= 0; }, 5000))
            << "the test client never started the burst" << xrunNote();
        const auto burstEndFrame = client.burstStartFrame() + burstLength;
        ASSERT_TRUE (waitForFrame (burstEndFrame + 8 * serverPeriod))
            << "the burst did not finish: at frame " << client.framesDone() << " of " << burstEndFrame << xrunNote();

        engine->stopTransport();
        // A block already running when the transport stopped still finishes its pass.
        ASSERT_TRUE (waitForFrame (client.framesDone() + 4 * serverPeriod)) << "the test client stopped running" << xrunNote();
        ASSERT_FALSE (engine->isPlaying());

        expectedStart = client.positionAtBurstStart();
        check = checkTape (*engine, 0, burstLength);
        const bool landed = check.start == expectedStart && check.mismatches[0] == 0 && check.mismatches[1] == 0;
        disturbed = client.xrunCount() != xrunsBefore;
        if (landed || ! disturbed)
            break;
    }
    const auto note = std::string (disturbed ? " (the server reported xruns during every pass)" : "") + xrunNote();

    ASSERT_GE (expectedStart, (int64_t) burstFrom);
    ASSERT_GE (check.start, 0) << "nothing was recorded; tape length " << check.length << note;
    EXPECT_EQ (check.start, expectedStart) << "the burst landed away from the playhead that received it" << note;
    for (size_t side = 0; side < 2; ++side)
        EXPECT_EQ (check.mismatches[side], 0) << "side " << side << ": first wrong sample at tape position "
                                              << check.firstWrong[side] << " (burst from " << check.start << ")" << note;

    EXPECT_GE ((int64_t) check.length, check.start + burstLength) << "the tape's extent does not cover the burst";
    EXPECT_EQ ((double) check.length, engine->getPlayhead()) << "the extent must end where the pass stopped";
    for (int track = 1; track < 4; ++track)
        EXPECT_EQ (engine->getTapeLength (track), 0) << "track " << track << " was not armed";
}
