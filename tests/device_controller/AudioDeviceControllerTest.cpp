// The device controller against a device type of the test's own, so that opening,
// failing and sample rates are under the test's control. No other device type is made:
// the manager only creates the platform's types when it has none.
#include "engine/AudioDeviceController.h"

#include "device_controller/DeviceTestSupport.h"
#include "device_controller/FakeDeviceType.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

using namespace devicetest;

namespace
{
std::shared_ptr<FakeDeviceWorld> makeWorld()
{
    auto world = std::make_shared<FakeDeviceWorld>();
    // Each entry gives a name, an input count and an output count: Duo has 20 inputs, Mic two, and
    // Speakers none.
    world->devices = { { "Duo", 20, 2 },   // the default device, for input and output
                       { "DUO", 2, 2 },    // a different device whose name differs only in case
                       { "Mic", 2, 0 },
                       { "Speakers", 0, 2 },
                       { "Broken", 2, 2 } };
    // The rates the fake devices offer; 44100 is used when a setup names no rate.
    world->rates = { 16000.0, 24000.0, 32000.0, 44100.0 };
    world->defaultRate = 44100.0;
    // Any open attempt that involves Broken, as input or as output, fails.
    world->failOpen = [] (const juce::String& output, const juce::String& input)
    {
        return output == "Broken" || input == "Broken";
    };
    return world;
}

// Builds the XML the manager stores; the deviceType must match the fake type's name for the state
// to apply.
juce::XmlElement deviceSetup (const juce::String& input, const juce::String& output, double rate)
{
    juce::XmlElement xml ("DEVICESETUP");
    xml.setAttribute ("deviceType", "Test Devices");
    xml.setAttribute ("audioOutputDeviceName", output);
    xml.setAttribute ("audioInputDeviceName", input);
    xml.setAttribute ("audioDeviceRate", rate);
    return xml;
}

juce::AudioDeviceManager::AudioDeviceSetup chosenSetup (const juce::String& input, const juce::String& output,
                                                        double rate = 44100.0)
{
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.inputDeviceName = input;
    setup.outputDeviceName = output;
    setup.sampleRate = rate;
    return setup;
}

// Returns null when the stored text is not XML, which is why callers assert before reading
// attributes.
std::unique_ptr<juce::XmlElement> storedStateXml()
{
    return juce::parseXML (storedDeviceState());
}
} // namespace

class DeviceControllerTest : public ::testing::Test
{
protected:
    DeviceControllerTest()
    {
        // Clears the stored state, and adds the fake type before any test calls initialise.
        startWithNoStoredDeviceState();
        controller.getDeviceManager().addAudioDeviceType (std::make_unique<FakeDeviceType> (world));
    }

    // Each change notification from the controller increments changes.
    void initialise() { controller.initialise (&engine, [this] { ++changes; }); }

    void saveState (const juce::XmlElement& xml) { AppSettings::getInstance().saveAudioDeviceState (&xml); }

    juce::AudioDeviceManager& manager() { return controller.getDeviceManager(); }
    juce::AudioDeviceManager::AudioDeviceSetup setup() { return manager().getAudioDeviceSetup(); }

    // Null when no device is open or the open device is not a fake one.
    FakeDevice* device() { return dynamic_cast<FakeDevice*> (manager().getCurrentAudioDevice()); }

    void runBlock()
    {
        ASSERT_NE (device(), nullptr);
        // Pushes one 64-sample block through whatever callback the device has attached.
        device()->runBlock (64);
    }

    // Provides the message thread that dispatchPendingMessages and the manager's change messages
    // run on.
    juce::ScopedJuceInitialiser_GUI messageThread;
    std::shared_ptr<FakeDeviceWorld> world = makeWorld();
    CountingCallback engine;
    CountingCallback secondEngine;
    int changes = 0;
    // Declared last so it is destroyed first, while the engines it points at and the world still
    // exist.
    AudioDeviceController controller;
};

