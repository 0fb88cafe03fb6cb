// What the main component tells the user about the audio device, on devices of the test's
// own, and the question it asks before a close would lose a take. Alerts are recorded,
// not shown.
#include "MainComponentRig.h"

#include "device_controller/DeviceTestSupport.h"
#include "device_controller/FakeDeviceType.h"
#include "chain_panel/ChainPanelProbe.h"
#include "views_settings/BoxItems.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

using namespace devicetest;
using SettingsContent = MainComponent::SettingsContent;

namespace
{
// One alert the main component put up through its show hook; tests count these and check the
// title, icon and wording.
struct ShownAlert
{
    juce::MessageBoxIconType icon;
    juce::String title, message;
};

// One question put through the ask hook, kept with its answer callback: the test plays the user by
// calling answer itself, false leaving the component open and true letting the close go on.
struct AskedQuestion
{
    juce::String title, message, confirmText;
    Alerts::ReturnKey returnKey;
    std::function<void (bool)> answer;
};

// Records what a main component shows and asks.
struct AlertRecorder
{
    // Replaces both hooks with lambdas that capture this, so the recorder has to stay where it is
    // for as long as the component may alert; nothing is drawn on screen.
    void attach (MainComponent& main)
    {
        main.alerts.show = [this] (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)
        {
            shown.push_back ({ icon, title, message });
        };
        main.alerts.ask = [this] (const juce::String& title, const juce::String& message, const juce::String& confirm,
                                  Alerts::ReturnKey returnKey, std::function<void (bool)> answer)
        {
            // The answer is moved into the record so the test can call it after ask has returned.
            asked.push_back ({ title, message, confirm, returnKey, std::move (answer) });
        };
    }

    std::vector<ShownAlert> shown;
    std::vector<AskedQuestion> asked;
};

// A device world of the test's own: "Duo" for the normal case, "Speakers" used only as an output,
// and "Broken", which is listed but never opens. Only 48 kHz is offered, so the first open always
// lands on the tape's rate.
std::shared_ptr<FakeDeviceWorld> makeWorld()
{
    auto world = std::make_shared<FakeDeviceWorld>();
    world->devices = { { "Duo", 2, 2 }, { "Speakers", 0, 2 }, { "Broken", 2, 2 } };
    world->rates = { 48000.0 };
    world->defaultRate = 48000.0;
    // Returning true fails the open; naming "Broken" on either side is enough, which the
    // AChosenDeviceThatFailsToOpen case needs.
    world->failOpen = [] (const juce::String& output, const juce::String& input) { return output == "Broken" || input == "Broken"; };
    return world;
}

// Lets the message loop run, for the device watch to look more than once.
void dispatchFor (int ms)
{
    // The deadline is ms from now, and dispatchUntil gets ms + 1000 as its own limit, so the
    // deadline is always reached first. For dispatchFor (400) the loop runs about 400 ms within a
    // 1400 ms ceiling.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    dispatchUntil ([end] { return juce::Time::getMillisecondCounter() > end; }, ms + 1000);
}

// A main component whose device manager knows only the test's devices.
struct DeviceWatchTest : ::testing::Test
{
    // No device is opened here; each test calls beginInitialiseAudio itself, after it has changed
    // the world (failures, an empty list, extra rates), so the first open already sees those
    // changes.
    DeviceWatchTest()
    {
        startWithNoStoredDeviceState();
        main->getDeviceController().getDeviceManager().addAudioDeviceType (std::make_unique<FakeDeviceType> (world));
        alerts.attach (*main);
    }

    // Runs in the destructor body, while main and the recorder still exist.
    ~DeviceWatchTest() override { main->prepareForShutdown(); }

    juce::AudioDeviceManager& manager() { return main->getDeviceController().getDeviceManager(); }
    // Null both when no device is open and when the open one is not a FakeDevice; the tests read
    // null as "no device".
    FakeDevice* device() { return dynamic_cast<FakeDevice*> (manager().getCurrentAudioDevice()); }
    TapeEngine& engine() { return main->getEngine(); }

