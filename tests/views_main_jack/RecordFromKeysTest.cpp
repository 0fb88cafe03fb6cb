// R then Space pressed in the main window records what a JACK client plays into the
// program's first two inputs onto track 1; Space stops. The keys go through the window's
// peer, as the window system hands them over, so they reach the shortcuts only if the
// main component has the keyboard.
#include "app/AppLookAndFeel.h"
#include "app/VelloranTapeApplication.h"
#include "chain_panel/ChainPanelProbe.h"
#include "engine/AppSettings.h"
#include "engine_jack/LoopbackClient.h"
#include "support/DesktopSession.h"
#include "support/TestEnvironment.h"
#include "views/MainComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr double serverRate = 48000.0;
constexpr int serverPeriod = 256;
constexpr std::array<float, 2> amplitudes { 0.5f, 0.25f }; // fed on inputs 1 and 2

// The device state that opens the test client as the device on both sides: JUCE then
// wires its inputs to the client's feeds and its outputs to the client's returns.
std::unique_ptr<juce::XmlElement> deviceStateFor (const juce::String& client)
{
    auto state = std::make_unique<juce::XmlElement> ("DEVICESETUP");
    state->setAttribute ("deviceType", "JACK");
    state->setAttribute ("audioInputDeviceName", client);
    state->setAttribute ("audioOutputDeviceName", client);
    state->setAttribute ("audioDeviceRate", serverRate);
    state->setAttribute ("audioDeviceBufferSize", serverPeriod);
    state->setAttribute ("audioDeviceInChans", juce::String::repeatedString ("1", AudioDeviceController::numInputChannelsWanted));
    state->setAttribute ("audioDeviceOutChans", juce::String::repeatedString ("1", AudioDeviceController::numOutputChannelsWanted));
    return state;
}

// The level of one frequency in a stretch of tape under a Hann window (a sine of
// amplitude a gives a; another tone leaks next to nothing into it).
double levelAt (const TapeEngine& engine, int side, int32_t from, int32_t count, double frequency)
{
    constexpr auto twoPi = juce::MathConstants<double>::twoPi;
    double re = 0.0, im = 0.0, weights = 0.0;
    for (int32_t n = 0; n < count; ++n)
    {
        const auto weight = 0.5 - 0.5 * std::cos (twoPi * n / count);
        const auto phase = twoPi * frequency * n / serverRate;
        const auto x = weight * engine.readTapeSample (0, side, from + n);
        re += x * std::cos (phase);
        im += x * std::sin (phase);
        weights += weight;
    }
    return 2.0 * std::hypot (re, im) / weights;
}

// A key as the window system hands it over: down, pressed, up.
bool tap (juce::ComponentPeer& peer, const juce::KeyPress& key)
{
    peer.handleKeyUpOrDown (true);
    const auto used = peer.handleKeyPress (key);
    peer.handleKeyUpOrDown (false);
    return used;
}
} // namespace