//==============================================================================
// Start-up without a usable saved state: the default device, and nothing chosen to store.
struct UnusableState
{
    const char* name;
    const char* storedText; // nullptr: nothing stored at all
};

void PrintTo (const UnusableState& c, std::ostream* os) { *os << c.name; }

class StartWithoutSavedDevice : public DeviceControllerTest,
                                public ::testing::WithParamInterface<UnusableState>
{
};

TEST_P (StartWithoutSavedDevice, OpensDefaultDeviceAndStoresEmptyState)
{
    // A null text stores nothing at all; otherwise the raw text is written directly, bypassing
    // saveAudioDeviceState.
    if (auto* text = GetParam().storedText)
        AppSettings::getInstance().setValue ("audioDeviceState", juce::String (text));

    initialise();

    ASSERT_NE (device(), nullptr);
    EXPECT_EQ (setup().inputDeviceName, "Duo");
    EXPECT_EQ (setup().outputDeviceName, "Duo");
    // Duo offers 20 inputs, but 16 of them are opened.
    EXPECT_EQ (countBits (device()->getActiveInputChannels()), 16);
    EXPECT_EQ (countBits (device()->getActiveOutputChannels()), 2);
    EXPECT_EQ (engine.starts.load(), 1);
    EXPECT_EQ (engine.startRate.load(), 44100.0);
    EXPECT_EQ (changes, 1);
    EXPECT_TRUE (deviceStateWasStored());
    // Something was stored, but it is the empty string, because nothing was chosen to store.
    EXPECT_EQ (storedDeviceState(), "");

    runBlock();
    EXPECT_EQ (engine.blocks.load(), 1);
    EXPECT_EQ (engine.lastNumInputs.load(), 16);
    EXPECT_EQ (engine.lastNumOutputs.load(), 2);

    // The manager's queued change messages do not turn the default device into a stored choice.
    dispatchPendingMessages();
    EXPECT_EQ (storedDeviceState(), "");
}

