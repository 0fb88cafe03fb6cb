// The callback's handling of blocks and channels: outputs always written, missing
// channels, long blocks taken in pieces, one-channel and many-channel devices, values
// that are not numbers, denormals, and device start and stop.
#include <gtest/gtest.h>

#include "audio_callback/EngineRig.h"

#include <cfloat>
#include <limits>

namespace
{
void monitorInput (TapeEngine& e, int track, int32_t source)
{
    e.setMonitorMode (track, MonitorMode::in);
    e.setInputSource (track, source);
}

// Two inputs and four outputs: input source 0 brings inputs 1 and 2 to outputs 1 and 2 unchanged,
// and outputs 3 and 4 carry nothing. The second run, after the inputs go to zero, checks that
// every output of every frame is written again rather than keeping the 0.5 and -0.25 of the run
// before.
TEST (CallbackBlocks, EveryOutputChannelIsWrittenEvenWhenSilent)
{
    EngineRig rig (48000.0, 512, 2, 4);
    monitorInput (*rig, 0, 0);
    rig.setInput (0, 0.5f);
    rig.setInput (1, -0.25f);

    const auto out = rig.run (300);
    for (int i = 0; i < 300; ++i)
    {
        ASSERT_EQ (out[0][(size_t) i], 0.5f) << i;
        ASSERT_EQ (out[1][(size_t) i], -0.25f) << i;
        ASSERT_EQ (out[2][(size_t) i], 0.0f) << "further outputs stay silent, " << i;
        ASSERT_EQ (out[3][(size_t) i], 0.0f) << "further outputs stay silent, " << i;
    }

    rig.setInput (0, 0.0f);
    rig.setInput (1, 0.0f);
    for (const auto& channel : rig.run (100))
        for (const auto v : channel)
            ASSERT_EQ (v, 0.0f);
}

// A locate is only a request until a callback takes it. A block of zero frames must leave 1000
// pending with the playhead at 0, and the first one-frame block then moves the playhead to 1000
// and puts the request back to -1.
TEST (CallbackBlocks, AnEmptyBlockTakesNoRequest)
{
    EngineRig rig;
    rig->locate (1000.0);

    CallbackBuffers empty (2, 2, 0);
    empty.run (*rig);
    EXPECT_EQ (rig->locateRequest.load(), 1000.0);
    EXPECT_EQ (rig->getPlayhead(), 0.0);

    rig.run (1);
    EXPECT_EQ (rig->getPlayhead(), 1000.0);
    EXPECT_EQ (rig->locateRequest.load(), -1.0);
}

TEST (CallbackBlocks, MissingChannelPointersAreSilenceOrSkipped)
{
    EngineRig rig;
    monitorInput (*rig, 0, 0);

    CallbackBuffers buffers (2, 2, 64);
    buffers.setInput (0, 0.5f);
    buffers.setInput (1, 0.25f);
    buffers.removeInput (0);
    buffers.removeOutput (0);
    buffers.run (*rig);

    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ (buffers.output (0, i), 12345.0f) << "a missing output is not touched";
        EXPECT_EQ (buffers.output (1, i), 0.25f) << "the missing left input reads as silence";
    }

    // No channel arrays at all.
    rig->audioDeviceIOCallbackWithContext (nullptr, 2, nullptr, 2, 64, {});
    // With both channel arrays null, the callback must still run its tracks on silence rather than
    // read through the null pointers.
    EXPECT_EQ (rig->lastTrackOutput[0][0], 0.0f);
    EXPECT_EQ (rig->lastTrackOutput[0][1], 0.0f);
}

