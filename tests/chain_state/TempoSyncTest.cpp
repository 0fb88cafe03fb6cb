// The tempo-synced values the chain panels show, the division labels, and the analyser
// bands of slots that do not exist.
#include "engine/TapeEngine.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
TEST (TempoDivisionLabels, EveryIndexReadsAsARowOfTheTable)
{
    // The eight division labels in index order.
    const char* expected[] = { "1/1", "1/2", "1/4", "1/8", "1/8.", "1/8T", "1/16", "1/16T" };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (TapeEngine::getTempoDivisionLabel (i), juce::String (expected[i])) << i;
    // Indices outside 0..7 clamp to the nearest row: negatives (INT_MIN included) read as the
    // first row, and anything above 7 as the last.
    EXPECT_EQ (TapeEngine::getTempoDivisionLabel (-3), "1/1");
    EXPECT_EQ (TapeEngine::getTempoDivisionLabel (12), "1/16T");
    EXPECT_EQ (TapeEngine::getTempoDivisionLabel (INT_MIN), "1/1");
}

// Beats of each division, independent of the engine's table.
constexpr double beatsOf[] = { 4.0, 2.0, 1.0, 0.5, 0.75, 1.0 / 3.0, 0.25, 1.0 / 6.0 };

struct SyncCase
{
    float bpm; // stored as is: below 30 counts as 30
    bool sync;
    int division;
    float free;
    // For unsynced cases the rate field is unused, because the test expects the free rate computed
    // at 516.
    float expectedDelayMs, expectedRateHz;
};

// Expected values from 60000 / max(bpm, 30) x beats (ms) and 1 / (60 / bpm x beats) (Hz),
// each clamped to the module's range.
float delayMs (double bpm, int division) { return std::clamp ((float) (60000.0 / std::max (bpm, 30.0) * beatsOf[division]), 20.0f, 2000.0f); }
// Worked example: 120 bpm at division 4 (1/8., 0.75 beats) gives 60 / 120 * 0.75 = 0.375 s, so
// about 2.667 Hz, within 0.05 to 10.
float rateHz (double bpm, int division) { return std::clamp ((float) (1.0 / (60.0 / std::max (bpm, 30.0) * beatsOf[division])), 0.05f, 10.0f); }

const SyncCase syncCases[] = {
    { 120.0f, true, 2, 0.0f, 500.0f, 2.0f },
    { 120.0f, true, 4, 0.0f, 375.0f, rateHz (120, 4) },
    { 120.0f, true, 7, 0.0f, delayMs (120, 7), 10.0f },
    { 120.0f, true, 0, 0.0f, 2000.0f, 0.5f },
    { 30.0f, true, 0, 0.0f, 2000.0f, 0.125f },       // 8000 ms clamped
    { 10.0f, true, 3, 0.0f, 1000.0f, 1.0f },         // counts as 30 bpm
    { 300.0f, true, 7, 0.0f, delayMs (300, 7), 10.0f }, // 30 Hz clamped
    { 120.0f, false, 2, 250.0f, 250.0f, 0.0f },
};

TEST (EffectiveValues, FollowTheTempoWhenSyncedAndTheFreeValueOtherwise)
{
    auto engine = std::make_unique<TapeEngine>();
    for (const auto& c : syncCases)
    {
        engine->bpm.store (c.bpm);
        // The free rate is the free value divided by 100 and clamped, so 250 gives 2.5 Hz, and the
        // synced cases' free value of 0 is raised to 0.05.
        const auto freeRate = std::clamp (c.free / 100.0f, 0.05f, 10.0f);
        // Tracks 0 and 3 and sends 0 and 2, all at slot 6, so both families and chains other than
        // the first are checked.
        for (int k : { 0, 3 })
        {
            engine->setDelaySync (ChainHandle::track (k), 6, c.sync);
            engine->setDelayDivision (ChainHandle::track (k), 6, c.division);
            // Synced cases pass a free value of 0, so the free delay time is held at the 20 ms
            // minimum.
            engine->setDelayTime (ChainHandle::track (k), 6, std::max (c.free, 20.0f));
            engine->setChorusSync (ChainHandle::track (k), 6, c.sync);
            engine->setChorusDivision (ChainHandle::track (k), 6, c.division);
            engine->setChorusRate (ChainHandle::track (k), 6, freeRate);
            engine->setPhaserSync (ChainHandle::track (k), 6, c.sync);
            engine->setPhaserDivision (ChainHandle::track (k), 6, c.division);
            engine->setPhaserRate (ChainHandle::track (k), 6, freeRate);
        }
        for (int j : { 0, 2 })
        {
            engine->setDelaySync (ChainHandle::send (j), 6, c.sync);
            engine->setDelayDivision (ChainHandle::send (j), 6, c.division);
            engine->setDelayTime (ChainHandle::send (j), 6, std::max (c.free, 20.0f));
            engine->setChorusSync (ChainHandle::send (j), 6, c.sync);
            engine->setChorusDivision (ChainHandle::send (j), 6, c.division);
            engine->setChorusRate (ChainHandle::send (j), 6, freeRate);
            engine->setPhaserSync (ChainHandle::send (j), 6, c.sync);
            engine->setPhaserDivision (ChainHandle::send (j), 6, c.division);
            engine->setPhaserRate (ChainHandle::send (j), 6, freeRate);
        }

        // Unsynced chorus and phaser follow the free rate; the unsynced delay expects the 250 ms
        // free time.
        const auto rate = c.sync ? c.expectedRateHz : freeRate;
        for (int k : { 0, 3 })
        {
            EXPECT_FLOAT_EQ (engine->getEffectiveDelayTime (ChainHandle::track (k), 6), c.expectedDelayMs) << c.bpm << " " << c.division;
            EXPECT_FLOAT_EQ (engine->getEffectiveChorusRate (ChainHandle::track (k), 6), rate) << c.bpm << " " << c.division;
            EXPECT_FLOAT_EQ (engine->getEffectivePhaserRate (ChainHandle::track (k), 6), rate) << c.bpm << " " << c.division;
        }
        for (int j : { 0, 2 })
        {
            EXPECT_FLOAT_EQ (engine->getEffectiveDelayTime (ChainHandle::send (j), 6), c.expectedDelayMs) << c.bpm << " " << c.division;
            EXPECT_FLOAT_EQ (engine->getEffectiveChorusRate (ChainHandle::send (j), 6), rate) << c.bpm << " " << c.division;
            EXPECT_FLOAT_EQ (engine->getEffectivePhaserRate (ChainHandle::send (j), 6), rate) << c.bpm << " " << c.division;
        }
    }
}