// No state stored, empty text, text that is not XML, and XML whose root tag is not DEVICESETUP.
INSTANTIATE_TEST_SUITE_P (
    DeviceController, StartWithoutSavedDevice,
    ::testing::Values (UnusableState { "NothingStored", nullptr },
                       UnusableState { "EmptyText", "" },
                       UnusableState { "NotXml", "no device here" },
                       UnusableState { "OtherRoot", "<SETUP deviceType=\"Test Devices\" audioOutputDeviceName=\"Speakers\" "
                                                    "audioInputDeviceName=\"Mic\"/>" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
TEST_F (DeviceControllerTest, RestoresSavedDevice)
{
    saveState (deviceSetup ("Mic", "Speakers", 32000.0));

    initialise();

    ASSERT_NE (device(), nullptr);
    EXPECT_EQ (setup().inputDeviceName, "Mic");
    EXPECT_EQ (setup().outputDeviceName, "Speakers");
    EXPECT_EQ (device()->getCurrentSampleRate(), 32000.0);
    // Input names take the form "<device> in n", counted from 1.
    EXPECT_EQ (controller.getInputChannelNames(), juce::StringArray ({ "Mic in 1", "Mic in 2" }));
    EXPECT_EQ (engine.starts.load(), 1);
    EXPECT_EQ (changes, 1);

    auto stored = storedStateXml();
    ASSERT_NE (stored, nullptr);
    EXPECT_TRUE (stored->hasTagName ("DEVICESETUP"));
    EXPECT_EQ (stored->getStringAttribute ("audioInputDeviceName"), "Mic");
    EXPECT_EQ (stored->getStringAttribute ("audioOutputDeviceName"), "Speakers");
}

TEST_F (DeviceControllerTest, SavedDeviceThatFailsFallsBackToDefault)
{
    saveState (deviceSetup ("Broken", "Broken", 44100.0));

    initialise();

    ASSERT_NE (device(), nullptr);
    // The Broken output failed, so the default Duo took its place.
    EXPECT_EQ (setup().outputDeviceName, "Duo");
    EXPECT_EQ (engine.starts.load(), 1);
    EXPECT_EQ (changes, 1);
    runBlock();
    EXPECT_EQ (engine.blocks.load(), 1);
}

//==============================================================================
// A device used for input and output at a low rate is reopened output-only.
struct LowRateCase
{
    const char* name;
    const char* input;
    const char* output;
    double rate;
    const char* inputAfter;
    int inputChannelsAfter;
};

void PrintTo (const LowRateCase& c, std::ostream* os) { *os << c.name; }

class SharedLowRateInput : public DeviceControllerTest,
                           public ::testing::WithParamInterface<LowRateCase>
{
};

TEST_P (SharedLowRateInput, DropsInputOnlyForTheSameDeviceAtLowRates)
{
    const auto& c = GetParam();
    saveState (deviceSetup (c.input, c.output, c.rate));

    initialise();

    ASSERT_NE (device(), nullptr);
    EXPECT_EQ (setup().outputDeviceName, c.output);
    EXPECT_EQ (setup().inputDeviceName, c.inputAfter);
    EXPECT_EQ (device()->getCurrentSampleRate(), c.rate);
    EXPECT_EQ (controller.getInputChannelNames().size(), c.inputChannelsAfter);
    EXPECT_EQ (engine.starts.load() - engine.stops.load(), 1) << "the engine runs on the device"; // a reopen restarts it
    EXPECT_EQ (engine.startRate.load(), c.rate);
    EXPECT_EQ (changes, 1);

    auto stored = storedStateXml();
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getStringAttribute ("audioInputDeviceName"), c.inputAfter);
    EXPECT_EQ (stored->getStringAttribute ("audioOutputDeviceName"), c.output);
}

// Duo shared at 16 kHz and 24 kHz loses its input, while at 32 kHz and 44.1 kHz it keeps all 20;
// DUO is a different device because names compare with case, so its 2 inputs stay.
INSTANTIATE_TEST_SUITE_P (
    DeviceController, SharedLowRateInput,
    ::testing::Values (LowRateCase { "SameDeviceAt16k", "Duo", "Duo", 16000.0, "", 0 },
                       LowRateCase { "SameDeviceAt24k", "Duo", "Duo", 24000.0, "", 0 },
                       LowRateCase { "SameDeviceAt32k", "Duo", "Duo", 32000.0, "Duo", 20 },
                       LowRateCase { "SameDeviceAt44k", "Duo", "Duo", 44100.0, "Duo", 20 },
                       LowRateCase { "NamesDifferInCase", "DUO", "Duo", 16000.0, "DUO", 2 },
                       LowRateCase { "OutputOnly", "", "Duo", 16000.0, "", 0 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (DeviceControllerTest, FailedOutputOnlyReopenRestoresTheDuplexDevice)
{
    // Only an output-only open of Duo fails, so the reopen without input cannot succeed.
    world->failOpen = [] (const juce::String& output, const juce::String& input)
    {
        return output == "Duo" && input.isEmpty();
    };
    saveState (deviceSetup ("Duo", "Duo", 16000.0));

    initialise();

    ASSERT_NE (device(), nullptr);
    EXPECT_EQ (setup().inputDeviceName, "Duo");
    EXPECT_EQ (setup().outputDeviceName, "Duo");
    EXPECT_EQ (device()->getCurrentSampleRate(), 16000.0);
    EXPECT_EQ (engine.starts.load() - engine.stops.load(), 1) << "the engine runs on the device"; // a reopen restarts it
    EXPECT_EQ (changes, 1);

    runBlock();
    EXPECT_EQ (engine.blocks.load(), 1);
    // 16 inputs again show the duplex device was reopened after the failed output-only attempt.
    EXPECT_EQ (engine.lastNumInputs.load(), 16);
}

TEST_F (DeviceControllerTest, LaterDeviceChangesKeepASharedLowRateInput)
{
    initialise();

    // An empty error string means success; a low-rate shared input chosen after start-up is kept.
    EXPECT_TRUE (manager().setAudioDeviceSetup (chosenSetup ("Duo", "Duo", 16000.0), true).isEmpty());
    dispatchPendingMessages();

    ASSERT_NE (device(), nullptr);
    EXPECT_EQ (device()->getCurrentSampleRate(), 16000.0);
    EXPECT_EQ (setup().inputDeviceName, "Duo");
}

//==============================================================================
// No device opens at start: the engine waits, attached, for a device chosen later.
struct FailingStart
{
    const char* name;
    bool savedStateNamesBrokenDevice;
};

void PrintTo (const FailingStart& c, std::ostream* os) { *os << c.name; }

class DeviceThatFailsToOpen : public DeviceControllerTest,
                              public ::testing::WithParamInterface<FailingStart>
{
};

TEST_P (DeviceThatFailsToOpen, LeavesEngineAttachedForALaterChoice)
{
    // Every open fails except Speakers used for output only.
    world->failOpen = [] (const juce::String& output, const juce::String& input)
    {
        return output != "Speakers" || input.isNotEmpty();
    };

    if (GetParam().savedStateNamesBrokenDevice)
        saveState (deviceSetup ("Broken", "Broken", 44100.0));

    // A snapshot of the stored state shows later that a failed start writes nothing.
    const auto storedBefore = storedDeviceState();
    const bool storedAnything = deviceStateWasStored();

    initialise();

    EXPECT_EQ (device(), nullptr);
    EXPECT_EQ (engine.starts.load(), 0);
    EXPECT_EQ (changes, 0);
    EXPECT_EQ (deviceStateWasStored(), storedAnything);
    EXPECT_EQ (storedDeviceState(), storedBefore);
    EXPECT_TRUE (controller.getInputChannelNames().isEmpty());

    // As if chosen in the settings dialog.
    EXPECT_TRUE (manager().setAudioDeviceSetup (chosenSetup ({}, "Speakers"), true).isEmpty());

    ASSERT_NE (device(), nullptr);
    EXPECT_EQ (engine.starts.load(), 1);
    runBlock();
    EXPECT_EQ (engine.blocks.load(), 1);
    EXPECT_EQ (engine.lastNumOutputs.load(), 2);

    dispatchPendingMessages();
    // At least one change is required, because the manager may report the new device more than
    // once.
    EXPECT_GE (changes, 1);
    auto stored = storedStateXml();
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getStringAttribute ("audioOutputDeviceName"), "Speakers");
}

INSTANTIATE_TEST_SUITE_P (DeviceController, DeviceThatFailsToOpen,
                          ::testing::Values (FailingStart { "NoSavedState", false },
                                             FailingStart { "SavedStateFailsToo", true }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// The device stops while the program starts (its server shut down): the engine hears the
// stop, so it does not believe the device runs and the transport stays still.
TEST_F (DeviceControllerTest, ADeviceThatStopsDuringTheStartLeavesTheEngineStopped)
{
    // The fake device stops itself as soon as it has started.
    world->goneOnceStarted = true;

    initialise();

    ASSERT_NE (device(), nullptr);
    EXPECT_FALSE (device()->isOpen());
    EXPECT_GE (engine.starts.load(), 1);
    // Every start must be matched by a stop, however many restarts the controller tries.
    EXPECT_EQ (engine.stops.load(), engine.starts.load()) << "the engine was left believing the device runs";
}

//==============================================================================
TEST_F (DeviceControllerTest, SecondInitialiseReplacesEngineAndCallable)
{
    auto& second = secondEngine;
    auto firstChanges = std::make_shared<int> (0);
    // The shared counter lets use_count show whether the controller still holds a copy of the
    // first callable.
    controller.initialise (&engine, [firstChanges] { ++*firstChanges; });
    EXPECT_EQ (*firstChanges, 1);

    controller.initialise (&second, [this] { ++changes; });

    // Replacing the engine stops the first one exactly once.
    EXPECT_EQ (engine.stops.load(), 1);
    EXPECT_EQ (second.starts.load() - second.stops.load(), 1) << "the engine runs on the device"; // a reopen restarts it
    EXPECT_EQ (firstChanges.use_count(), 1); // the earlier callable is gone
    EXPECT_EQ (changes, 1);

    runBlock();
    EXPECT_EQ (engine.blocks.load(), 0);
    EXPECT_EQ (second.blocks.load(), 1);

    dispatchPendingMessages();
    // Messages still queued from earlier reach only the new callable.
    EXPECT_EQ (*firstChanges, 1);
}

TEST_F (DeviceControllerTest, ChangedDeviceIsStoredAndReported)
{
    initialise();
    dispatchPendingMessages();
    const int changesBefore = changes;

    ASSERT_TRUE (manager().setAudioDeviceSetup (chosenSetup ("Mic", "Speakers"), true).isEmpty());
    dispatchPendingMessages();

    EXPECT_GT (changes, changesBefore);
    auto stored = storedStateXml();
    ASSERT_NE (stored, nullptr);
    EXPECT_TRUE (stored->hasTagName ("DEVICESETUP"));
    EXPECT_EQ (stored->getStringAttribute ("audioInputDeviceName"), "Mic");
    EXPECT_EQ (stored->getStringAttribute ("audioOutputDeviceName"), "Speakers");
    // The first start came from initialise, and the second from reopening on Mic and Speakers.
    EXPECT_EQ (engine.starts.load(), 2); // restarted on the new device
    EXPECT_EQ (controller.getInputChannelNames(), juce::StringArray ({ "Mic in 1", "Mic in 2" }));
}

TEST_F (DeviceControllerTest, InputChannelNamesFollowTheOpenDevice)
{
    EXPECT_TRUE (controller.getInputChannelNames().isEmpty());

    initialise();
    const auto names = controller.getInputChannelNames();
    ASSERT_EQ (names.size(), 20);
    EXPECT_EQ (names[0], "Duo in 1");
    EXPECT_EQ (names[19], "Duo in 20");

    ASSERT_TRUE (manager().setAudioDeviceSetup (chosenSetup ({}, "Speakers"), true).isEmpty());
    // An output-only setup leaves no input names.
    EXPECT_TRUE (controller.getInputChannelNames().isEmpty());
}

//==============================================================================
TEST_F (DeviceControllerTest, ShutdownDetachesEngineAndClosesDevice)
{
    initialise();
    dispatchPendingMessages();
    const int changesBefore = changes;

    controller.shutdown();

    EXPECT_EQ (engine.stops.load(), 1);
    EXPECT_EQ (manager().getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (controller.getInputChannelNames().isEmpty());

    // The manager still reports changes: they are stored, but nothing else is told
    // and the engine stays detached.
    ASSERT_TRUE (manager().setAudioDeviceSetup (chosenSetup ({}, "Speakers"), true).isEmpty());
    dispatchPendingMessages();
    EXPECT_EQ (changes, changesBefore);
    EXPECT_EQ (engine.starts.load(), 1);
    auto stored = storedStateXml();
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getStringAttribute ("audioOutputDeviceName"), "Speakers");

    // A second shutdown finds nothing to stop, so the stop count stays 1.
    controller.shutdown();
    EXPECT_EQ (manager().getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (engine.stops.load(), 1);
}

TEST_F (DeviceControllerTest, DestroyingARunningControllerDetachesEngine)
{
    CountingCallback other;
    {
        // A controller with its own manager and a fake type over the same world; leaving the block
        // destroys it while its engine runs.
        AudioDeviceController local;
        local.getDeviceManager().addAudioDeviceType (std::make_unique<FakeDeviceType> (world));
        local.initialise (&other, [] {});
        ASSERT_EQ (other.starts.load(), 1);
    }
    EXPECT_EQ (other.stops.load(), 1);
}
