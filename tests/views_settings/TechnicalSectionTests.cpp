// The technical section against device types of the test's own, so that what JACK never
// does is covered: names listed by two types, empty names, rates that do not print exactly,
// devices that refuse to open.
#include "BoxItems.h"
#include "SettingsRig.h"
#include "device_controller/FakeDeviceType.h"
#include "engine/SampleRateText.h"
#include "views/settings/DeviceLists.h"
#include "views/settings/TechnicalSettingsSection.h"

#include <vector>

using namespace devicetest;
using namespace boxitems;

namespace
{
// Selects an item as a person picking it from the box does.
void pick (juce::ComboBox& box, int itemId)
{
    box.setSelectedId (itemId, juce::sendNotificationSync);
}
} // namespace

// Two device types, the first of which the manager uses:
//   "Test Devices":  "Interface", "" (a device without a name), "Shared", "Broken", "Mic" (input only)
//   "Other Devices": "Shared", "Elsewhere"
struct TechnicalSection : SettingsRig
{
    TechnicalSection()
    {
        world->devices = { { "Interface", 2, 2 }, { "", 2, 2 }, { "Shared", 2, 2 }, { "Broken", 2, 2 }, { "Mic", 1, 0 } };
        world->rates = { 11025.0, 22050.0, 44100.0, 48000.0 };
        world->defaultRate = 44100.0;
        world->failOpen = [] (const juce::String& output, const juce::String& input)
        {
            return output == "Broken" || input == "Broken";
        };
        otherWorld->devices = { { "Shared", 2, 2 }, { "Elsewhere", 2, 2 } };
        otherWorld->rates = { 44100.0 };

        manager.addAudioDeviceType (std::make_unique<FakeDeviceType> (world));
        manager.addAudioDeviceType (std::make_unique<FakeDeviceType> (otherWorld, "Other Devices"));
        EXPECT_EQ (manager.initialise (2, 2, nullptr, true), "");
        manager.addAudioCallback (&callback);
    }

    ~TechnicalSection() override
    {
        section.reset();
        manager.removeAudioCallback (&callback);
        manager.closeAudioDevice();
    }

    TechnicalSettingsSection& makeSection()
    {
        section = std::make_unique<TechnicalSettingsSection> (manager);
        section->alerts.show = [this] (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)
        {
            alertsShown.push_back ({ icon, title, message });
        };
        return *section;
    }

    juce::AudioDeviceManager::AudioDeviceSetup setup() const { return manager.getAudioDeviceSetup(); }
    juce::AudioIODevice* device() const { return manager.getCurrentAudioDevice(); }

    struct AlertSeen
    {
        juce::MessageBoxIconType icon;
        juce::String title, message;
    };

    std::shared_ptr<FakeDeviceWorld> world = std::make_shared<FakeDeviceWorld>();
    std::shared_ptr<FakeDeviceWorld> otherWorld = std::make_shared<FakeDeviceWorld>();
    juce::AudioDeviceManager manager;
    CountingCallback callback;
    std::unique_ptr<TechnicalSettingsSection> section;
    std::vector<AlertSeen> alertsShown;
};

TEST_F (TechnicalSection, ListsEveryTypesNamesWithTheirItemIds)
{
    auto& view = makeSection();

    // An empty name counts an id but gets no item; a name two types list stands twice; what
    // only the other type lists cannot be chosen, since the section never switches types.
    EXPECT_EQ (itemsOf (view.getInputBox()), (std::vector<ItemSeen> { { 1, "None", true },
                                                                      { 2, "Interface", true },
                                                                      { 4, "Shared", true },
                                                                      { 5, "Broken", true },
                                                                      { 6, "Mic", true },
                                                                      { 7, "Shared", true },
                                                                      { 8, "Elsewhere", false } }));
    EXPECT_EQ (itemsOf (view.getOutputBox()), (std::vector<ItemSeen> { { 1, "Interface", true },
                                                                       { 3, "Shared", true },
                                                                       { 4, "Broken", true },
                                                                       { 5, "Shared", true },
                                                                       { 6, "Elsewhere", false } }));
    EXPECT_EQ (view.getInputBox().getText(), "Interface");
    EXPECT_EQ (view.getOutputBox().getText(), "Interface");
    EXPECT_EQ (view.getSampleRateBox().getText(), "44.1 kHz");
    EXPECT_EQ (view.getBufferSizeBox().getText(), "256 samples");
    EXPECT_EQ (view.getSampleRateBox().getNumItems(), 4);
    EXPECT_EQ (view.getBufferSizeBox().getItemText (1), "512 samples");
}

