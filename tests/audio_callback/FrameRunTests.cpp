// The callback takes a block in runs of frames, each run step by step (transport, PRE-TAPE
// chains, the tracks' mix, the send chains, returns and outputs). While a track's input
// source is another track's output or the master, the runs are one frame long, which is
// the frame-by-frame order itself. Two engines get the same session: in one, an idle
// track is set to take track 1's output (it never takes an input, so the mix is the
// same), which makes that engine go frame by frame. Everything the device hears and the
// tape keeps must match bit for bit: a count-in with clicks, punch-ins on bar lines inside
// blocks and runs, loop jumps that disarm, effect chains of every type on tracks and sends
// with parameters moving, monitor modes, mute, solo, reverse play and a rewind.
#include "audio_callback/EngineRig.h"
#include "chain_state/ParameterRows.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <random>

namespace
{
using MT = ModuleType;
constexpr double rate = 48000.0;

float inputSample (int64_t frame, int channel)
{
    if (frame % 7919 == 101)
        return std::numeric_limits<float>::quiet_NaN();
    const auto t = (double) frame / rate;
    const auto noise = std::sin (12.9898 * (double) frame + 78.233 * channel) * 43758.5453;
    return (float) (0.4 * std::sin (2.0 * M_PI * (150.0 + 70.0 * channel) * t) * ((frame / 6000) % 4 == 3 ? 0.0 : 1.0)
                    + 0.05 * (noise - std::floor (noise) - 0.5));
}

// Random settings, with the mixes at their loudest so that every module's own sound counts.
void randomiseSlot (TapeEngine& e, int family, int chain, int slot, std::mt19937& random)
{
    chaintest::randomiseSlot (e, family, chain, slot, random);
    if (family == chaintest::trackFamily)
    {
        e.setDelayMix (ChainHandle::track (chain), slot, 0.7f);
        e.setReverbMix (ChainHandle::track (chain), slot, 0.6f);
    }
    else
    {
        e.setDelayMix (ChainHandle::send (chain), slot, 0.7f);
        e.setReverbMix (ChainHandle::send (chain), slot, 0.6f);
    }
}

// The session: chains on tracks 0 to 2 and on every send, tape on track 3.
void setUpSession (EngineRig& rig)
{
    auto& e = *rig;
    std::mt19937 random (2024);
    e.setBpm (300.0f); // a beat of 9,600 samples, a bar of two beats
    e.setBeatsPerBar (2);
    e.setMetronomeEnabled (true);
    e.setCountInEnabled (true);

    const int moduleCounts[] = { 8, 4, 3 };
    for (int k = 0; k < 3; ++k)
        for (int s = 0; s < moduleCounts[k]; ++s)
        {
            ASSERT_EQ (e.addModule (ChainHandle::track (k), static_cast<MT> ((k * 5 + s) % 12 + 1)), s);
            randomiseSlot (e, chaintest::trackFamily, k, s, random);
        }
    for (int j = 0; j < numSends; ++j)
        for (int s = 0; s < 4; ++s)
        {
            ASSERT_EQ (e.addModule (ChainHandle::send (j), static_cast<MT> ((j * 4 + s + 6) % 12 + 1)), s);
            randomiseSlot (e, chaintest::sendFamily, j, s, random);
        }

    e.setMonitorMode (0, MonitorMode::in);
    e.setInputSource (0, InputSource::stereoPair + 0);
    e.setMonitorMode (1, MonitorMode::automatic);
    e.setInputSource (1, InputSource::monoChannel + 2);
    e.setMonitorMode (2, MonitorMode::off);
    e.setInputSource (2, InputSource::stereoPair + 1);
    e.setRecordModeNow (2, RecordMode::overdub);
    e.setInputGain (0, 1.4f);
    for (int k = 0; k < numTracks; ++k)
    {
        e.setVolumeDb (k, -2.0f * (float) k);
        e.setPan (k, -0.6f + 0.4f * (float) k);
        for (int j = 0; j < numSends; ++j)
            e.setSendLevel (k, j, (float) ((k + j) % 3) * 0.4f);
    }
    e.wantedChunkCount.store (16);
    e.ensureTapeChunks();
    rig.putOnTape (3, 0, 200000, 0.2f, -0.1f);

    // Markers at beats 6 and 10: entering beat 10 jumps back to beat 6.
    for (const auto beat : { 6, 10 })
    {
        rig.moveTo (beat * 9600.0);
        e.toggleMarkerAtPlayhead();
    }
    rig.moveTo (0.0);
}

// What the user does before block `b` (the same on both engines).
void actBeforeBlock (TapeEngine& e, int b)
{
    std::mt19937 random (77u + (unsigned) b);
    switch (b)
    {
        case 0: e.startTransport(); break; // a one-bar count-in with clicks, then play
        case 50: e.setRecordMode (0, RecordMode::overdub); break;  // at the next bar line
        case 75: e.setRecordMode (1, RecordMode::replace); break; // disarmed by the first jump
        case 90: randomiseSlot (e, chaintest::trackFamily, 0, 3, random); break;
        case 95: randomiseSlot (e, chaintest::sendFamily, 1, 2, random); break;
        case 100: e.setMuted (1, true); break;
        case 120: e.setSolo (2, true); break;
        case 140: e.setSolo (2, false); break;
        case 150: e.setRecordMode (2, RecordMode::erase); break;
        case 170: e.setPan (0, 0.9f); e.setVolumeDb (2, 3.0f); break;
        case 200: randomiseSlot (e, chaintest::sendFamily, 2, 0, random); break;
        case 340: e.stopTransport(); break;
        case 345: e.startReverse(); break;
        case 370: e.stopReverse(); e.startRewind(); break;
        default: break;
    }
}

std::uint32_t bits (float v) { return std::bit_cast<std::uint32_t> (v); }
} // namespace

