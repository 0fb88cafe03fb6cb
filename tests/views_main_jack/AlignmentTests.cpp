// How a recording is lined up with what was played: breaks the server makes (a dropped
// period for one client) are counted as such, and a recording of the wrong thing matches
// nothing.
#include "views_main_jack/ProgramOnJack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using namespace programjack;

constexpr int64_t period = 256;
constexpr int64_t startFrame = 5000; // the player's frame at recording position 0

float playedTone (int channel, int64_t frame)
{
    const auto hz = channel == 0 ? 997.0 : 1499.0;
    const auto amplitude = channel == 0 ? 0.5 : 0.25;
    return (float) (amplitude * std::sin (2.0 * 3.14159265358979323846 * hz * (double) frame / 48000.0));
}

// A recording of `periods` periods, each filled by `source (channel, period index, i)`.
struct Recording
{
    std::vector<std::vector<float>> channels;

    template <typename Source>
    Recording (int periods, Source&& source) : channels (2, std::vector<float> ((size_t) (periods * period)))
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int block = 0; block < periods; ++block)
                for (int64_t i = 0; i < period; ++i)
                    channels[(size_t) channel][(size_t) (block * period + i)] = source (channel, block, i);
    }

    Alignment align() const
    {
        const auto recorded = [this] (int channel, int64_t p) { return channels[(size_t) channel][(size_t) p]; };
        return alignRecording (recorded, playedTone, 2, 0, (int64_t) channels[0].size(), startFrame, 32 * period, 1.0e-6f);
    }
};
} // namespace

TEST (RecordingAlignment, CountsTheBreaksAServerMakesAndNothingElse)
{
    constexpr int periods = 40;
    const auto straight = [] (int channel, int block, int64_t i) { return playedTone (channel, startFrame + block * period + i); };
    // The program missed period 10: from there on it recorded what came a period later.
    const auto programMissedOne = [] (int channel, int block, int64_t i)
    { return playedTone (channel, startFrame + (block + (block >= 10 ? 1 : 0)) * period + i); };
    // The player missed period 10: the program read the port's last period again.
    const auto playerMissedOne = [] (int channel, int block, int64_t i)
    { return playedTone (channel, startFrame + (block - (block >= 10 ? 1 : 0)) * period + i); };
    // The port held silence for one period.
    const auto silentPeriod = [] (int channel, int block, int64_t i)
    { return block == 10 ? 0.0f : playedTone (channel, startFrame + block * period + i); };

    struct Case
    {
        const char* what;
        std::function<float (int, int, int64_t)> source;
        int jumps, unmatchedRuns;
        int64_t unmatched;
    };
    const Case cases[] = {
        { "every sample as played", straight, 0, 0, 0 },
        { "the program missed a period", programMissedOne, 1, 0, 0 },
        { "the player missed a period", playerMissedOne, 1, 0, 0 },
        { "a silent period", silentPeriod, 0, 1, period },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto alignment = Recording (periods, c.source).align();
        EXPECT_EQ (alignment.jumps, c.jumps);
        EXPECT_EQ (alignment.unmatchedRuns, c.unmatchedRuns);
        EXPECT_EQ (alignment.unmatched, c.unmatched);
        EXPECT_EQ (alignment.matched, periods * period - c.unmatched);
    }
}

TEST (RecordingAlignment, ARecordingOfTheWrongThingMatchesNothing)
{
    constexpr int periods = 40;
    struct Case
    {
        const char* what;
        std::function<float (int, int, int64_t)> source;
    };
    const Case cases[] = {
        { "silence", [] (int, int, int64_t) { return 0.0f; } },
        { "the inputs swapped", [] (int channel, int block, int64_t i) { return playedTone (1 - channel, startFrame + block * period + i); } },
        { "a level 1 % low", [] (int channel, int block, int64_t i) { return 0.99f * playedTone (channel, startFrame + block * period + i); } },
        { "the other input mixed in",
          [] (int channel, int block, int64_t i)
          { return playedTone (channel, startFrame + block * period + i) + 0.001f * playedTone (1 - channel, startFrame + block * period + i); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto alignment = Recording (periods, c.source).align();
        EXPECT_LT (alignment.matched, periods * period / 10);
    }
}