TEST_F (TechnicalSection, EitherEntryOfANameTwoTypesListOpensTheSameDevice)
{
    auto& view = makeSection();

    for (const int itemId : { 3, 5 })
    {
        SCOPED_TRACE (itemId);
        pick (view.getOutputBox(), 1);
        pick (view.getOutputBox(), itemId);
        ASSERT_NE (device(), nullptr);
        EXPECT_EQ (setup().outputDeviceName, "Shared");
        EXPECT_EQ (device()->getTypeName(), "Test Devices");
        EXPECT_TRUE (alertsShown.empty());
    }
}

TEST_F (TechnicalSection, ChoosingNoInputGivesAnOutputOnlySetup)
{
    auto& view = makeSection();
    pick (view.getInputBox(), DeviceLists::noInputItemId);

    EXPECT_EQ (setup().inputDeviceName, "");
    EXPECT_EQ (setup().outputDeviceName, "Interface");
    ASSERT_NE (device(), nullptr);
    EXPECT_EQ (device()->getActiveInputChannels().countNumberOfSetBits(), 0);
}

// The rate items stand for the device's own numbers: 22050 Hz shows as "22.1 kHz" and
// must not come back as 22100, which no device offers.
TEST_F (TechnicalSection, AChosenRateIsTheDevicesOwnNumber)
{
    auto& view = makeSection();

    for (const double rate : { 22050.0, 11025.0, 48000.0, 22050.0 })
    {
        SCOPED_TRACE (rate);
        const auto itemId = idOfText (view.getSampleRateBox(), formatSampleRate (rate));
        ASSERT_GT (itemId, 0);
        pick (view.getSampleRateBox(), itemId);
        ASSERT_NE (device(), nullptr);
        EXPECT_EQ (device()->getCurrentSampleRate(), rate);
        deliverMessages(); // the manager's change message refreshes the section
        EXPECT_EQ (view.getSampleRateBox().getText(), formatSampleRate (rate));
    }

    // Another choice applies what is shown: the device stays at 22050 Hz.
    pick (view.getBufferSizeBox(), idOfText (view.getBufferSizeBox(), "512 samples"));
    EXPECT_EQ (device()->getCurrentSampleRate(), 22050.0);
    EXPECT_EQ (device()->getCurrentBufferSizeSamples(), 512);
    pick (view.getOutputBox(), idOfText (view.getOutputBox(), "Shared"));
    EXPECT_EQ (device()->getName(), "Shared");
    EXPECT_EQ (device()->getCurrentSampleRate(), 22050.0);
    EXPECT_EQ (device()->getCurrentBufferSizeSamples(), 512);
}

