// The chains run a block at a time: a block through a slot, a track's PRE-TAPE chain or a
// send chain must give, sample for sample and bit for bit, what the same frames give one
// at a time through processModuleSample. Two engines with the same settings take the same
// input, one frame by frame and one in blocks of several lengths (one sample, odd lengths,
// the longest a module takes, longer ones the chains cut up); parameters move between
// blocks, and the input carries silence, loud and quiet stretches and non-finite samples.
#include "chain_processing/ChainRig.h"
#include "chain_state/ParameterRows.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

namespace
{
using MT = ModuleType;
constexpr int track = 2, send = 1;

float inputSample (int frame, int channel)
{
    if (frame % 4999 == 17)
        return channel == 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
    const auto t = (double) frame / 48000.0;
    const auto envelope = (frame / 4800) % 3 == 0 ? 0.95 : ((frame / 4800) % 3 == 1 ? 0.02 : 0.0);
    const auto noise = std::sin (12.9898 * frame + 78.233 * channel) * 43758.5453;
    return (float) (envelope * (0.6 * std::sin (2.0 * M_PI * (180.0 + 130.0 * channel) * t) + 0.3 * std::sin (2.0 * M_PI * 4100.0 * t)
                                + 0.1 * (noise - std::floor (noise) - 0.5)));
}

using chaintest::randomiseSlot;

std::uint32_t bits (float v) { return std::bit_cast<std::uint32_t> (v); }

// Two engines started alike; `setUp` builds the same chain on both.
struct EnginePair
{
    TestAudioDevice device { 44100.0, 512 };
    std::unique_ptr<TapeEngine> bySample = std::make_unique<TapeEngine>();
    std::unique_ptr<TapeEngine> byBlock = std::make_unique<TapeEngine>();

    template <typename SetUp>
    explicit EnginePair (SetUp&& setUp)
    {
        for (auto* e : { bySample.get(), byBlock.get() })
        {
            e->audioDeviceAboutToStart (&device);
            setUp (*e);
            e->prepareAllSlots();
        }
    }
};

// Runs `frames` frames through both engines: `perFrame` on one, `perBlock` on the other in
// blocks of `blockLength`; before each block, `between` may change both engines alike.
// Every output sample must match bit for bit.
template <typename PerFrame, typename PerBlock, typename Between>
void expectSameOutput (EnginePair& pair, int frames, int blockLength, PerFrame&& perFrame, PerBlock&& perBlock,
                       Between&& between, const std::string& what)
{
    std::vector<float> left, right;
    int mismatches = 0;
    for (int start = 0; start < frames; start += blockLength)
    {
        const auto n = std::min (blockLength, frames - start);
        between (*pair.bySample, start);
        between (*pair.byBlock, start);

        left.resize ((size_t) n);
        right.resize ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            left[(size_t) i] = inputSample (start + i, 0);
            right[(size_t) i] = inputSample (start + i, 1);
        }
        perBlock (*pair.byBlock, left.data(), right.data(), n);

        for (int i = 0; i < n && mismatches < 5; ++i)
        {
            float l = inputSample (start + i, 0), r = inputSample (start + i, 1);
            perFrame (*pair.bySample, l, r);
            if (bits (l) != bits (left[(size_t) i]) || bits (r) != bits (right[(size_t) i]))
            {
                ADD_FAILURE() << what << ", blocks of " << blockLength << ": frame " << start + i << " gives (" << l << ", "
                              << r << ") one frame at a time but (" << left[(size_t) i] << ", " << right[(size_t) i]
                              << ") in blocks";
                ++mismatches;
            }
        }
    }
}

const int blockLengths[] = { 1, 5, 64, moduleSupport::maxBlockFrames, 700 };

const char* typeName (MT type)
{
    static const char* names[] = { "empty", "filter", "eq", "compressor", "noise gate", "limiter", "saturation",
                                   "delay", "reverb", "chorus", "phaser", "spectrum analyser", "utility" };
    return names[toInt (type)];
}
} // namespace