// A device may hand over a longer block than it announced at start: it is taken in
// pieces of the announced size, each a full block of its own.
TEST (CallbackBlocks, ALongBlockPlaysLikeItsPieces)
{
    // 1024 is two exact pieces of the announced 512, and 1300 is 512, 512 and a last piece of 276.
    // Two rigs with the same setup are compared: one gets each long block in one call, and the
    // other gets the same frames in calls of at most 512.
    for (const int longBlock : { 1024, 1300 })
    {
        SCOPED_TRACE (longBlock);
        EngineRig whole (44100.0, 512);
        EngineRig pieces (44100.0, 512);

        for (auto* rig : { &whole, &pieces })
        {
            (*rig)->setMetronomeEnabled (true);
            (*rig)->setCountInEnabled (false);
            (*rig)->setRecordModeNow (0, RecordMode::overdub);
            (*rig)->setMonitorMode (1, MonitorMode::in);
            (*rig)->setSendLevel (1, 0, 0.5f);
            rig->putOnTape (2, 0, 30000, 0.2f, -0.1f);
            (*rig)->startTransport();
        }

        // The ramp repeats every 700 samples, from -0.3 to about 0.399. Since 700 is not a
        // multiple of 512, a piece placed at the wrong offset would give a different output.
        std::vector<float> ramp ((size_t) longBlock);
        for (size_t i = 0; i < ramp.size(); ++i)
            ramp[i] = 0.001f * (float) (i % 700) - 0.3f;

        std::vector<float> wholeOut, piecesOut;
        for (int block = 0; block < 30; ++block)
        {
            CallbackBuffers big (2, 2, longBlock);
            big.setInputSamples (0, ramp);
            big.setInput (1, 0.125f);
            big.run (*whole);
            wholeOut.insert (wholeOut.end(), big.outputChannel (0).begin(), big.outputChannel (0).end());

            for (int offset = 0; offset < longBlock; offset += 512)
            {
                const auto n = std::min (512, longBlock - offset);
                CallbackBuffers piece (2, 2, n);
                piece.setInputSamples (0, std::vector<float> (ramp.begin() + offset, ramp.begin() + offset + n));
                piece.setInput (1, 0.125f);
                piece.run (*pieces);
                piecesOut.insert (piecesOut.end(), piece.outputChannel (0).begin(), piece.outputChannel (0).end());
            }
            // Called on both rigs after each block, so tape storage grows alike in both and the
            // comparison stays fair.
            whole->ensureTapeChunks();
            pieces->ensureTapeChunks();
        }

        ASSERT_EQ (wholeOut, piecesOut);
        // Thirty blocks move the playhead by 30 × 1024 = 30720 or 30 × 1300 = 39000, so none of
        // the frames past the announced 512 are lost.
        EXPECT_EQ (whole->getPlayhead(), 30.0 * longBlock) << "a long block is played, not dropped";
        EXPECT_EQ (whole->getPlayhead(), pieces->getPlayhead());
        EXPECT_EQ (whole->getClickCounter(), pieces->getClickCounter());
        for (int k = 0; k < numTracks; ++k)
        {
            EXPECT_EQ (whole->getTapeLength (k), pieces->getTapeLength (k)) << k;
            EXPECT_EQ (whole->getTapeMeter (k), pieces->getTapeMeter (k)) << k;
            EXPECT_EQ (whole->getOutputMeter (k), pieces->getOutputMeter (k)) << k;
        }
        EXPECT_EQ (whole->sends[0].meter.load(), pieces->sends[0].meter.load());
        // Stepping by 97, which shares no factor with 512, checks samples at many offsets within
        // the pieces without reading the whole tape.
        for (int p = 0; p < whole->getTapeLength (0); p += 97)
            ASSERT_EQ (whole->readTapeSample (0, 0, p), pieces->readTapeSample (0, 0, p)) << p;
    }
}

// During rewind each piece of a long block steps the playhead back once. A 1024-frame block at an
// announced 512 is two pieces of 12 × 512 = 6144 each, so 100000 becomes 87712, and not a single
// step of 6144.
TEST (CallbackBlocks, ALongRewindBlockStepsOncePerPiece)
{
    EngineRig rig (48000.0, 512);
    rig.moveTo (100000.0);
    rig->startRewind();
    rig.run (1024, 1024);
    EXPECT_EQ (rig->getPlayhead(), 100000.0 - 2 * 12 * 512);
}

// With a single output the stereo mix is folded down: (0.6 + 0.2) / 2 = 0.4 on every frame, with
// the accented click from ClickKind added on top. The tolerance of 1e-6 allows only float
// rounding.
TEST (CallbackBlocks, OneOutputChannelHearsHalfTheSumPlusTheClick)
{
    constexpr double rate = 48000.0;
    EngineRig rig (rate, 512, 2, 1);
    monitorInput (*rig, 0, 0);
    rig.setInput (0, 0.6f);
    rig.setInput (1, 0.2f);
    rig->setMetronomeEnabled (true);
    rig->startTransport();

    const auto out = rig.run (3000)[0];
    const auto click = ClickKind::accent (2160);
    for (int i = 0; i < 3000; ++i)
        ASSERT_NEAR (out[(size_t) i], 0.4 + click.valueAt (i, rate), 1.0e-6) << i;
}

