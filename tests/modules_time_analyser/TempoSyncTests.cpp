#include "engine/modules/TimeModules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

TEST (TempoDivisions, TableHoldsTheNoteValuesInOrder)
{
    const char* labels[] = { "1/1", "1/2", "1/4", "1/8", "1/8.", "1/8T", "1/16", "1/16T" };
    const double beats[] = { 4.0, 2.0, 1.0, 0.5, 0.75, 1.0 / 3.0, 0.25, 1.0 / 6.0 };

    ASSERT_EQ (tempoDivisions.size(), 8u);

    for (size_t i = 0; i < tempoDivisions.size(); ++i)
    {
        EXPECT_EQ (std::string (tempoDivisions[i].label), labels[i]);
        EXPECT_EQ (tempoDivisions[i].beats, beats[i]);
    }

    EXPECT_EQ (&tempoDivisionAt (-3), &tempoDivisions[0]);
    EXPECT_EQ (&tempoDivisionAt (12), &tempoDivisions[7]);
}

struct SyncCase
{
    bool sync;
    int division;
    float freeValue;
    double bpm;
    double expected; // before the final clamp, worked out by hand
};

TEST (TempoSync, DelayTimeFollowsTheNoteValueAndClamps)
{
    const SyncCase cases[] = {
        { true, 2, 380.0f, 120.0, 500.0 },              // "1/4" at 120
        { true, 4, 380.0f, 120.0, 375.0 },              // "1/8."
        { true, 7, 380.0f, 120.0, 500.0 / 6.0 },        // "1/16T": 83.33 ms
        { true, 0, 380.0f, 30.0, 8000.0 },              // slowest: clamped to 2000
        { true, 0, 380.0f, 300.0, 800.0 },
        { true, 7, 380.0f, 30.0, 2000.0 / 6.0 },
        { true, 7, 380.0f, 300.0, 200.0 / 6.0 },        // fastest: 33.33 ms
        { true, 0, 380.0f, 10.0, 8000.0 },              // a tempo below 30 counts as 30
        { true, -5, 380.0f, 120.0, 2000.0 },            // division below 0 reads as "1/1"
        { true, 42, 380.0f, 120.0, 500.0 / 6.0 },       // above 7 reads as "1/16T"
        { false, 0, 380.0f, 30.0, 380.0 },              // free time ignores the tempo
        { false, 2, 5.0f, 120.0, 5.0 },                 // clamped to 20
        { false, 2, 5000.0f, 120.0, 5000.0 },           // clamped to 2000
    };

    for (const auto& c : cases)
    {
        const float expected = std::clamp ((float) c.expected, 20.0f, 2000.0f);
        EXPECT_FLOAT_EQ (effectiveDelayTimeMs (c.sync, c.division, c.freeValue, c.bpm), expected)
            << "sync " << c.sync << " division " << c.division << " bpm " << c.bpm;
    }
}

TEST (TempoSync, ModulationRateIsOneCyclePerNoteValueAndClamps)
{
    const SyncCase cases[] = {
        { true, 2, 0.5f, 120.0, 2.0 },       // "1/4" at 120
        { true, 0, 0.5f, 120.0, 0.5 },       // "1/1" at 120
        { true, 0, 0.5f, 30.0, 0.125 },      // slowest: one cycle in 8 s
        { true, 0, 0.5f, 300.0, 1.25 },
        { true, 7, 0.5f, 30.0, 3.0 },
        { true, 7, 0.5f, 300.0, 30.0 },      // clamped to 10
        { true, 0, 0.5f, 0.0, 0.125 },       // a tempo below 30 counts as 30
        { true, 99, 0.5f, 120.0, 12.0 },     // "1/16T", clamped to 10
        { false, 0, 0.5f, 300.0, 0.5 },      // free rate ignores the tempo
        { false, 2, 0.01f, 120.0, 0.01 },    // clamped to 0.05
        { false, 2, 50.0f, 120.0, 50.0 },    // clamped to 10
    };

    for (const auto& c : cases)
    {
        const float expected = std::clamp ((float) c.expected, 0.05f, 10.0f);
        EXPECT_FLOAT_EQ (effectiveModulationRateHz (c.sync, c.division, c.freeValue, c.bpm), expected)
            << "sync " << c.sync << " division " << c.division << " bpm " << c.bpm;
    }
}
