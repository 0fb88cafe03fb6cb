// R then Space pressed in the main window records what a JACK client plays into the
// program's first two inputs onto track 1; Space stops. The keys go through the window's
// peer, as the window system hands them over, so they reach the shortcuts only if the
// main component has the keyboard.
#include "chain_panel/ChainPanelProbe.h"
#include "support/DesktopSession.h"
#include "views/MainComponent.h"
#include "views_main_jack/MainWindowOnJack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using namespace programjack;

constexpr std::array<float, 2> amplitudes { 0.5f, 0.25f }; // fed on inputs 1 and 2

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
    MainWindowRig rig;
    ASSERT_NO_FATAL_FAILURE (rig.start ("velloran-main-test", { amplitudes[0], amplitudes[1] }));
    auto& engine = rig.main->getEngine();
    auto& client = rig.client;
    auto* peer = rig.window->getPeer();
    ASSERT_NE (peer, nullptr);

    EXPECT_TRUE (tap (*peer, juce::KeyPress ('r', {}, 'r')));
    EXPECT_EQ (engine.getRecordMode (0), RecordMode::overdub);
    const auto xrunsBefore = client.xrunCount();
    const auto framesAtStart = client.framesDone();
    EXPECT_TRUE (tap (*peer, juce::KeyPress (juce::KeyPress::spaceKey, {}, ' ')));
    EXPECT_TRUE (engine.isPlaying());

    // The tape view's timer keeps tape allocated ahead of the playhead meanwhile.
    ASSERT_TRUE (testenv::pumpUntil ([&engine] { return engine.getPlayhead() >= 1.5 * serverRate; }, 15000.0))
        << "the transport stalled at " << engine.getPlayhead();
    EXPECT_TRUE (tap (*peer, juce::KeyPress (juce::KeyPress::spaceKey, {}, ' ')));
    EXPECT_FALSE (engine.isPlaying());
    EXPECT_EQ (engine.getRecordMode (0), RecordMode::overdub) << "the track stays armed";

    // Past the first and before the last blocks, the tape holds, sample for sample, what
    // the client played into inputs 1 and 2 over the same frames: each input's tone at its
    // own level, the other's not there. Where the server dropped a period for the client or
    // the program and not the other, the recording jumps to other frames or holds what the
    // port held before: such breaks may number no more than the periods the server says it
    // dropped (an xrun may break the recording where it starts and where it ends).
    testenv::pumpFor (100);
    const auto length = engine.getTapeLength (0);
    ASSERT_GE (length, (int32_t) serverRate) << "nothing much was recorded";
    const auto dropped = (int64_t) (client.xrunCount() - xrunsBefore);
    const auto onTape = [&engine] (int side, int64_t p) { return engine.readTapeSample (0, side, (int32_t) p); };
    const auto played = [&client] (int side, int64_t frame) { return client.toneSample (side, frame); };
    // The recording path copies the input: nothing but float rounding may differ.
    constexpr float sameSample = 1.0e-6f;
    const int64_t from = 4 * serverPeriod, to = length - 4 * serverPeriod;
    const auto alignment = alignRecording (onTape, played, 2, from, to, framesAtStart, 32 * serverPeriod, sameSample);
    const auto report = juce::String (alignment.matched) + " of " + juce::String (to - from) + " samples are what was played, "
                      + juce::String (alignment.unmatched) + " match nothing played, in " + juce::String (alignment.unmatchedRuns)
                      + " stretches, and the recording jumps " + juce::String (alignment.jumps) + " times; the server dropped "
                      + juce::String (dropped) + " periods meanwhile";
    EXPECT_GE (alignment.matched, (to - from) / 2) << report;
    EXPECT_LE (alignment.disturbances(), 2 * dropped) << report;
    EXPECT_LE (alignment.unmatched, 2 * serverPeriod * dropped) << report;
    for (int track = 1; track < numTracks; ++track)
        EXPECT_EQ (engine.getTapeLength (track), 0) << "track " << track;
}

// The PRE-TAPE panel offers the inputs of the device the window's start opened, and those of
// the device set-up that replaces it.
TEST (MainWindowOnJack, PreTapeOffersTheOpenDevicesInputsAfterStartAndAfterAChange)
{
    MainWindowRig rig;
    ASSERT_NO_FATAL_FAILURE (rig.openClient ("velloran-inputs-test"));
    ASSERT_NO_FATAL_FAILURE (rig.openWindow());
    auto* main = rig.main;

    // Stereo pairs, then mono inputs, then the four tracks and the master.
    const auto optionsFor = [] (int inputs) { return inputs / 2 + inputs + numTracks + 1; };
    auto& sources = ChainPanelProbe { main->getPreTapeChain() }.inputSourceBox();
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