// Each of NaN, +inf and -inf is fed on input 1 while track 0 records the pair in overdub. The bad
// left sample must become 0 on tape, the right 0.5 must be kept, and every meter and bus must stay
// finite.
TEST (CallbackBlocks, NonFiniteValuesReachNeitherTapeNorOutputs)
{
    const float bad[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity() };
    for (const auto value : bad)
    {
        SCOPED_TRACE (value);
        EngineRig rig (48000.0, 512, 3, 2);
        rig->setCountInEnabled (false);
        rig->setRecordModeNow (0, RecordMode::overdub);    // records stereo pair 1/2
        monitorInput (*rig, 1, InputSource::master);       // hears what the master carried
        // A full send from track 0 means the master bus carries track 0's signal, which track 1
        // then monitors; a NaN there would spread if it were not dropped first.
        rig->setSendLevel (0, 0, 1.0f);
        monitorInput (*rig, 2, InputSource::monoChannel + 2); // a clean signal next to it
        rig.setInput (0, value);
        rig.setInput (1, 0.5f);
        rig.setInput (2, 0.25f);
        rig->startTransport();

        const auto out = rig.run (1024);
        for (int i = 0; i < 1024; ++i)
        {
            // Track 0 left is dropped to 0, its right 0.5 and track 2's 0.25 stay; track 1
            // hears the master of the sample before, without itself.
            const auto expectedLeft = 0.25f + (i > 0 ? 0.25f : 0.0f);
            ASSERT_EQ (out[0][(size_t) i], expectedLeft) << i;
            ASSERT_TRUE (std::isfinite (out[1][(size_t) i])) << i;
        }
        for (int p = 0; p < 1024; ++p)
        {
            ASSERT_EQ (rig->readTapeSample (0, 0, p), 0.0f) << p;
            ASSERT_EQ (rig->readTapeSample (0, 1, p), 0.5f) << p;
        }
        EXPECT_TRUE (std::isfinite (rig->masterBus[0]));
        for (auto& t : rig->lastTrackOutput)
            EXPECT_TRUE (std::isfinite (t[0]) && std::isfinite (t[1]));
        EXPECT_TRUE (std::isfinite (rig->getTapeMeter (0)));
    }
}

// FLT_MAX and -FLT_MAX, raised 12 dB on every track and summed through full sends, overflow float
// range. The outputs, the master bus and each track's last output must still be finite.
TEST (CallbackBlocks, SumsThatOverflowDoNotReachTheOutputs)
{
    EngineRig rig (48000.0, 512, 2, 2);
    for (int k = 0; k < numTracks; ++k)
    {
        monitorInput (*rig, k, 0);
        rig->setVolumeDb (k, 12.0f);
        rig->setSendLevel (k, 0, 1.0f);
    }
    rig.setInput (0, FLT_MAX);
    rig.setInput (1, -FLT_MAX);

    const auto out = rig.run (256);
    for (const auto& channel : out)
        for (const auto v : channel)
            ASSERT_TRUE (std::isfinite (v));
    EXPECT_TRUE (std::isfinite (rig->masterBus[0]) && std::isfinite (rig->masterBus[1]));
    for (auto& t : rig->lastTrackOutput)
        EXPECT_TRUE (std::isfinite (t[0]) && std::isfinite (t[1]));
}

// FLT_MIN / 1024 is a subnormal. The ASSERT_NE shows it survives in the test's own floating-point
// mode, while inside the callback it must come out as exactly 0 on the output and on tape.
TEST (CallbackBlocks, DenormalsAreFlushedInsideTheCallbackOnly)
{
    EngineRig rig;
    rig->setCountInEnabled (false);
    rig->setRecordModeNow (0, RecordMode::overdub);
    const auto tiny = FLT_MIN / 1024.0f; // a denormal
    ASSERT_NE (tiny, 0.0f);
    rig.setInput (0, tiny);
    rig.setInput (1, tiny);
    rig->startTransport();

    const auto out = rig.run (64);
    for (int i = 0; i < 64; ++i)
    {
        ASSERT_EQ (out[0][(size_t) i], 0.0f) << i;
        ASSERT_EQ (rig->readTapeSample (0, 0, i), 0.0f) << i;
    }

    // The caller's own floating-point mode is given back.
    volatile float x = FLT_MIN;
    // FLT_MIN / 4 is itself subnormal, so it is non-zero only if flush-to-zero is off again once
    // the callback has returned. The volatile stops the compiler from working out the division at
    // build time.
    EXPECT_NE (x / 4.0f, 0.0f);
}

