// The one-bar count-in: its clicks, its length, the downbeat, and who owns it when the
// user cancels, stops, locates or winds while it runs or before the audio thread took it.
#include <gtest/gtest.h>

#include "audio_callback/EngineRig.h"

#include <functional>
#include <string>

namespace
{
// The device has a third input that track 1 monitors, so the count-in can be heard
// over a steady signal; track 0 is armed and records the (silent) stereo pair 1/2.
class CountIn : public ::testing::Test
{
protected:
    CountIn() : rig (44100.0, 512, 3, 2) { arm (rig); }

    static void arm (EngineRig& r)
    {
        r->setMetronomeEnabled (true);
        r->setCountInEnabled (true);
        r->setRecordModeNow (0, RecordMode::overdub);
        r->setMonitorMode (1, MonitorMode::in);
        r->setInputSource (1, InputSource::monoChannel + 2);
        r.setInput (2, 0.1f);
    }

    static void expectSignal (const std::vector<float>& out, const std::vector<double>& clicks, double rate, double steady = 0.1)
    {
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR (out[i], steady + clicks[i], 1.0e-6) << "sample " << i << " at " << rate << " Hz";
    }

    EngineRig rig;
};

// 120 beats per minute, 4 beats per bar, 44.1 kHz: a beat is 22050 samples.
TEST_F (CountIn, FourClicksThenPlayWithTheDownbeatAccent)
{
    constexpr double rate = 44100.0;
    rig->startTransport();
    EXPECT_TRUE (rig->isCountingIn());
    EXPECT_FALSE (rig->isPlaying());

    const auto counted = rig.run (88200)[0];
    EXPECT_TRUE (rig->isPlaying()) << "playing after 88200 counted samples";
    EXPECT_FALSE (rig->isCountingIn());
    EXPECT_EQ (rig->getPlayhead(), 1.0) << "play starts one sample after where the count-in began";
    EXPECT_EQ (rig->getClickCounter(), 4);
    EXPECT_EQ (rig->getTapeLength (0), 0) << "nothing recorded while counting in";

    const auto accent = ClickKind::accent (1985), beat = ClickKind::beat (1323);
    expectSignal (counted, renderClicks (88200, rate, { { 0, accent }, { 22050, beat }, { 44100, beat }, { 66150, beat } }), rate);

    const auto played = rig.run (3000)[0];
    EXPECT_EQ (rig->getClickCounter(), 5);
    expectSignal (played, renderClicks (3000, rate, { { 0, accent } }), rate);
    EXPECT_EQ (rig->getPlayhead(), 3001.0);
    EXPECT_EQ (rig->getTapeLength (0), 3001);
}

TEST_F (CountIn, ThePlayheadStandsAndTheTapeIsNotReadWhileCounting)
{
    rig.putOnTape (2, 0, 120000, 0.5f, 0.5f);
    rig.moveTo (100000.0);
    rig->startTransport();
    const auto out = rig.run (20000)[0];
    EXPECT_EQ (rig->getPlayhead(), 100000.0);
    EXPECT_EQ (rig->getShownPosition(), 100000.0);
    EXPECT_EQ (rig->wantedChunkCount.load(), (100000 + 512) / 16384 + 8) << "tape is asked for while counting in";
    EXPECT_EQ (out[5000], 0.1f) << "only the monitored input, no tape";
}

// The length follows the beats per bar and tempo of the moment the audio thread takes
// the request; a count-in of b beats lasts ceil(b x spb) samples.
TEST (CountInLength, ClicksOnEveryBeatOfOneBarAtAnyTempo)
{
    struct Case
    {
        double rate;
        float bpm;
        int beatsPerBar;
        int accentLength, beatLength;
    };
    const Case cases[] { { 48000.0, 97.0f, 3, 2160, 1440 }, { 22050.0, 133.0f, 5, 992, 662 }, { 44100.0, 300.0f, 1, 1985, 1323 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        EngineRig rig (c.rate, 256);
        rig->setMetronomeEnabled (true);
        rig->setRecordModeNow (0, RecordMode::replace);
        rig->setBpm (c.bpm);
        rig->setBeatsPerBar (c.beatsPerBar);
        rig->startTransport();

        const auto spb = c.rate * 60.0 / c.bpm;
        const auto length = (int64_t) std::ceil (c.beatsPerBar * spb);
        std::vector<ClickStart> starts;
        for (int b = 0; b < c.beatsPerBar; ++b)
            starts.push_back ({ (int64_t) std::ceil (b * spb), b == 0 ? ClickKind::accent (c.accentLength) : ClickKind::beat (c.beatLength) });
        starts.push_back ({ length, ClickKind::accent (c.accentLength) }); // the downbeat

        const auto total = length + 2000;
        const auto out = rig.run ((int) total, 256)[0];
        const auto expected = renderClicks (total, c.rate, starts);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR (out[i], expected[i], 1.0e-6) << i;
        EXPECT_EQ (rig->getPlayhead(), 2001.0);
    }
}

TEST_F (CountIn, WithTheMetronomeTurnedOffTheCountInStillClicksButNoDownbeatFollows)
{
    rig->startTransport();
    rig.run (512);
    rig->setMetronomeEnabled (false);
    rig.run (88200 - 512);
    EXPECT_TRUE (rig->isPlaying());
    EXPECT_EQ (rig->getClickCounter(), 4);

    const auto out = rig.run (30000)[0];
    EXPECT_EQ (rig->getClickCounter(), 4);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ (out[i], 0.1f) << i;
}

TEST_F (CountIn, StartingAgainCountsAFullBarFromTheNewStart)
{
    rig->startTransport();
    rig.run (30000);
    rig->startTransport();
    EXPECT_TRUE (rig->isCountingIn());
    rig.run (88199);
    EXPECT_TRUE (rig->isCountingIn());
    rig.run (1);
    EXPECT_TRUE (rig->isPlaying());
    EXPECT_EQ (rig->getClickCounter(), 2 + 4);
}

// The audio thread may read the running flag in a block before the request reaches it:
// such a block does not count, and the count-in still lasts a whole bar from the block
// that takes the request.
TEST_F (CountIn, ABlockThatSeesTheFlagsBeforeTheRequestDoesNotCount)
{
    rig->startTransport();
    rig->countInRequest.store (false); // not visible to this block yet
    const auto early = rig.run (512)[0];
    EXPECT_FALSE (rig->isPlaying());
    EXPECT_EQ (rig->getPlayhead(), 0.0);
    EXPECT_EQ (rig->getClickCounter(), 0);
    for (const auto v : early)
        ASSERT_EQ (v, 0.1f);

    rig->countInRequest.store (true);
    rig.run (88199);
    EXPECT_TRUE (rig->isCountingIn());
    EXPECT_FALSE (rig->isPlaying());
    rig.run (1);
    EXPECT_TRUE (rig->isPlaying());
    EXPECT_EQ (rig->getClickCounter(), 4);
}

struct Interruption
{
    std::string name;
    std::function<void (TapeEngine&)> act;
};

std::vector<Interruption> interruptions()
{
    return {
        { "cancelCountIn", [] (TapeEngine& e) { e.cancelCountIn(); } },
        { "stopTransport", [] (TapeEngine& e) { e.stopTransport(); } },
        { "locate", [] (TapeEngine& e) { e.locate (0.0); } },
        { "startReverse", [] (TapeEngine& e) { e.startReverse(); } },
        { "startRewind", [] (TapeEngine& e) { e.startRewind(); } },
    };
}

// Whatever ends a count-in, it never turns into play: not when it comes before the
// audio thread took the request, not in the middle, not in the last block.
TEST (CountInCancelled, NeverEndsInPlay)
{
    const int playedBefore[] { 0, 30000, 88200 - 300 };
    for (const auto& cut : interruptions())
    {
        for (const auto before : playedBefore)
        {
            SCOPED_TRACE (cut.name + " after " + std::to_string (before));
            EngineRig rig (44100.0, 512);
            rig->setMetronomeEnabled (true);
            rig->setRecordModeNow (0, RecordMode::overdub);
            rig->startTransport();
            rig.run (before);
            const auto clicks = rig->getClickCounter();

            cut.act (*rig);
            EXPECT_FALSE (rig->isCountingIn());
            EXPECT_FALSE (rig->isPlaying());
            EXPECT_EQ (rig->countInSampleCounter.load(), 0.0);
            EXPECT_EQ (rig->countInBeats.load(), 0);
            EXPECT_FALSE (rig->downbeatClickRequest.load());

            rig.run (100000);
            EXPECT_FALSE (rig->isPlaying());
            EXPECT_FALSE (rig->isCountingIn());
            EXPECT_TRUE (rig->isIdle()) << "winding from position 0 ends at once";
            EXPECT_EQ (rig->getPlayhead(), 0.0);
            EXPECT_EQ (rig->getClickCounter(), clicks) << "no count-in click and no downbeat after the cut";
            EXPECT_EQ (rig->getTapeLength (0), 0);
        }
    }
}

// The audio thread ends the count-in by winning its ticket. If it has won just before
// the user locates, locating still leaves the transport stopped, as during a count-in.
TEST_F (CountIn, ALocateRightAfterTheAudioThreadWonStillStops)
{
    rig->startTransport();
    rig.run (512);

    // The audio thread's handoff, half done: ticket taken, play set, running not yet cleared.
    rig->countInTicket.store (0);
    rig->playing.store (true);

    rig->locate (1000.0);
    EXPECT_FALSE (rig->isPlaying());
    EXPECT_TRUE (rig->isIdle());
    rig.run (512);
    EXPECT_TRUE (rig->isIdle());
    EXPECT_EQ (rig->getPlayhead(), 1000.0);
}

TEST (Metronome, ClicksOnEveryBeatWithAccentsOnBarLines)
{
    constexpr double rate = 8000.0;
    EngineRig rig (rate, 256);
    rig->setMetronomeEnabled (true);
    rig->setBeatsPerBar (3);
    rig->setBpm (100.0f); // 4800 samples per beat
    rig->startTransport();

    const auto out = rig.run (7 * 4800 + 500, 256)[0];
    std::vector<ClickStart> starts;
    for (int b = 0; b < 8; ++b)
        starts.push_back ({ b * 4800, b % 3 == 0 ? ClickKind::accent (360) : ClickKind::beat (240) });
    const auto expected = renderClicks ((int64_t) out.size(), rate, starts);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR (out[i], expected[i], 1.0e-6) << i;
    EXPECT_EQ (rig->getClickCounter(), 8);
}

TEST (Metronome, ClickLengthsFollowTheRate)
{
    struct Case
    {
        double rate;
        int accent, beat;
    };
    // 0.045 s and 0.03 s rounded with halves away from zero: 1984.5 -> 1985, 661.5 -> 662.
    const Case cases[] { { 44100.0, 1985, 1323 }, { 48000.0, 2160, 1440 }, { 22050.0, 992, 662 }, { 96000.0, 4320, 2880 } };
    for (const auto& c : cases)
    {
        EngineRig rig (c.rate, 512);
        rig->setMetronomeEnabled (true);
        rig->startTransport();
        const auto spb = (int) (c.rate / 2.0);
        const auto out = rig.run (spb + c.beat + 100)[0];
        const auto expected = renderClicks ((int64_t) out.size(), c.rate,
                                            { { 0, ClickKind::accent (c.accent) }, { spb, ClickKind::beat (c.beat) } });
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR (out[i], expected[i], 1.0e-6) << c.rate << " Hz, sample " << i;
        // The sample before each click's end still sounds, the one at its end does not.
        EXPECT_NE (out[(size_t) c.accent - 1], 0.0f) << c.rate;
        EXPECT_EQ (out[(size_t) c.accent], 0.0f) << c.rate;
        EXPECT_NE (out[(size_t) (spb + c.beat - 1)], 0.0f) << c.rate;
        EXPECT_EQ (out[(size_t) (spb + c.beat)], 0.0f) << c.rate;
    }
}
} // namespace
