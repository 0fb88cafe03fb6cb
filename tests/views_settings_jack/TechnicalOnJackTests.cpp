// The settings dialog's technical section on JACK: what it shows of the server, and what
// choosing an input device does to the device, the stored state and the PRE-TAPE panel's
// input sources.
#include "chain_panel/ChainPanelProbe.h"
#include "views_settings/BoxItems.h"
#include "device_controller/DeviceTestSupport.h"
#include "engine_jack/LoopbackClient.h"
#include "support/RenderFolder.h"
#include "support/TestEnvironment.h"
#include "views/MainComponent.h"
#include "views/settings/AppSettingsComponent.h"
#include "views/settings/DeviceLists.h"

#include <gtest/gtest.h>

#include <memory>

using namespace devicetest;
using namespace boxitems;

namespace
{
constexpr double serverRate = 48000.0; // as the harness starts the dummy server
constexpr int serverPeriod = 256;
} // namespace

class TechnicalOnJack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // CI always starts the server, so a missing one is a failure, not a skip.
        ASSERT_TRUE (testenv::hasJackServer()) << "JACK_DEFAULT_SERVER is not set";
        startWithNoStoredDeviceState();
    }

    void TearDown() override
    {
        dialog.reset();
        if (main != nullptr)
            main->prepareForShutdown();
        main.reset();
        dispatchPendingMessages();
    }

    // The main component with its audio started, and the dialog over its device manager.
    void start()
    {
        main = std::make_unique<MainComponent>();
        main->beginInitialiseAudio();
        ASSERT_NE (manager().getCurrentAudioDevice(), nullptr) << "no device opened";
        dialog = std::make_unique<AppSettingsComponent> (manager(), main->getEngine());
    }

    juce::AudioDeviceManager& manager() { return main->getDeviceController().getDeviceManager(); }
    TechnicalSettingsSection& section() { return dialog->getTechnicalSection(); }
    juce::StringArray preTapeSources() { return itemTexts (ChainPanelProbe { main->getPreTapeChain() }.inputSourceBox()); }

    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<MainComponent> main;
    std::unique_ptr<AppSettingsComponent> dialog;
};

TEST_F (TechnicalOnJack, ShowsTheServersDeviceRateAndPeriod)
{
    start();

    EXPECT_EQ (section().getInputBox().getText(), "system");
    EXPECT_EQ (section().getOutputBox().getText(), "system");
    EXPECT_TRUE (itemTexts (section().getInputBox()).contains ("None"));
    EXPECT_EQ (section().getSampleRateBox().getText(), "48 kHz");
    EXPECT_EQ (section().getBufferSizeBox().getText(), juce::String (serverPeriod) + " samples");
    EXPECT_EQ (manager().getCurrentAudioDevice()->getCurrentSampleRate(), serverRate);

    AppLookAndFeel lookAndFeel;
    dialog->setLookAndFeel (&lookAndFeel);
    testenv::saveRender (dialog->createComponentSnapshot (dialog->getLocalBounds(), true, 1.0f), "settings_dialog_jack");
    dialog->setLookAndFeel (nullptr);
}

TEST_F (TechnicalOnJack, NoInputIsStoredAndLeavesTrackOutputsAndMasterAsSources)
{
    start();
    ASSERT_TRUE (preTapeSources().contains ("Stereo 1/2"));

    section().getInputBox().setSelectedId (DeviceLists::noInputItemId, juce::sendNotificationSync);
    ASSERT_TRUE (dispatchUntil ([&] { return ! preTapeSources().contains ("Stereo 1/2"); }))
        << preTapeSources().joinIntoString (", ").toStdString();

    EXPECT_EQ (manager().getAudioDeviceSetup().inputDeviceName, "");
    ASSERT_NE (manager().getCurrentAudioDevice(), nullptr);
    const auto stored = juce::parseXML (storedDeviceState());
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getStringAttribute ("audioInputDeviceName"), "");
    EXPECT_EQ (stored->getStringAttribute ("audioOutputDeviceName"), "system");

    for (const auto& source : preTapeSources())
        EXPECT_TRUE (source.startsWith ("Track ") || source == "Master") << source;
    EXPECT_TRUE (preTapeSources().contains ("Master"));
    EXPECT_EQ (section().getInputBox().getText(), "None");
}

TEST_F (TechnicalOnJack, AClientWithOutputPortsCanBeChosenAsTheInputDevice)
{
    LoopbackClient client;
    ASSERT_TRUE (client.open ("velloran-settings-test")) << client.error;
    start();

    const auto clientName = juce::String (client.name);
    const auto itemId = idOfText (section().getInputBox(), clientName);
    ASSERT_GT (itemId, 0) << itemTexts (section().getInputBox()).joinIntoString (", ");
    EXPECT_TRUE (section().getInputBox().isItemEnabled (itemId));

    section().getInputBox().setSelectedId (itemId, juce::sendNotificationSync);
    EXPECT_EQ (manager().getAudioDeviceSetup().inputDeviceName, clientName);
    ASSERT_NE (manager().getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (main->getDeviceController().getInputChannelNames().size(), LoopbackClient::numFeeds);
    // The controller stores the set-up and rebuilds the sources on the manager's message.
    ASSERT_TRUE (dispatchUntil ([&] { return storedDeviceState().contains (clientName); }));
    EXPECT_TRUE (preTapeSources().contains ("Stereo 15/16"));
    EXPECT_TRUE (preTapeSources().contains ("Mono 1 - feed_01")) << preTapeSources().joinIntoString (", ");
    EXPECT_EQ (section().getInputBox().getText(), clientName);

    const auto stored = juce::parseXML (storedDeviceState());
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getStringAttribute ("audioInputDeviceName"), clientName);
    dialog.reset();
    main->prepareForShutdown();
}

// JUCE scans the server's clients once; the settings ask again each time they open, so a
// client (or a server) that came up since the start can be chosen without a restart.
TEST_F (TechnicalOnJack, AClientThatAppearsAfterTheStartIsListedWhenTheSettingsOpenAgain)
{
    start();
    dialog.reset();

    LoopbackClient client;
    ASSERT_TRUE (client.open ("velloran-settings-later")) << client.error;
    const auto clientName = juce::String (client.name);
    dialog = std::make_unique<AppSettingsComponent> (manager(), main->getEngine());

    const auto itemId = idOfText (section().getInputBox(), clientName);
    ASSERT_GT (itemId, 0) << itemTexts (section().getInputBox()).joinIntoString (", ");
    EXPECT_TRUE (section().getInputBox().isItemEnabled (itemId));
    section().getInputBox().setSelectedId (itemId, juce::sendNotificationSync);
    EXPECT_EQ (manager().getAudioDeviceSetup().inputDeviceName, clientName);
    EXPECT_EQ (main->getDeviceController().getInputChannelNames().size(), LoopbackClient::numFeeds);
    dialog.reset();
    main->prepareForShutdown();
}
