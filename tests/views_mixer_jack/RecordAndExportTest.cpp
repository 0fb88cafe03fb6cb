// From the audio interface to the file on disk: a JACK client of the test plays two tones
// into the engine's first two inputs, a pass records them onto track 1, the mixer's fader
// and pan are set, and the Export button, clicked with xdotool, writes the mix through the
// save dialog (a fake zenity). sox reads the file back; its levels must be the tones' at
// the fader's gain after the balance, its length the tape's and the tail's.
#include "engine_jack/LoopbackClient.h"
#include "support/FakeZenity.h"
#include "views_mixer_window/MixerWindowRig.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace mixerwindow;

namespace
{
constexpr double serverRate = 48000.0;
constexpr int serverPeriod = 256;
constexpr int deviceInputs = 16, deviceOutputs = 2;
constexpr std::array<float, 2> amplitudes { 0.5f, 0.25f }; // fed on inputs 1 and 2

// The level of one frequency in a stretch of a file under a Hann window (a sine of
// amplitude a gives a; another tone leaks next to nothing into it).
double levelAt (const std::vector<float>& samples, int64_t from, int64_t count, double frequency, double rate)
{
    constexpr auto twoPi = juce::MathConstants<double>::twoPi;
    double re = 0.0, im = 0.0, weights = 0.0;
    for (int64_t n = 0; n < count; ++n)
    {
        const auto weight = 0.5 - 0.5 * std::cos (twoPi * (double) n / (double) count);
        const auto phase = twoPi * frequency * (double) n / rate;
        const auto x = weight * samples[(size_t) (from + n)];
        re += x * std::cos (phase);
        im += x * std::sin (phase);
        weights += weight;
    }
    return 2.0 * std::hypot (re, im) / weights;
}

// Keeps tape allocated ahead of the playhead while recording, as the tape view's timer
// does in the program.
class TapeKeeper final : private juce::Timer
{
public:
    explicit TapeKeeper (TapeEngine& e) : engine (e) { startTimer (30); }
    ~TapeKeeper() override { stopTimer(); }

private:
    void timerCallback() override { engine.ensureTapeChunks(); }

    TapeEngine& engine;
};

struct MixerOnJack : MixerWindowRig
{
    // The test client is the device on both sides: JUCE wires the device's inputs to the
    // client's feeds itself, and several test processes may share the server.
    void startAudio() override
    {
        ASSERT_TRUE (testenv::hasJackServer()) << "needs the harness's JACK server";
        ASSERT_TRUE (client.open ("velloran-mixer-test")) << client.error;
        ASSERT_EQ (client.sampleRate, (jack_nframes_t) serverRate);
        for (size_t side = 0; side < amplitudes.size(); ++side)
            client.setToneAmplitude ((int) side, amplitudes[side]);

        juce::XmlElement state ("DEVICESETUP");
        state.setAttribute ("deviceType", "JACK");
        state.setAttribute ("audioInputDeviceName", juce::String (client.name));
        state.setAttribute ("audioOutputDeviceName", juce::String (client.name));
        state.setAttribute ("audioDeviceRate", serverRate);
        state.setAttribute ("audioDeviceBufferSize", serverPeriod);
        state.setAttribute ("audioDeviceInChans", juce::String::repeatedString ("1", deviceInputs));
        state.setAttribute ("audioDeviceOutChans", juce::String::repeatedString ("1", deviceOutputs));
        ASSERT_EQ (devices.initialise (deviceInputs, deviceOutputs, &state, false), "");

        // JUCE counts a channel as active once the server shows its port connected.
        ASSERT_TRUE (testenv::pumpUntil ([this]
        {
            auto* jackDevice = devices.getCurrentAudioDevice();
            return jackDevice != nullptr && jackDevice->getActiveInputChannels().countNumberOfSetBits() == deviceInputs
                && jackDevice->getActiveOutputChannels().countNumberOfSetBits() == deviceOutputs;
        }, 10000.0)) << "the test client did not open as the device";

        // Device channel c is wired to the feed port it is named after: play tone c on it.
        const auto inputNames = devices.getCurrentAudioDevice()->getInputChannelNames();
        std::array<int, LoopbackClient::numFeeds> feedOfChannel {};
        for (int c = 0; c < LoopbackClient::numFeeds; ++c)
        {
            ASSERT_TRUE (inputNames[c].startsWith ("feed_")) << inputNames[c];
            feedOfChannel[(size_t) c] = inputNames[c].getTrailingIntValue() - 1;
        }
        client.route (feedOfChannel, { 0, 1 });

        engine->setMetronomeEnabled (false);
        devices.addAudioCallback (engine.get());
        ASSERT_EQ (engine->getSampleRate(), serverRate);
    }

