// The device controller on the platform's own device types, with the harness's JACK
// dummy server (16 capture and 2 playback ports at 48000 Hz) as the only working device.
#include "engine/AudioDeviceController.h"

#include "device_controller/DeviceTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace devicetest;

// Each test begins with the JUCE message thread set up and no stored device state, so the
// controller picks its device as it would on a first start.
class DeviceJackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // CI always starts the server, so a missing one is a failure, not a skip.
        ASSERT_TRUE (testenv::hasJackServer()) << "JACK_DEFAULT_SERVER is not set";
        startWithNoStoredDeviceState();
    }

    // True once the engine has processed at least the given number of blocks; messages are
    // delivered while waiting, up to dispatchUntil's 10-second default.
    static bool runs (const CountingCallback& callback, int blocks = 4)
    {
        return dispatchUntil ([&] { return callback.blocks.load() >= blocks; });
    }

    // Sets up the MessageManager that dispatchPendingMessages and the device manager's
    // message-thread work depend on, before each test body runs.
    juce::ScopedJuceInitialiser_GUI messageThread;
};

TEST_F (DeviceJackTest, OpensServerChannelsAndRunsEngine)
{
    CountingCallback engine;
    int changes = 0;
    AudioDeviceController controller;

    // The device is expected to be open right after initialise returns, with the engine started
    // once and the change callback fired once.
    controller.initialise (&engine, [&] { ++changes; });

    auto* device = controller.getDeviceManager().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr) << "no device opened";
    EXPECT_EQ (device->getTypeName(), "JACK");
    EXPECT_EQ (device->getCurrentSampleRate(), 48000.0);
    // JUCE's JACK device may report its active channels a moment after opening.
    EXPECT_TRUE (dispatchUntil ([&] { return countBits (device->getActiveInputChannels()) == 16
                                             && countBits (device->getActiveOutputChannels()) == 2; }))
        << countBits (device->getActiveInputChannels()) << " inputs, "
        << countBits (device->getActiveOutputChannels()) << " outputs";
    EXPECT_EQ (controller.getInputChannelNames().size(), 16);
    EXPECT_EQ (engine.starts.load(), 1);
    EXPECT_EQ (engine.startRate.load(), 48000.0);
    EXPECT_EQ (changes, 1);

    ASSERT_TRUE (runs (engine));
    EXPECT_EQ (engine.lastNumInputs.load(), 16);
    EXPECT_EQ (engine.lastNumOutputs.load(), 2);

    // Nothing was chosen explicitly yet.
    EXPECT_TRUE (deviceStateWasStored());
    // The key exists, but its text is empty.
    EXPECT_EQ (storedDeviceState(), "");

    controller.shutdown();
    EXPECT_EQ (controller.getDeviceManager().getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (engine.stops.load(), 1);
    // Pending messages are delivered after shutdown to show that no further blocks reach the
    // engine.
    const int blocksAfterShutdown = engine.blocks.load();
    dispatchPendingMessages();
    EXPECT_EQ (engine.blocks.load(), blocksAfterShutdown);
}

TEST_F (DeviceJackTest, ChosenSetupIsStoredAndRestoredByTheNextStart)
{
    // Eight of the server's sixteen capture ports, so the restored setup can be told apart from
    // the default of all sixteen.
    constexpr int chosenInputs = 8;

    {
        CountingCallback engine;
        AudioDeviceController controller;
        controller.initialise (&engine, [] {});
        ASSERT_NE (controller.getDeviceManager().getCurrentAudioDevice(), nullptr);

        // Takes the current setup, keeps only inputs 0 to 7, and applies it as a chosen device,
        // which should lead to the setup being stored.
        auto setup = controller.getDeviceManager().getAudioDeviceSetup();
        setup.useDefaultInputChannels = false;
        setup.inputChannels.clear();
        setup.inputChannels.setRange (0, chosenInputs, true);
        ASSERT_EQ (controller.getDeviceManager().setAudioDeviceSetup (setup, true), "");

        // The state text is written after the change, so the test waits on the message loop until
        // it appears.
        ASSERT_TRUE (dispatchUntil ([] { return storedDeviceState().isNotEmpty(); }));
        auto stored = juce::parseXML (storedDeviceState());
        ASSERT_NE (stored, nullptr);
        EXPECT_TRUE (stored->hasTagName ("DEVICESETUP"));
        EXPECT_EQ (stored->getStringAttribute ("deviceType"), "JACK");

        controller.shutdown();
        EXPECT_EQ (controller.getDeviceManager().getCurrentAudioDevice(), nullptr);
    }

    // A second controller in the same process reads the stored state and must reopen JACK with
    // only the eight chosen inputs.
    CountingCallback engine;
    AudioDeviceController controller;
    controller.initialise (&engine, [] {});

    auto* device = controller.getDeviceManager().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getTypeName(), "JACK");
    EXPECT_TRUE (dispatchUntil ([&] { return countBits (device->getActiveInputChannels()) == chosenInputs
                                             && countBits (device->getActiveOutputChannels()) == 2; }))
        << countBits (device->getActiveInputChannels()) << " inputs, "
        << countBits (device->getActiveOutputChannels()) << " outputs";
    ASSERT_TRUE (runs (engine));
    EXPECT_EQ (engine.lastNumInputs.load(), chosenInputs);

    controller.shutdown();
    EXPECT_EQ (controller.getDeviceManager().getCurrentAudioDevice(), nullptr);
}