TEST (BlockPath, EveryModuleTypeGivesWhatItsSamplesGiveOneAtATime)
{
    for (int type = 1; type <= 12; ++type)
    {
        const auto t = static_cast<MT> (type);
        for (const auto blockLength : blockLengths)
        {
            EnginePair pair ([t] (TapeEngine& e) {
                std::mt19937 random (7u * (unsigned) toInt (t));
                ASSERT_EQ (e.addModule (ChainHandle::track (track), t), 0);
                randomiseSlot (e, chaintest::trackFamily, track, 0, random);
                e.setModuleBypass (ChainHandle::track (track), 0, false);
                e.setBpm (133.0f);
            });

            // New settings every 0.2 s, at the first block boundary at or after it; one
            // stretch bypassed. Both engines take each change at the same frame.
            const auto between = [blockLength] (TapeEngine& e, int frame) {
                constexpr int every = 8820;
                const auto change = frame / every;
                if (frame > 0 && change == (frame - blockLength) / every)
                    return;
                std::mt19937 random (1000u + (unsigned) change);
                randomiseSlot (e, chaintest::trackFamily, track, 0, random);
                e.setModuleBypass (ChainHandle::track (track), 0, change == 3);
                e.setBpm (80.0f + 20.0f * (float) change);
            };

            auto& sampleChain = pair.bySample->tracks[(size_t) track].chain;
            auto& blockChain = pair.byBlock->tracks[(size_t) track].chain;
            expectSameOutput (
                pair, 60000, blockLength,
                [&sampleChain] (TapeEngine& e, float& l, float& r) {
                    l = e.processModuleSample (sampleChain, 0, 0, l, e.getSampleRate());
                    r = e.processModuleSample (sampleChain, 0, 1, r, e.getSampleRate());
                },
                [&blockChain] (TapeEngine& e, float* l, float* r, int n) { e.processSlotBlock (blockChain, 0, l, r, n, e.getSampleRate()); },
                between, typeName (t));

            EXPECT_EQ (bits (sampleChain.blockInputPeak[0]), bits (blockChain.blockInputPeak[0])) << typeName (t);
            EXPECT_EQ (bits (sampleChain.blockOutputPeak[0]), bits (blockChain.blockOutputPeak[0])) << typeName (t);
            EXPECT_EQ (pair.bySample->getAnalyserBands (ChainHandle::track (track), 0), pair.byBlock->getAnalyserBands (ChainHandle::track (track), 0))
                << typeName (t);
        }
    }
}

// Eight different modules on a track and on a send; the track's input gain applies first.
TEST (BlockPath, WholeChainsGiveWhatTheirFramesGiveOneAtATime)
{
    for (const auto blockLength : blockLengths)
    {
        EnginePair pair ([] (TapeEngine& e) {
            std::mt19937 random (99);
            for (int s = 0; s < numSlots; ++s)
            {
                ASSERT_EQ (e.addModule (ChainHandle::track (track), static_cast<MT> (s + 1)), s);
                ASSERT_EQ (e.addModule (ChainHandle::send (send), static_cast<MT> (12 - s)), s);
                randomiseSlot (e, chaintest::trackFamily, track, s, random);
                randomiseSlot (e, chaintest::sendFamily, send, s, random);
                e.setModuleBypass (ChainHandle::track (track), s, s == 5);
                e.setModuleBypass (ChainHandle::send (send), s, s == 2);
            }
            e.setInputGain (track, 1.5f);
        });
        const auto noChange = [] (TapeEngine&, int) {};

        auto& t = pair.bySample->tracks[(size_t) track];
        expectSameOutput (
            pair, 30000, blockLength,
            [&t] (TapeEngine& e, float& l, float& r) {
                l = e.processTrackChain (t, 0, l); // the left sample passes every slot first
                r = e.processTrackChain (t, 1, r);
            },
            [] (TapeEngine& e, float* l, float* r, int n) { e.processTrackChainBlock (e.tracks[(size_t) track], l, r, n); },
            noChange, "track chain");

        auto& sampleSend = pair.bySample->sends[(size_t) send].chain;
        expectSameOutput (
            pair, 30000, blockLength,
            [&sampleSend] (TapeEngine& e, float& l, float& r) { e.runSendChain (sampleSend, l, r, e.getSampleRate()); },
            [] (TapeEngine& e, float* l, float* r, int n) { e.runChainBlock (e.sends[(size_t) send].chain, l, r, n, e.getSampleRate()); },
            noChange, "send chain");

        for (int s = 0; s < numSlots; ++s)
        {
            for (auto chain : { std::pair { &pair.bySample->tracks[(size_t) track].chain, &pair.byBlock->tracks[(size_t) track].chain },
                                std::pair { &pair.bySample->sends[(size_t) send].chain, &pair.byBlock->sends[(size_t) send].chain } })
            {
                EXPECT_EQ (bits (chain.first->blockInputPeak[(size_t) s]), bits (chain.second->blockInputPeak[(size_t) s])) << s;
                EXPECT_EQ (bits (chain.first->blockOutputPeak[(size_t) s]), bits (chain.second->blockOutputPeak[(size_t) s])) << s;
            }
        }
    }
}
