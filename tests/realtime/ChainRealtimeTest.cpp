// Editing the effect chains while the callback runs: every module type added, moved,
// bypassed and removed on track and send chains, with parameters and tempo changing, must
// cost the audio thread no allocation, and the two threads must meet only through atomics.
#include "AudioThreadFixture.h"
#include "support/BuildKind.h"
#include "chain_state/ParameterRows.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace
{
using chaintest::Kind;

struct Chain
{
    int family, index;
};

std::vector<Chain> allChains()
{
    std::vector<Chain> chains;
    for (int k = 0; k < numTracks; ++k)
        chains.push_back ({ chaintest::trackFamily, k });
    for (int j = 0; j < numSends; ++j)
        chains.push_back ({ chaintest::sendFamily, j });
    return chains;
}

ChainHandle handleOf (Chain c) { return chaintest::handleOf (c.family, c.index); }

int add (TapeEngine& e, Chain c, ModuleType t) { return e.addModule (handleOf (c), t); }
void remove (TapeEngine& e, Chain c, int slot) { e.removeModule (handleOf (c), slot); }
void move (TapeEngine& e, Chain c, int from, int to) { e.moveModule (handleOf (c), from, to); }
void bypass (TapeEngine& e, Chain c, int slot, bool on) { e.setModuleBypass (handleOf (c), slot, on); }

// Everything the chain panels read while the audio runs.
float readAsThePanelsDo (const TapeEngine& e, Chain c, int slot)
{
    const auto track = c.family == chaintest::trackFamily;
    const auto chain = handleOf (c);
    const auto bands = e.getAnalyserBands (chain, slot);
    return bands[5] + e.getSlotInputMeter (chain, slot) + e.getSlotOutputMeter (chain, slot)
           + (track ? e.getEffectiveDelayTime (chain, slot) + e.getEffectiveChorusRate (chain, slot)
                    : e.getEffectivePhaserRate (chain, slot))
           + (float) e.countModules (chain);
}

// Every parameter of a slot to a random value, some beyond the range and some not numbers.
void shuffleParameters (TapeEngine& e, Chain c, int slot, std::mt19937& random)
{
    std::uniform_real_distribution<double> unit (-0.1, 1.1);
    for (const auto& row : chaintest::slotParameters())
    {
        double v = 0.0;
        switch (row.kind)
        {
            case Kind::real: v = random() % 50 == 0 ? std::numeric_limits<double>::quiet_NaN() : row.low + unit (random) * (row.high - row.low); break;
            case Kind::division: v = (double) ((int) (random() % 12) - 2); break;
            case Kind::stored: v = (double) (random() % 3); break;
            case Kind::flag: v = (double) (random() % 2); break;
        }
        row.family[c.family].set (e, c.index, slot, v);
    }
    for (const auto& row : chaintest::eqParameters())
        for (int band = 0; band < numEqBands; ++band)
            row.family[c.family].set (e, c.index, slot, band, row.low + unit (random) * (row.high - row.low));
}

// The message thread's side: a user editing every chain while the transport records.
void editChainsWhileRunning (TapeEngine& e, AudioThread& audio)
{
    std::mt19937 random (1107);
    const auto chains = allChains();

    e.setCountInEnabled (false);
    for (int k = 0; k < numTracks; ++k)
    {
        e.setMonitorMode (k, MonitorMode::in);
        e.setRecordModeNow (k, k < 2 ? RecordMode::overdub : RecordMode::off);
        for (int j = 0; j < numSends; ++j)
            e.setSendLevel (k, j, 0.7f);
    }
    e.startTransport();

    float seen = 0.0f;
    for (int round = 0; round < 3; ++round)
    {
        for (int type = 1; type <= 12; ++type)
        {
            const auto t = static_cast<ModuleType> (type);
            for (auto c : chains)
            {
                auto slot = add (e, c, t);
                if (slot < 0) // full: make room where the user would
                {
                    remove (e, c, (int) (random() % numSlots));
                    slot = add (e, c, t);
                }
                shuffleParameters (e, c, slot, random);
                bypass (e, c, slot, random() % 4 == 0);
            }
            audio.waitForBlocks (2);

            for (auto c : chains)
            {
                const auto slot = (int) (random() % numSlots);
                shuffleParameters (e, c, slot, random);
                seen += readAsThePanelsDo (e, c, slot);
            }
            e.setBpm (60.0f + (float) (random() % 180));
            audio.waitForBlocks (1);

            // Now and then a track takes another track's output or the master, which has
            // the callback take its blocks one frame at a time.
            const int32_t sources[] = { 0, InputSource::monoChannel + 1, InputSource::trackOutput + 2, InputSource::master };
            e.setInputSource ((int) (random() % numTracks), sources[random() % 4]);

            for (auto c : chains)
            {
                move (e, c, (int) (random() % numSlots), (int) (random() % numSlots));
                bypass (e, c, (int) (random() % numSlots), random() % 2 == 0);
                if (random() % 3 == 0)
                    remove (e, c, (int) (random() % numSlots));
            }
            audio.waitForBlocks (1);
            e.ensureTapeChunks();
            if (e.getPlayhead() > 20.0 * e.getSampleRate())
                e.locate (0.0);
        }
    }

    // The chains really ran: a fresh first slot on every track shows its input.
    for (int k = 0; k < numTracks; ++k)
        for (int s = 0; s < numSlots; ++s)
            e.removeModule (ChainHandle::track (k), s);
    for (int k = 0; k < numTracks; ++k)
        e.addModule (ChainHandle::track (k), ModuleType::utility);
    audio.waitForBlocks (3);
    for (int k = 0; k < numTracks; ++k)
        EXPECT_GT (e.getSlotInputMeter (ChainHandle::track (k), 0), 0.0f) << "track " << k;
    juce::ignoreUnused (seen);
}
} // namespace

TEST (ChainRealtime, EditingEveryModuleTypeWhileRunningAllocatesNothing)
{
    if (! allocation::countingAvailable())
        GTEST_SKIP() << "allocation counting is not available in sanitizer builds";

    TestAudioDevice device (48000.0, 256);
    auto engine = std::make_unique<TapeEngine>();
    engine->audioDeviceAboutToStart (&device);

    allocation::resetCount();
    {
        AudioThread audio (*engine, 256, true);
        editChainsWhileRunning (*engine, audio);
        audio.stop();
    }
    EXPECT_EQ (allocation::count(), 0u);
    EXPECT_GT (engine->getTapeLength (0), 0);
}

TEST (ChainRealtime, EditingWhileRunningSharesOnlyAtomics)
{
    // Under ThreadSanitizer this reports any plain field both threads touch.
    if (! testenv::underThreadSanitizer)
        GTEST_SKIP() << "only ThreadSanitizer sees a plain field both threads touch: this build has none";
    TestAudioDevice device (44100.0, 64);
    auto engine = std::make_unique<TapeEngine>();
    engine->audioDeviceAboutToStart (&device);

    AudioThread audio (*engine, 64, false);
    editChainsWhileRunning (*engine, audio);
    audio.stop();
}