    // As JACK does when its server goes away: the device closes itself on a thread of its own.
    void stopDeviceFromItsOwnThread()
    {
        // An ASSERT in a void helper returns only from the helper, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        auto* running = device();
        ASSERT_NE (running, nullptr);
        // The close runs off the message thread and is joined before returning, so the device is
        // surely closed; the alert only arrives later through the message loop, hence the
        // dispatchUntil after each call.
        std::thread ([running] { running->close(); }).join();
    }

    // Opens the settings as the gear does and picks the devices from their boxes as a person
    // does, output first.
    void chooseInSettings (const juce::String& output, const juce::String& input)
    {
        // A fresh settings view built on the manager and engine, with nothing on screen; its boxes
        // act on the manager directly.
        SettingsContent settings (manager(), engine());
        auto& section = settings.getTechnicalSection();
        for (auto* box : { &section.getOutputBox(), &section.getInputBox() })
        {
            const auto& name = box == &section.getOutputBox() ? output : input;
            // A name that is not listed gives id 0, stopping the helper before anything is
            // selected.
            const auto id = boxitems::idOfText (*box, name);
            ASSERT_GT (id, 0) << name << " is not listed";
            ASSERT_TRUE (box->isItemEnabled (id)) << name << " cannot be chosen";
            // Synchronous, so the box's own handler has changed the manager's setup before the
            // next box is set.
            box->setSelectedId (id, juce::sendNotificationSync);
        }
        dispatchFor (100); // the manager's change message reaches the controller
    }

    // A copy of the current setup with only the two names changed; an empty input name leaves no
    // input open.
    juce::AudioDeviceManager::AudioDeviceSetup setupFor (const juce::String& output, const juce::String& input)
    {
        auto setup = manager().getAudioDeviceSetup();
        setup.outputDeviceName = output;
        setup.inputDeviceName = input;
        return setup;
    }

    // Member order matters: the JUCE GUI initialiser is built first, so the message system exists
    // before MainComponent, and the world exists before the device type is added. Destruction runs
    // in reverse, gui last.
    juce::ScopedJuceInitialiser_GUI gui;
    std::shared_ptr<FakeDeviceWorld> world = makeWorld();
    std::unique_ptr<MainComponent> main = std::make_unique<MainComponent>();
    AlertRecorder alerts;
};
} // namespace