// JUCE closes the working device before it finds the new one wanting: the set-up from
// before is opened again, then the lists show it and the alert gives the manager's text.
TEST_F (TechnicalSection, ARefusedDeviceLeavesThePreviousOneRunning)
{
    auto& view = makeSection();
    pick (view.getSampleRateBox(), idOfText (view.getSampleRateBox(), "48 kHz"));
    deliverMessages();
    const int startsBefore = callback.starts.load();

    pick (view.getOutputBox(), idOfText (view.getOutputBox(), "Broken"));

    ASSERT_EQ (alertsShown.size(), 1u);
    EXPECT_EQ (alertsShown[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (alertsShown[0].title, "Audio Device Unsupported");
    EXPECT_EQ (alertsShown[0].message, "Test device Broken failed to open");

    ASSERT_NE (device(), nullptr) << "the program was left without audio";
    EXPECT_EQ (device()->getName(), "Interface");
    EXPECT_TRUE (device()->isPlaying());
    EXPECT_EQ (device()->getCurrentSampleRate(), 48000.0);
    EXPECT_EQ (callback.starts.load(), startsBefore + 1);
    EXPECT_EQ (view.getOutputBox().getText(), "Interface");
    EXPECT_EQ (view.getSampleRateBox().getText(), "48 kHz");
    deliverMessages();
    EXPECT_EQ (view.getOutputBox().getText(), "Interface");
}

// A name only the other type lists is refused by the manager ("No such device"); were it
// chosen anyway, the working device still comes back.
TEST_F (TechnicalSection, ANameOfAnotherTypeIsRefusedAndTheDeviceComesBack)
{
    auto& view = makeSection();
    view.getOutputBox().setText ("Elsewhere", juce::sendNotificationSync);

    ASSERT_EQ (alertsShown.size(), 1u);
    EXPECT_EQ (alertsShown[0].message, "No such device: Elsewhere");
    ASSERT_NE (device(), nullptr);
    EXPECT_EQ (device()->getName(), "Interface");
    EXPECT_EQ (view.getOutputBox().getText(), "Interface");
}

TEST_F (TechnicalSection, RefreshingAppliesNothingAndWithoutADeviceOpensNone)
{
    manager.closeAudioDevice();
    deliverMessages();
    ASSERT_EQ (device(), nullptr);

    ChangeCounter changes (manager);

    auto& view = makeSection();
    view.refreshDeviceLists();
    manager.sendChangeMessage(); // what a device list change sends: the section refreshes
    deliverMessages();

    EXPECT_EQ (device(), nullptr);
    EXPECT_EQ (changes.count, 1);
    EXPECT_EQ (view.getSampleRateBox().getNumItems(), 0);
    EXPECT_EQ (view.getBufferSizeBox().getNumItems(), 0);
    EXPECT_EQ (view.getSampleRateBox().getText(), "");
    EXPECT_EQ (view.getOutputBox().getText(), "Interface"); // the set-up's names stay shown

    // A choice now opens the device at the set-up's own rate and buffer size.
    pick (view.getOutputBox(), idOfText (view.getOutputBox(), "Shared"));
    ASSERT_NE (device(), nullptr);
    EXPECT_EQ (device()->getCurrentSampleRate(), 44100.0);
}

// A device that stops by itself (JACK closes its device when the server goes away) stays
// the manager's, closed. The settings show it by name, unchosen, with no rate or buffer
// size of its own; choosing it again, under the same name, opens it anew.
TEST_F (TechnicalSection, AStoppedDeviceChosenAgainUnderItsOwnNameRunsAgain)
{
    ASSERT_NE (device(), nullptr);
    const int startsBefore = callback.starts.load();
    device()->close();
    ASSERT_EQ (callback.stops.load(), 1);
    deliverMessages();

    auto& view = makeSection(); // the settings opened after the stop
    EXPECT_EQ (view.getOutputBox().getText(), "Interface");
    EXPECT_EQ (view.getOutputBox().getSelectedId(), 0) << "shown as chosen: choosing it would change nothing";
    EXPECT_EQ (view.getInputBox().getText(), "Interface");
    EXPECT_EQ (view.getSampleRateBox().getText(), "") << "a closed device has no rate";
    EXPECT_EQ (view.getBufferSizeBox().getText(), "");

    ChangeCounter changes (manager);
    pick (view.getOutputBox(), idOfText (view.getOutputBox(), "Interface"));
    ASSERT_NE (device(), nullptr);
    EXPECT_TRUE (device()->isOpen());
    EXPECT_TRUE (device()->isPlaying());
    EXPECT_EQ (device()->getName(), "Interface");
    EXPECT_EQ (setup().inputDeviceName, "Interface");
    EXPECT_EQ (callback.starts.load(), startsBefore + 1);
    EXPECT_TRUE (alertsShown.empty());

    deliverMessages(); // the controller stores the set-up on the manager's message
    EXPECT_GE (changes.count, 1);
    EXPECT_EQ (view.getOutputBox().getSelectedId(), 1);
    EXPECT_EQ (view.getSampleRateBox().getText(), "44.1 kHz");
}

// With nothing running no type is in use: a device only the other type lists can be
// chosen, and the manager takes that type to open it.
TEST_F (TechnicalSection, WithNothingRunningADeviceOfAnyTypeCanBeChosen)
{
    manager.closeAudioDevice();
    deliverMessages();

    auto& view = makeSection();
    const auto elsewhere = idOfText (view.getOutputBox(), "Elsewhere");
    ASSERT_GT (elsewhere, 0);
    EXPECT_TRUE (view.getOutputBox().isItemEnabled (elsewhere));
    EXPECT_TRUE (view.getInputBox().isItemEnabled (idOfText (view.getInputBox(), "Elsewhere")));

    pick (view.getOutputBox(), elsewhere);
    EXPECT_TRUE (alertsShown.empty()) << alertsShown.front().message;
    ASSERT_NE (device(), nullptr);
    EXPECT_EQ (device()->getName(), "Elsewhere");
    EXPECT_EQ (device()->getTypeName(), "Other Devices");
    EXPECT_TRUE (device()->isPlaying());

    // Running again, the rule is back: only the type in use can be chosen.
    deliverMessages();
    EXPECT_FALSE (view.getOutputBox().isItemEnabled (idOfText (view.getOutputBox(), "Interface")));
}

// One text for a rate wherever it shows: the device list, the export choices and the
// export's message.
TEST (DeviceLists, RateAndBufferTexts)
{
    struct Case
    {
        double rate;
        const char* text;
    };
    for (const auto& c : {
             Case { 44100.0, "44.1 kHz" }, Case { 48000.0, "48 kHz" }, Case { 88200.0, "88.2 kHz" }, Case { 96000.0, "96 kHz" },
             Case { 22050.0, "22.1 kHz" }, Case { 44050.0, "44.1 kHz" }, // tenths halve away from zero
             Case { 11025.0, "11.0 kHz" }, Case { 44095.0, "44.1 kHz" }, Case { 47985.0, "48.0 kHz" },
             Case { 47989.0, "48.0 kHz" }, Case { 88190.0, "88.2 kHz" },
             // within 10 Hz of a whole kHz: the whole number, for every kHz alike
             Case { 47995.0, "48 kHz" }, Case { 47999.5, "48 kHz" }, Case { 47990.0, "48 kHz" }, Case { 1010.0, "1 kHz" },
             Case { 8010.0, "8 kHz" }, Case { 22010.0, "22 kHz" }, Case { 96010.0, "96 kHz" }, Case { 1000.0, "1 kHz" },
             // below 1000 Hz whole hertz
             Case { 999.6, "1000 Hz" }, Case { 999.5, "1000 Hz" }, Case { 800.0, "800 Hz" }, Case { 500.0, "500 Hz" },
             Case { 0.4, "0 Hz" } })
    {
        SCOPED_TRACE (c.rate);
        EXPECT_EQ (formatSampleRate (c.rate), c.text);
    }
    EXPECT_EQ (DeviceLists::formatBufferSize (512), "512 samples");
    EXPECT_EQ (DeviceLists::formatBufferSize (64), "64 samples");
}

TEST (DeviceLists, EntriesCountEveryNameAndEnableWhatTheCurrentTypeLists)
{
    const std::vector<juce::StringArray> names { { "a", "", "b" }, { "b", "c" }, {} };
    EXPECT_EQ (DeviceLists::entriesFromNames (names, 0, 2),
               (std::vector<DeviceEntry> { { "a", 2, true }, { "b", 4, true }, { "b", 5, true }, { "c", 6, false } }));
    EXPECT_EQ (DeviceLists::entriesFromNames (names, 1, 1),
               (std::vector<DeviceEntry> { { "a", 1, false }, { "b", 3, true }, { "b", 4, true }, { "c", 5, true } }));
    EXPECT_TRUE (DeviceLists::entriesFromNames ({}, 0, 1).empty());
    // No type in use (no device runs): every name can be chosen, and says whose it is.
    EXPECT_EQ (DeviceLists::entriesFromNames (names, DeviceLists::anyType, 1, { "A", "B", "C" }),
               (std::vector<DeviceEntry> { { "a", 1, true, "A" }, { "b", 3, true, "A" }, { "b", 4, true, "B" }, { "c", 5, true, "B" } }));
}