    void stopAudio() override
    {
        devices.removeAudioCallback (engine.get());
        devices.closeAudioDevice();
        client.close();
    }

    testenv::FakeZenity zenity; // before the first chooser: JUCE looks for a dialog program once per process
    LoopbackClient client;
    juce::AudioDeviceManager devices;
};
} // namespace

TEST_F (MixerOnJack, ATakeFromTheInterfaceExportsAsTheMixerSetsIt)
{
    // A pass on track 1, armed for overdub, its input the first stereo pair.
    ASSERT_EQ (engine->getInputSource (0), InputSource::stereoPair);
    {
        TapeKeeper keeper (*engine);
        engine->setRecordMode (0, RecordMode::overdub);
        engine->startTransport();
        ASSERT_TRUE (testenv::pumpUntil ([this] { return engine->getPlayhead() >= 1.5 * serverRate; }, 15000.0))
            << "the transport stalled at " << engine->getPlayhead();
        engine->stopTransport();
        engine->setRecordMode (0, RecordMode::off);
        testenv::pumpFor (100); // a block already running finishes its pass
    }
    const auto tapeLength = engine->getTapeLength (0);
    ASSERT_GE (tapeLength, (int32_t) serverRate) << "nothing much was recorded";

    // Fader at -6 dB, pan half right: the mix carries the take at 10^(-6/20); the balance
    // lowers the far (left) side by the pan's amount and keeps the near one.
    panel->getLevelFader (0).setValue (-6.0, juce::sendNotificationSync);
    panel->getPanKnob (0).setValue (0.5, juce::sendNotificationSync);
    const auto gain = std::pow (10.0, -6.0 / 20.0);
    const std::array<double, 2> expected { amplitudes[0] * gain * (1.0 - 0.5), amplitudes[1] * gain };

    chooseInBoxes (2, 1, 1, 1); // AIFF, 44.1 kHz, 16-bit, 1 sec: the file is resampled from the tape's 48 kHz
    zenity.choose (folder.file ("first take"));
    ASSERT_TRUE (exportAndWait());
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].title, "Export Complete") << shown[0].message;

    const auto file = folder.file ("first take.aiff");
    EXPECT_EQ (testenv::namesIn (folder.folder), "first take.aiff");
    EXPECT_EQ (testenv::soxInfo (file, "-t"), "aiff");
    const auto audio = testenv::readWithSox (file);
    ASSERT_TRUE (audio.has_value());
    constexpr double fileRate = 44100.0;
    EXPECT_EQ (audio->rate, fileRate);
    EXPECT_EQ (audio->bits, 16);
    ASSERT_EQ (audio->channels, 2);
    ASSERT_EQ (audio->frames(), (int64_t) std::ceil (((double) tapeLength / serverRate + 1.0) * fileRate));

    // Stretch by stretch, past the first and before the last blocks: each side its own tone
    // at the mixed level, the other tone not there. A stretch the server disturbed (an xrun)
    // can be off; most must be right.
    const auto recordedFrames = (int64_t) ((double) tapeLength * fileRate / serverRate);
    const auto margin = (int64_t) (4 * serverPeriod * fileRate / serverRate);
    constexpr int64_t stretch = 4410;
    int stretches = 0, right = 0;
    juce::String firstWrong;
    for (auto from = margin; from + stretch < recordedFrames - margin; from += stretch, ++stretches)
    {
        bool ok = true;
        for (size_t side = 0; side < 2; ++side)
        {
            const auto& samples = audio->samples[side];
            const auto own = levelAt (samples, from, stretch, LoopbackClient::toneFrequencies[side], fileRate);
            const auto other = levelAt (samples, from, stretch, LoopbackClient::toneFrequencies[1 - side], fileRate);
            const auto sideOk = std::abs (own - expected[side]) < 0.01 * expected[side] && other < 0.001;
            if (! sideOk && firstWrong.isEmpty())
                firstWrong << "frame " << from << " side " << (int) side << ": " << own << " (expected " << expected[side]
                           << "), other tone " << other;
            ok = ok && sideOk;
        }
        right += ok ? 1 : 0;
    }
    ASSERT_GE (stretches, 8);
    EXPECT_GE (right, stretches * 8 / 10) << right << " of " << stretches << " stretches hold the mix; first wrong at "
                                          << firstWrong << " (" << client.xrunCount() << " xruns)";

    // The tail is silence: nothing is sent, nothing rings on.
    float loudestInTail = 0.0f;
    for (auto n = recordedFrames + 2; n < audio->frames(); ++n)
        for (const auto& samples : audio->samples)
            loudestInTail = std::max (loudestInTail, std::abs (samples[(size_t) n]));
    EXPECT_LT (loudestInTail, 1.0e-4f);
}