TEST_F (DeviceWatchTest, NoDeviceAtStartIsToldOnce)
{
    // Every open fails, whichever names are given.
    world->failOpen = [] (const juce::String&, const juce::String&) { return true; };
    main->beginInitialiseAudio();
    ASSERT_EQ (device(), nullptr);

    // 400 ms lets the watch look several times; exactly one alert shows a missing device is not
    // told again on each look.
    dispatchFor (400);
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "No Audio Device");
    EXPECT_EQ (alerts.shown[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_TRUE (alerts.shown[0].message.contains ("settings")) << alerts.shown[0].message;
}

// Started where no device was (the interface not yet plugged in, the JACK server not yet
// running): the transport stays stopped; once one is there, the settings offer it and
// choosing it brings the audio.
TEST_F (DeviceWatchTest, ADeviceThatAppearsAfterAStartWithoutOneCanBeChosenInTheSettings)
{
    // The list is saved so the same devices can appear later; with it empty the start finds
    // nothing to open.
    const auto devices = world->devices;
    world->devices.clear();
    main->beginInitialiseAudio();
    ASSERT_EQ (device(), nullptr);
    ASSERT_TRUE (dispatchUntil ([this] { return ! alerts.shown.empty(); }, 5000));
    EXPECT_EQ (alerts.shown[0].title, "No Audio Device");

    // Track 0 is armed first, so the check covers an armed transport too.
    engine().setRecordModeNow (0, RecordMode::overdub);
    main->togglePlayStop();
    EXPECT_TRUE (engine().isIdle()) << "the transport starts without a device";
    dispatchFor (300);
    EXPECT_TRUE (engine().isIdle());

    // The devices appear again; chooseInSettings fails if "Duo" is not listed or not enabled.
    world->devices = devices;
    ASSERT_NO_FATAL_FAILURE (chooseInSettings ("Duo", "Duo"));
    ASSERT_NE (device(), nullptr) << "the device chosen did not open";
    EXPECT_TRUE (device()->isPlaying());
    EXPECT_EQ (device()->getInputChannelNames().size(), 2);
    EXPECT_TRUE (engine().isDeviceRunning());
    // The new device's two inputs must reach the PRE-TAPE panel's source box, listed as "Stereo
    // 1/2".
    EXPECT_TRUE (boxitems::itemTexts (ChainPanelProbe { main->getPreTapeChain() }.inputSourceBox()).contains ("Stereo 1/2"))
        << "the PRE-TAPE panel was not given the device's inputs";

    main->togglePlayStop();
    // Either state is accepted, since the armed transport may count in before it plays.
    EXPECT_TRUE (engine().isPlaying() || engine().isCountingIn());
    // Choosing the device adds no alert to the first one.
    EXPECT_EQ (alerts.shown.size(), 1u);
}

TEST_F (DeviceWatchTest, ADeviceThatOpensAtStartIsNotMentioned)
{
    main->beginInitialiseAudio();
    ASSERT_NE (device(), nullptr);
    ASSERT_TRUE (engine().isDeviceRunning());

    dispatchFor (400);
    // The streamed front() is only evaluated when the expectation fails, so it never reads an
    // empty vector.
    EXPECT_TRUE (alerts.shown.empty()) << alerts.shown.front().title;
}

TEST_F (DeviceWatchTest, ADeviceThatStopsByItselfIsToldOnceAndTheTransportStops)
{
    main->beginInitialiseAudio();
    ASSERT_NE (device(), nullptr);
    engine().setRecordModeNow (0, RecordMode::overdub);
    engine().startTransport();
    // One block runs on the device with the transport going before it is stopped.
    device()->runBlock (256);

    ASSERT_NO_FATAL_FAILURE (stopDeviceFromItsOwnThread());
    ASSERT_TRUE (dispatchUntil ([this] { return ! alerts.shown.empty(); }, 5000)) << "nothing told of the stopped device";
    EXPECT_EQ (alerts.shown[0].title, "Audio Device Stopped");
    EXPECT_EQ (alerts.shown[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_TRUE (alerts.shown[0].message.contains ("\"Duo\"")) << "names the device: " << alerts.shown[0].message;
    EXPECT_TRUE (alerts.shown[0].message.contains ("choose it again in the settings")) << alerts.shown[0].message;
    EXPECT_TRUE (engine().isIdle());
    // The stop leaves the record mode as it was.
    EXPECT_EQ (engine().getRecordMode (0), RecordMode::overdub) << "the arming stays, as after any stop";

    // Space with no device: the transport does not start at all.
    main->togglePlayStop();
    EXPECT_TRUE (engine().isIdle()) << "the transport starts without a device";
    dispatchFor (300);
    // 300 ms more with no device still brings no second alert.
    EXPECT_EQ (alerts.shown.size(), 1u) << "told more than once";

    // Chosen again in the settings, as the alert says, under the same name: it runs, and
    // the transport with it.
    ASSERT_NO_FATAL_FAILURE (chooseInSettings ("Duo", "Duo"));
    ASSERT_NE (device(), nullptr);
    EXPECT_TRUE (device()->isPlaying());
    ASSERT_TRUE (engine().isDeviceRunning());
    main->togglePlayStop();
    dispatchFor (300);
    EXPECT_TRUE (engine().isPlaying());
    EXPECT_EQ (alerts.shown.size(), 1u);

    // A second loss is a new one.
    ASSERT_NO_FATAL_FAILURE (stopDeviceFromItsOwnThread());
    // After the device was chosen again, a new stop is told again: the told-once state does not
    // last past a reopen.
    EXPECT_TRUE (dispatchUntil ([this] { return alerts.shown.size() == 2; }, 5000)) << "the second loss is not told";
}

// The device comes back at another rate than the tape was recorded at: told once, with
// both rates; an arming refused for it is told again; back at the tape's rate, arming works.
TEST_F (DeviceWatchTest, ADeviceAtAnotherRateThanTheTapeIsToldOnceAndARefusedArmingAgain)
{
    // Two rates, so the open device can be moved between them.
    world->rates = { 44100.0, 48000.0 };
    // The current setup with only its rate changed; an empty string back from setAudioDeviceSetup
    // means it was accepted.
    const auto atRate = [this] (double rate) { auto s = manager().getAudioDeviceSetup(); s.sampleRate = rate; return s; };
    main->beginInitialiseAudio();
    ASSERT_EQ (manager().setAudioDeviceSetup (atRate (48000.0), true), juce::String());
    ASSERT_EQ (engine().getSampleRate(), 48000.0);
    auto& track = engine().tracks[0];
    // 4800 samples at 0.5 on both channels, with the tape length set; the test then expects this
    // tape to be judged at 48 kHz.
    for (int position = 0; position < 4800; ++position)
        for (const int channel : { 0, 1 })
            track.writeSample (channel, position, 0.5f);
    track.tapeLength.store (4800);
    dispatchFor (300);
    ASSERT_TRUE (alerts.shown.empty()) << alerts.shown.front().title;

    ASSERT_EQ (manager().setAudioDeviceSetup (atRate (44100.0), true), juce::String());
    ASSERT_TRUE (dispatchUntil ([this] { return ! alerts.shown.empty(); }, 5000)) << "nothing told of the other rate";
    EXPECT_EQ (alerts.shown[0].title, "Sample Rate Changed");
    EXPECT_EQ (alerts.shown[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_TRUE (alerts.shown[0].message.contains ("recorded at 48 kHz")) << alerts.shown[0].message;
    EXPECT_TRUE (alerts.shown[0].message.contains ("now runs at 44.1 kHz")) << alerts.shown[0].message;
    EXPECT_TRUE (alerts.shown[0].message.contains ("off speed until the device runs at 48 kHz again")) << alerts.shown[0].message;
    dispatchFor (300);
    EXPECT_EQ (alerts.shown.size(), 1u) << "told more than once";

    // The arming is refused at the other rate: the mode stays off and the same alert comes once
    // more.
    main->armSelectedTrack (toInt (RecordMode::overdub));
    EXPECT_EQ (engine().getRecordMode (0), RecordMode::off);
    ASSERT_TRUE (dispatchUntil ([this] { return alerts.shown.size() == 2; }, 5000)) << "the refused arming is not told";
    EXPECT_EQ (alerts.shown[1].title, "Sample Rate Changed");

    // Back at 48 kHz no alert is added, and arming now succeeds without one.
    ASSERT_EQ (manager().setAudioDeviceSetup (atRate (48000.0), true), juce::String());
    dispatchFor (300);
    EXPECT_EQ (alerts.shown.size(), 2u);
    main->armSelectedTrack (toInt (RecordMode::overdub));
    EXPECT_EQ (engine().getRecordMode (0), RecordMode::overdub);
    dispatchFor (300);
    EXPECT_EQ (alerts.shown.size(), 2u);
}

namespace
{
// A stop the program brings about itself, named for gtest's output.
struct AskedStop
{
    const char* name;
    std::function<void (DeviceWatchTest&)> stop;
};

// Makes gtest print the case by its name rather than by its bytes.
void PrintTo (const AskedStop& c, std::ostream* os) { *os << c.name; }

class AskedStopTest : public DeviceWatchTest, public ::testing::WithParamInterface<AskedStop>
{
};
} // namespace

// Whichever way the stop was asked for, 400 ms later no alert has been shown.
TEST_P (AskedStopTest, TellNothing)
{
    main->beginInitialiseAudio();
    ASSERT_NE (device(), nullptr);
    engine().startTransport();

    GetParam().stop (*this);
    dispatchFor (400);
    EXPECT_TRUE (alerts.shown.empty()) << alerts.shown.front().title;
}

// The names give tests such as MainComponent/AskedStopTest.TellNothing/ShutDown. The "Speakers"
// setup must succeed and the "Broken" one must return an error string.
INSTANTIATE_TEST_SUITE_P (
    MainComponent, AskedStopTest,
    ::testing::Values (
        AskedStop { "AnotherDeviceChosen",
                    [] (DeviceWatchTest& rig) { EXPECT_EQ (rig.manager().setAudioDeviceSetup (rig.setupFor ("Speakers", {}), true), juce::String()); } },
        AskedStop { "AChosenDeviceThatFailsToOpen",
                    [] (DeviceWatchTest& rig) { EXPECT_NE (rig.manager().setAudioDeviceSetup (rig.setupFor ("Broken", {}), true), juce::String()); } },
        AskedStop { "ShutDown", [] (DeviceWatchTest& rig) { rig.main->prepareForShutdown(); } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
namespace
{
// The close question, on the rig's engine started by hand on a test device.
struct CloseQuestionTest : MainComponentRig
{
    // The rig's engine here has no device; recordOnTrack drives it by hand with CallbackBuffers.
    CloseQuestionTest() { alerts.attach (*main); }

    // Eight blocks of 512, so 4096 samples at input on both channels; the transport is stopped and
    // the track disarmed afterwards, so only what reached the tape can make a close ask. With
    // RecordMode::off it only plays.
    void recordOnTrack (int track, RecordMode mode, float input = 0.25f)
    {
        engine().setRecordModeNow (track, mode);
        engine().startTransport();
        CallbackBuffers buffers (2, 2, 512);
        buffers.setInput (0, input);
        buffers.setInput (1, input);
        for (int block = 0; block < 8; ++block)
            buffers.run (engine());
        engine().stopTransport();
        engine().setRecordModeNow (track, RecordMode::off);
    }

    // Each close the component lets through calls the callback once, counted in closes.
    void requestClose() { main->requestClose ([this] { ++closes; }); }

    AlertRecorder alerts;
    int closes = 0;
};

// A setup after which a close must go through without a question.
struct NothingToLose
{
    const char* name;
    std::function<void (CloseQuestionTest&)> before;
};

void PrintTo (const NothingToLose& c, std::ostream* os) { *os << c.name; }

class ClosesAtOnce : public CloseQuestionTest, public ::testing::WithParamInterface<NothingToLose>
{
};
} // namespace

// The close happens in the call itself, with no question recorded.
TEST_P (ClosesAtOnce, WithNothingNewOnTape)
{
    GetParam().before (*this);
    requestClose();
    EXPECT_EQ (closes, 1);
    EXPECT_TRUE (alerts.asked.empty()) << alerts.asked.front().title;
}

INSTANTIATE_TEST_SUITE_P (
    MainComponent, ClosesAtOnce,
    ::testing::Values (NothingToLose { "EmptyTape", [] (CloseQuestionTest&) {} },
                       NothingToLose { "PlayedOnly", [] (CloseQuestionTest& rig) { rig.recordOnTrack (0, RecordMode::off); } },
                       NothingToLose { "RecordedAndExported", [] (CloseQuestionTest& rig)
                       {
                           // The export must succeed, shown by an empty string; the file is
                           // deleted, yet the take still counts as exported.
                           rig.recordOnTrack (0, RecordMode::overdub);
                           const auto file = juce::File::createTempFile (".wav");
                           ExportSettings request;
                           request.formatId = 0;
                           EXPECT_EQ (rig.engine().exportMix (file, request), juce::String());
                           file.deleteFile();
                       } },
                       NothingToLose { "SilentTake", [] (CloseQuestionTest& rig) { rig.recordOnTrack (0, RecordMode::overdub, 0.0f); } },
                       NothingToLose { "ErasedToSilenceAfterTheExport", [] (CloseQuestionTest& rig)
                       {
                           // The take is exported, then erased from position 0 for the same eight
                           // blocks it was recorded in, with a one-sample block run between the
                           // locate and the erase.
                           rig.recordOnTrack (0, RecordMode::overdub);
                           const auto file = juce::File::createTempFile (".wav");
                           EXPECT_EQ (rig.engine().exportMix (file, ExportSettings {}), juce::String());
                           file.deleteFile();
                           rig.engine().locate (0.0);
                           rig.runBlock (1);
                           rig.recordOnTrack (0, RecordMode::erase);
                       } },
                       NothingToLose { "AlreadyShuttingDown", [] (CloseQuestionTest& rig)
                       {
                           // With shutdown already under way, even an unexported take closes
                           // without a question.
                           rig.recordOnTrack (0, RecordMode::overdub);
                           rig.main->prepareForShutdown();
                       } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (CloseQuestionTest, AsksBeforeLosingATakeAndCancelKeepsIt)
{
    recordOnTrack (2, RecordMode::overdub);
    const auto recorded = engine().getTapeLength (2);
    ASSERT_GT (recorded, 0);

    requestClose();
    ASSERT_EQ (alerts.asked.size(), 1u);
    EXPECT_EQ (closes, 0);
    EXPECT_TRUE (main->isAskingToClose());
    const auto& question = alerts.asked[0];
    EXPECT_EQ (question.title, "Quit Without Exporting?");
    EXPECT_EQ (question.confirmText, "Quit");
    // Return must cancel, so pressing it cannot lose the take.
    EXPECT_EQ (question.returnKey, Alerts::ReturnKey::cancels) << "Return would lose the take";
    EXPECT_TRUE (question.message.contains ("not saved")) << question.message;
    EXPECT_TRUE (question.message.contains ("Export in the MIXER tab")) << question.message;

    // A close asked for while the question is open neither asks again nor closes.
    requestClose(); // a second close while the question is open
    EXPECT_EQ (alerts.asked.size(), 1u) << "a second question stacked on the first";

    // Answering false is Cancel: nothing closes, the shutdown is not begun, and the middle of the
    // take still holds the 0.25 input.
    alerts.asked[0].answer (false);
    EXPECT_EQ (closes, 0);
    EXPECT_FALSE (main->isAskingToClose());
    EXPECT_FALSE (main->isShuttingDown());
    EXPECT_EQ (engine().getTapeLength (2), recorded);
    EXPECT_EQ (engine().readTapeSample (2, 0, recorded / 2), 0.25f) << "the take is kept";

    requestClose();
    ASSERT_EQ (alerts.asked.size(), 2u) << "asks again after a Cancel";
    // Confirming lets the close through exactly once.
    alerts.asked[1].answer (true);
    EXPECT_EQ (closes, 1);
}

TEST_F (CloseQuestionTest, AnEraseThatLeavesSomeOfTheTakeAfterTheExportIsNewToo)
{
    recordOnTrack (0, RecordMode::overdub);
    const auto file = juce::File::createTempFile (".wav");
    ASSERT_EQ (engine().exportMix (file, ExportSettings {}), juce::String());
    file.deleteFile();

    // From the middle of the take on: its first half is left, unlike in the file.
    engine().locate (engine().getTapeLength (0) / 2);
    // Only the half from here to the end is erased, so the tape no longer matches the export and
    // the close asks.
    runBlock (1);
    recordOnTrack (0, RecordMode::erase);
    requestClose();
    EXPECT_EQ (alerts.asked.size(), 1u);
    EXPECT_EQ (closes, 0);
}