// In these cases the capacity is the device's block size, raised to 256 when the block is smaller
// (128 gives 256). Each case also asks for 8 chunks.
TEST (CallbackDevice, StartTakesTheDeviceRateAndBlockSize)
{
    struct Case
    {
        double rate;
        int bufferSize;
        int capacity;
    };
    for (const auto& c : { Case { 44100.0, 128, 256 }, Case { 48000.0, 1024, 1024 }, Case { 96000.0, 256, 256 } })
    {
        EngineRig rig (c.rate, c.bufferSize);
        EXPECT_EQ (rig->getSampleRate(), c.rate);
        EXPECT_EQ (rig->blockCapacity, c.capacity) << c.bufferSize;
        EXPECT_EQ (rig->wantedChunkCount.load(), 8);
    }
}

// A device change in mid-play keeps the playhead (48000 + 700 = 48700), the marker, the modes and
// the running transport. It silences the click and the master bus, and takes the new rate and
// block size (300 is above 256, so it is kept as it is).
TEST (CallbackDevice, RestartKeepsTransportMarkersAndModesAndSilencesTheVoices)
{
    EngineRig rig (48000.0, 512);
    rig->toggleMarkerAtPlayhead(); // at beat 0, where a marker makes no jump
    rig.moveTo (48000.0);
    rig->setRecordModeNow (1, RecordMode::replace);
    rig->setMetronomeEnabled (true);
    rig->setCountInEnabled (false);
    rig->startTransport();
    rig.run (700);
    ASSERT_GT (rig->getClickCounter(), 0);

    TestAudioDevice other (44100.0, 300);
    rig->audioDeviceAboutToStart (&other);

    EXPECT_TRUE (rig->isPlaying());
    EXPECT_EQ (rig->getPlayhead(), 48700.0);
    EXPECT_TRUE (rig->isMarkerBeat (0));
    EXPECT_EQ (rig->getRecordMode (1), RecordMode::replace);
    EXPECT_EQ (rig->getClickCounter(), 0);
    EXPECT_EQ (rig->clickSamplesLeft.load(), 0);
    EXPECT_EQ (rig->masterBus[0], 0.0f);
    EXPECT_EQ (rig->getSampleRate(), 44100.0);
    EXPECT_EQ (rig->blockCapacity, 300);
}

// A device stop makes the transport idle and clears the current record mode, but keeps the pending
// one and the playhead at 1000.
TEST (CallbackDevice, StopEndsEveryTransportStateButKeepsPendingModes)
{
    EngineRig rig;
    rig->setCountInEnabled (false);
    rig->setMonitorMode (0, MonitorMode::in);
    rig.setInput (0, 0.5f);
    rig->startTransport();
    rig.run (1000);
    rig->setRecordMode (2, RecordMode::overdub);
    ASSERT_EQ (rig->getPendingRecordMode (2), RecordMode::overdub);

    rig->audioDeviceStopped();
    EXPECT_TRUE (rig->isIdle());
    EXPECT_EQ (rig->getPendingRecordMode (2), RecordMode::overdub);
    EXPECT_EQ (rig->getRecordMode (2), RecordMode::off);
    EXPECT_EQ (rig->getPlayhead(), 1000.0);
    EXPECT_EQ (rig->masterBus[0], 0.0f);
    EXPECT_EQ (rig->lastTrackOutput[0][0], 0.0f);

    // Counting in when the device goes away: the count-in is gone for good.
    rig->audioDeviceAboutToStart (&rig.device);
    rig->setMetronomeEnabled (true);
    rig->setCountInEnabled (true);
    rig->setRecordModeNow (1, RecordMode::overdub);
    rig->startTransport();
    rig.run (512);
    ASSERT_TRUE (rig->isCountingIn());
    // The count-in is cancelled and not resumed after a restart: 100000 frames later the transport
    // is still idle, and the playhead never left 1000.
    rig->audioDeviceStopped();
    EXPECT_TRUE (rig->isIdle());
    EXPECT_EQ (rig->clickSamplesLeft.load(), 0);
    rig->audioDeviceAboutToStart (&rig.device);
    rig.run (100000);
    EXPECT_TRUE (rig->isIdle());
    EXPECT_EQ (rig->getPlayhead(), 1000.0);
}
} // namespace
