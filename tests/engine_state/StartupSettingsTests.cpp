// The engine's start-up values come from the settings store. The store is a process-wide
// singleton; each TEST runs in a process and a temporary HOME of its own.
#include <gtest/gtest.h>

#include "engine/AppSettings.h"
#include "support/SettingsFile.h"
#include "engine/TapeEngine.h"

#include <initializer_list>
#include <memory>
#include <utility>

namespace
{
// Writes the given key/value pairs into the file at the path the store reports. Tests use it to
// set stored values before the store is configured or reloaded.
void writeSettingsFile (std::initializer_list<std::pair<const char*, const char*>> values)
{
    testenv::writeSettingsFile (AppSettings::getSettingsFile(), values);
}

TEST (StartupSettings, UnconfiguredStoreGivesTheBuiltInDefaults)
{
    // This holds only because each test runs in a fresh process, so the singleton has not yet been
    // configured.
    ASSERT_FALSE (AppSettings::getInstance().isStorageConfigured());

    // Values in a file the store has not been pointed at must not leak in.
    writeSettingsFile ({ { "defaultBpm", "90" }, { "defaultBeatsPerBar", "3" },
                         { "defaultMetronomeEnabled", "1" }, { "defaultCountInEnabled", "0" } });

    // The engine is built without configureStorage, so it must show the built-in start-up values
    // of 120 BPM, 4 beats, metronome off and count-in on.
    const auto engine = std::make_unique<TapeEngine>();
    EXPECT_EQ (engine->getBpm(), 120.0f);
    EXPECT_EQ (engine->getBeatsPerBar(), 4);
    EXPECT_FALSE (engine->isMetronomeEnabled());
    EXPECT_TRUE (engine->isCountInEnabled());
}

TEST (StartupSettings, StoredValuesReachTheEngine)
{
    writeSettingsFile ({ { "defaultBpm", "90" }, { "defaultBeatsPerBar", "3" },
                         { "defaultMetronomeEnabled", "1" }, { "defaultCountInEnabled", "0" } });
    // The file is written first, so configuring the store reads these values.
    AppSettings::getInstance().configureStorage();

    const auto engine = std::make_unique<TapeEngine>();
    EXPECT_EQ (engine->getBpm(), 90.0f);
    EXPECT_EQ (engine->getBeatsPerBar(), 3);
    EXPECT_TRUE (engine->isMetronomeEnabled());
    EXPECT_FALSE (engine->isCountInEnabled());
}

TEST (StartupSettings, HandEditedValuesPassTheEnginesClamps)
{
    auto& store = AppSettings::getInstance();
    store.configureStorage();

    struct Case
    {
        const char* bpm;
        const char* beats;
        int storedBpm, storedBeats;
        float engineBpm;
        int engineBeats;
    };
    // Each case expects the store to return the raw number and the engine to clamp it. BPM is
    // clamped to 30..300 and beats to 1..16. For example "500"/"0" reads back as 500 and 0 but
    // starts the engine at 300 and 1, and "-20" starts it at 30.
    const Case cases[] {
        { "500", "0", 500, 0, 300.0f, 1 },
        { "10", "40", 10, 40, 30.0f, 16 },
        { "-20", "-2", -20, -2, 30.0f, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bpm) + " / " + c.beats);
        writeSettingsFile ({ { "defaultBpm", c.bpm }, { "defaultBeatsPerBar", c.beats } });
        ASSERT_NE (store.getPropertiesFile(), nullptr);
        // The store was configured once before the loop, so each rewritten file must be reloaded
        // before the store returns the new values.
        ASSERT_TRUE (store.getPropertiesFile()->reload());

        // The store hands out what the file holds; only the engine clamps it.
        EXPECT_EQ (store.getDefaultBpm(), c.storedBpm);
        EXPECT_EQ (store.getDefaultBeatsPerBar(), c.storedBeats);

        // A new engine is built for each case so it picks up the values just reloaded.
        const auto engine = std::make_unique<TapeEngine>();
        EXPECT_EQ (engine->getBpm(), c.engineBpm);
        EXPECT_EQ (engine->getBeatsPerBar(), c.engineBeats);
    }
}

TEST (StartupSettings, HandEditsThatAreNotNumbersStartAtTheDefaults)
{
    // None of these values parse as numbers, and the expectations below match the unconfigured
    // defaults.
    writeSettingsFile ({ { "defaultBpm", "abc" }, { "defaultBeatsPerBar", "four" },
                         { "defaultMetronomeEnabled", "yes" }, { "defaultCountInEnabled", "no" } });
    AppSettings::getInstance().configureStorage();

    const auto engine = std::make_unique<TapeEngine>();
    EXPECT_EQ (engine->getBpm(), 120.0f);
    EXPECT_EQ (engine->getBeatsPerBar(), 4);
    EXPECT_FALSE (engine->isMetronomeEnabled());
    EXPECT_TRUE (engine->isCountInEnabled());
}

TEST (StartupSettings, TrackColourWithABadIndexChangesNoColour)
{
    auto& store = AppSettings::getInstance();
    store.configureStorage();
    // Track 1 gets a known colour first, so the snapshot holds a stored value as well as defaults.
    store.setTrackColourArgb (1, 0xff102030u);

    uint32_t before[4];
    for (int k = 0; k < 4; ++k)
        before[k] = store.getTrackColourArgb (k);

    // 4 is one past the last of the four tracks, and 7 and -1 are further out of range.
    for (const int bad : { 7, 4, -1 })
        store.setTrackColourArgb (bad, 0xff000000u);

    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (store.getTrackColourArgb (k), before[k]) << "track " << k;

    // Nor does it leave a key of its own in the file.
    ASSERT_NE (store.getPropertiesFile(), nullptr);
    const auto keys = store.getPropertiesFile()->getAllProperties().getAllKeys();
    for (const auto& key : keys)
    {
        // Only keys with this prefix are checked, so a stray key such as trackColour7 or
        // trackColour-1 fails.
        if (key.startsWith ("trackColour"))
        {
            EXPECT_TRUE (key == "trackColour0" || key == "trackColour1" || key == "trackColour2" || key == "trackColour3")
                << key;
        }
    }
}
} // namespace