TEST (EffectiveValues, DefaultsAndBadIndices)
{
    auto engine = std::make_unique<TapeEngine>();
    engine->bpm.store (90.0f);
    // Defaults: the delay is synced to "1/4", the modulations run free at 0.5 Hz.
    EXPECT_FLOAT_EQ (engine->getEffectiveDelayTime (ChainHandle::track (1), 0), 60000.0f / 90.0f);
    EXPECT_FLOAT_EQ (engine->getEffectiveChorusRate (ChainHandle::send (1), 0), 0.5f);
    EXPECT_FLOAT_EQ (engine->getEffectivePhaserRate (ChainHandle::send (1), 0), 0.5f);

    for (auto [chain, slot] : { std::pair { 4, 0 }, { -1, 0 }, { 0, 8 }, { 0, -1 } })
    {
        // Each pair names a missing chain or slot; the fallbacks are fixed at 380 ms and 0.5 Hz
        // and do not follow the bpm, unlike the default 666.67 ms above.
        EXPECT_EQ (engine->getEffectiveDelayTime (ChainHandle::track (chain), slot), 380.0f);
        EXPECT_EQ (engine->getEffectiveChorusRate (ChainHandle::track (chain), slot), 0.5f);
        EXPECT_EQ (engine->getEffectivePhaserRate (ChainHandle::track (chain), slot), 0.5f);
    }
    for (auto [chain, slot] : { std::pair { 3, 0 }, { -1, 0 }, { 0, 8 }, { 0, -1 } })
    {
        EXPECT_EQ (engine->getEffectiveDelayTime (ChainHandle::send (chain), slot), 380.0f);
        EXPECT_EQ (engine->getEffectiveChorusRate (ChainHandle::send (chain), slot), 0.5f);
        EXPECT_EQ (engine->getEffectivePhaserRate (ChainHandle::send (chain), slot), 0.5f);
    }
}

TEST (AnalyserBands, AreZeroForSlotsThatDoNotExistAndBeforeAnyAnalysis)
{
    auto engine = std::make_unique<TapeEngine>();
    const auto allZero = [] (const TapeEngine::AnalyserBands& bands) {
        return std::all_of (bands.begin(), bands.end(), [] (float v) { return v == 0.0f; });
    };
    // An analyser reports 48 bands.
    EXPECT_EQ (TapeEngine::AnalyserBands {}.size(), 48u);
    // The last pair in each list, track 0 slot 0 and send 2 slot 7, is a real slot; it reads zero
    // only because no analysis has run.
    for (auto [chain, slot] : { std::pair { 4, 0 }, { -1, 0 }, { 0, 8 }, { 0, -1 }, { 0, 0 } })
        EXPECT_TRUE (allZero (engine->getAnalyserBands (ChainHandle::track (chain), slot))) << chain << " " << slot;
    for (auto [chain, slot] : { std::pair { 3, 0 }, { -1, 0 }, { 0, 8 }, { 0, -1 }, { 2, 7 } })
        EXPECT_TRUE (allZero (engine->getAnalyserBands (ChainHandle::send (chain), slot))) << chain << " " << slot;
}
} // namespace