TEST (MainWindowOnJack, RAndSpaceRecordTheInputsOntoTheSelectedTrack)
{
    ASSERT_TRUE (testenv::hasDisplay()) << "needs the harness's display";
    ASSERT_TRUE (testenv::hasJackServer()) << "needs the harness's JACK server";
    juce::ScopedJuceInitialiser_GUI gui;
    AppLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    LoopbackClient client;
    ASSERT_TRUE (client.open ("velloran-main-test")) << client.error;
    ASSERT_EQ (client.sampleRate, (jack_nframes_t) serverRate);
    for (size_t side = 0; side < amplitudes.size(); ++side)
        client.setToneAmplitude ((int) side, amplitudes[side]);

    AppSettings::getInstance().configureStorage();
    AppSettings::getInstance().saveAudioDeviceState (deviceStateFor (client.name).get());

    {
        VelloranTapeApplication::MainWindow window ("Velloran");
        auto* main = dynamic_cast<MainComponent*> (window.getContentComponent());
        ASSERT_NE (main, nullptr);
        ASSERT_TRUE (testenv::waitForWindowOnScreen (window, "Velloran"));
        auto& engine = main->getEngine();

        // The window's posted start opens the saved device; JUCE counts a channel as active
        // once the server shows its port connected.
        auto& devices = main->getDeviceController().getDeviceManager();
        ASSERT_TRUE (testenv::pumpUntil ([&]
        {
            auto* device = devices.getCurrentAudioDevice();
            return device != nullptr && device->getActiveInputChannels().countNumberOfSetBits() == 16
                && device->getActiveOutputChannels().countNumberOfSetBits() == 2;
        }, 10000.0)) << "the saved JACK device did not open";
        ASSERT_EQ (engine.getSampleRate(), serverRate);

        // Device channel c is wired to the feed port it is named after: play tone c on it.
        const auto inputNames = devices.getCurrentAudioDevice()->getInputChannelNames();
        std::array<int, LoopbackClient::numFeeds> feedOfChannel {};
        for (int c = 0; c < LoopbackClient::numFeeds; ++c)
        {
            feedOfChannel[(size_t) c] = inputNames[c].getTrailingIntValue() - 1;
            ASSERT_TRUE (inputNames[c].startsWith ("feed_")) << inputNames[c];
        }
        client.route (feedOfChannel, { 0, 1 });

        ASSERT_TRUE (testenv::pumpUntil ([main] { return juce::Component::getCurrentlyFocusedComponent() == main; }))
            << "the main component does not have the keyboard";
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);

        EXPECT_TRUE (tap (*peer, juce::KeyPress ('r', {}, 'r')));
        EXPECT_EQ (engine.getRecordMode (0), RecordMode::overdub);
        EXPECT_TRUE (tap (*peer, juce::KeyPress (juce::KeyPress::spaceKey, {}, ' ')));
        EXPECT_TRUE (engine.isPlaying());

        // The tape view's timer keeps tape allocated ahead of the playhead meanwhile.
        ASSERT_TRUE (testenv::pumpUntil ([&engine] { return engine.getPlayhead() >= 1.5 * serverRate; }, 15000.0))
            << "the transport stalled at " << engine.getPlayhead();
        EXPECT_TRUE (tap (*peer, juce::KeyPress (juce::KeyPress::spaceKey, {}, ' ')));
        EXPECT_FALSE (engine.isPlaying());
        EXPECT_EQ (engine.getRecordMode (0), RecordMode::overdub) << "the track stays armed";

        // Past the first and before the last blocks, stretch by stretch: each input's tone
        // at its own level, the other's not there. A stretch the server disturbed (an xrun)
        // can be off; most must be right.
        testenv::pumpFor (100);
        const auto length = engine.getTapeLength (0);
        ASSERT_GE (length, (int32_t) serverRate) << "nothing much was recorded";
        constexpr int32_t stretch = 4800;
        int stretches = 0, right = 0;
        for (int32_t from = 4 * serverPeriod; from + stretch < length - 4 * serverPeriod; from += stretch, ++stretches)
        {
            bool ok = true;
            for (size_t side = 0; side < 2; ++side)
            {
                const auto own = levelAt (engine, (int) side, from, stretch, LoopbackClient::toneFrequencies[side]);
                const auto other = levelAt (engine, (int) side, from, stretch, LoopbackClient::toneFrequencies[1 - side]);
                ok = ok && std::abs (own - amplitudes[side]) < 0.01 * amplitudes[side] && other < 0.001;
            }
            right += ok ? 1 : 0;
        }
        EXPECT_GE (right, stretches * 8 / 10) << right << " of " << stretches << " stretches hold the tones ("
                                              << client.xrunCount() << " xruns)";
        for (int track = 1; track < numTracks; ++track)
            EXPECT_EQ (engine.getTapeLength (track), 0) << "track " << track;
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

// The PRE-TAPE panel offers the inputs of the device the window's start opened, and those of
// the device set-up that replaces it.
TEST (MainWindowOnJack, PreTapeOffersTheOpenDevicesInputsAfterStartAndAfterAChange)
{
    ASSERT_TRUE (testenv::hasDisplay()) << "needs the harness's display";
    ASSERT_TRUE (testenv::hasJackServer()) << "needs the harness's JACK server";
    juce::ScopedJuceInitialiser_GUI gui;

    LoopbackClient client;
    ASSERT_TRUE (client.open ("velloran-inputs-test")) << client.error;
    AppSettings::getInstance().configureStorage();
    AppSettings::getInstance().saveAudioDeviceState (deviceStateFor (client.name).get());

    VelloranTapeApplication::MainWindow window ("Velloran");
    auto* main = dynamic_cast<MainComponent*> (window.getContentComponent());
    ASSERT_NE (main, nullptr);
    ASSERT_TRUE (testenv::waitForWindowOnScreen (window, "Velloran"));

    // Stereo pairs, then mono inputs, then the four tracks and the master.
    const auto optionsFor = [] (int inputs) { return inputs / 2 + inputs + numTracks + 1; };
    auto& sources = TrackControlChainProbe { main->getPreTapeChain() }.inputSourceBox();
    const auto wanted = AudioDeviceController::numInputChannelsWanted;
    EXPECT_TRUE (testenv::pumpUntil ([&] { return sources.getNumItems() == optionsFor (wanted); }, 10000.0))
        << sources.getNumItems() << " sources after the start";
    EXPECT_EQ (sources.getItemText (0), "Stereo 1/2");
    EXPECT_TRUE (sources.getItemText (wanted / 2).startsWith ("Mono 1 - ")) << sources.getItemText (wanted / 2);

    auto& devices = main->getDeviceController().getDeviceManager();
    // The same client for output only: no inputs to offer.
    auto setup = devices.getAudioDeviceSetup();
    setup.inputDeviceName = {};
    ASSERT_TRUE (devices.setAudioDeviceSetup (setup, true).isEmpty());
    EXPECT_TRUE (testenv::pumpUntil ([&] { return sources.getNumItems() == optionsFor (0); }, 10000.0))
        << sources.getNumItems() << " sources after the change";
    EXPECT_EQ (sources.getItemText (0), "Track 1");
}