TEST (FrameRuns, ABlockTakenInRunsGivesWhatItsFramesGiveOneByOne)
{
    EngineRig byRuns (rate, 1024, 4, 2), byFrames (rate, 1024, 4, 2);
    setUpSession (byRuns);
    setUpSession (byFrames);
    byFrames->setInputSource (3, InputSource::trackOutput + 1); // never taken: track 3 takes no input

    // Blocks of changing lengths put bar lines, jumps and run boundaries anywhere.
    const int lengths[] = { 700, 1, 257, 1024, 33, 512, 256, 999 };
    int64_t frame = 0, loudFrames = 0;
    int jumps = 0;
    bool replaced = false, erased = false;
    double lastPlayhead = 0.0;
    for (int b = 0; b < 400; ++b)
    {
        actBeforeBlock (*byRuns, b);
        actBeforeBlock (*byFrames, b);

        const auto n = lengths[b % 8];
        CallbackBuffers runs (4, 2, n), frames (4, 2, n);
        for (int c = 0; c < 4; ++c)
        {
            std::vector<float> in ((size_t) n);
            for (int i = 0; i < n; ++i)
                in[(size_t) i] = inputSample (frame + i, c);
            runs.setInputSamples (c, in);
            frames.setInputSamples (c, in);
        }
        runs.run (*byRuns);
        frames.run (*byFrames);
        byRuns->ensureTapeChunks();
        byFrames->ensureTapeChunks();

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (bits (runs.output (c, i)), bits (frames.output (c, i)))
                    << "block " << b << ", channel " << c << ", sample " << i << ": " << runs.output (c, i) << " in runs, "
                    << frames.output (c, i) << " frame by frame";
        for (int i = 0; i < n; ++i)
            loudFrames += std::abs (runs.output (0, i)) > 0.01f ? 1 : 0;
        frame += n;

        ASSERT_EQ (byRuns->getPlayhead(), byFrames->getPlayhead()) << "block " << b;
        jumps += byRuns->isPlaying() && byRuns->getPlayhead() < lastPlayhead ? 1 : 0;
        lastPlayhead = byRuns->getPlayhead();
        replaced = replaced || byRuns->getRecordMode (1) == RecordMode::replace;
        erased = erased || byRuns->getRecordMode (2) == RecordMode::erase;
        for (int k = 0; k < numTracks; ++k)
            ASSERT_EQ (byRuns->getRecordMode (k), byFrames->getRecordMode (k)) << "block " << b << ", track " << k;
    }
    EXPECT_GT (loudFrames, frame / 2) << "the session made sound";
    EXPECT_GT (byRuns->getClickCounter(), 10);
    EXPECT_GT (byRuns->getTapeLength (0), 0) << "the punch-in recorded";
    EXPECT_EQ (jumps, 2) << "the loop jumped back twice";
    EXPECT_TRUE (replaced && erased);
    EXPECT_EQ (byRuns->getRecordMode (1), RecordMode::off) << "a jump disarmed the replace";
    EXPECT_EQ (byRuns->getRecordMode (2), RecordMode::off) << "and the erase";

    for (int k = 0; k < numTracks; ++k)
    {
        ASSERT_EQ (byRuns->getTapeLength (k), byFrames->getTapeLength (k)) << k;
        for (int32_t p = 0; p < byRuns->getTapeLength (k); ++p)
            for (int c = 0; c < 2; ++c)
                ASSERT_EQ (bits (byRuns->readTapeSample (k, c, p)), bits (byFrames->readTapeSample (k, c, p)))
                    << "track " << k << ", channel " << c << ", position " << p;
        EXPECT_EQ (bits (byRuns->getTapeMeter (k)), bits (byFrames->getTapeMeter (k))) << k;
        EXPECT_EQ (bits (byRuns->getOutputMeter (k)), bits (byFrames->getOutputMeter (k))) << k;
        EXPECT_EQ (byRuns->isClipped (k), byFrames->isClipped (k)) << k;
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (bits (byRuns->lastTrackOutput[k][c]), bits (byFrames->lastTrackOutput[k][c])) << k;
    }
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (bits (byRuns->masterBus[c]), bits (byFrames->masterBus[c]));
    for (int j = 0; j < numSends; ++j)
        EXPECT_EQ (bits (byRuns->sends[(size_t) j].meter.load()), bits (byFrames->sends[(size_t) j].meter.load())) << j;
    for (int s = 0; s < numSlots; ++s)
    {
        for (int k = 0; k < numTracks; ++k)
        {
            EXPECT_EQ (bits (byRuns->getSlotInputMeter (ChainHandle::track (k), s)), bits (byFrames->getSlotInputMeter (ChainHandle::track (k), s)));
            EXPECT_EQ (bits (byRuns->getSlotOutputMeter (ChainHandle::track (k), s)), bits (byFrames->getSlotOutputMeter (ChainHandle::track (k), s)));
            EXPECT_EQ (byRuns->getAnalyserBands (ChainHandle::track (k), s), byFrames->getAnalyserBands (ChainHandle::track (k), s));
        }
        for (int j = 0; j < numSends; ++j)
        {
            EXPECT_EQ (bits (byRuns->getSlotOutputMeter (ChainHandle::send (j), s)), bits (byFrames->getSlotOutputMeter (ChainHandle::send (j), s)));
            EXPECT_EQ (byRuns->getAnalyserBands (ChainHandle::send (j), s), byFrames->getAnalyserBands (ChainHandle::send (j), s));
        }
    }
    EXPECT_EQ (byRuns->getClickCounter(), byFrames->getClickCounter());
}
