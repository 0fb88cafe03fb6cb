// Loop markers: the list and its sequence lock, the marker at the playhead, the search
// for the adjacent marker, and the loop jump while playing.
#include <gtest/gtest.h>

#include "audio_callback/EngineRig.h"

#include <vector>

namespace
{
// Copies the list through copyLoopMarkers into a buffer of maxLoopMarkers and keeps the first n
// entries. A torn copy gives n = 0, so it comes back empty.
std::vector<int64_t> markersOf (const TapeEngine& e)
{
    int64_t list[maxLoopMarkers];
    const auto n = e.copyLoopMarkers (list);
    return { list, list + n };
}

// 48 kHz at 120 beats per minute: a beat is 24000 samples.
class LoopMarkers : public ::testing::Test
{
protected:
    // At 48 kHz and 120 bpm a beat is 24000 samples, so beat 4 moves the playhead to sample 96000
    // before toggling. The toggle only changes anything while the transport is idle.
    void toggleAtBeat (double beat)
    {
        rig.moveTo (beat * 24000.0);
        rig->toggleMarkerAtPlayhead();
    }

    EngineRig rig { 48000.0, 512 };
};

TEST_F (LoopMarkers, ToggleAddsInOrderAndRemovesOnTheSecondToggle)
{
    // Markers toggled in the order 8, 4, 12, 6 come back ascending, which shows the list is kept
    // sorted by beat number.
    for (const double beat : { 8.0, 4.0, 12.0, 6.0 })
        toggleAtBeat (beat);
    EXPECT_EQ (markersOf (*rig), (std::vector<int64_t> { 4, 6, 8, 12 }));

    toggleAtBeat (6.0);
    EXPECT_EQ (markersOf (*rig), (std::vector<int64_t> { 4, 8, 12 }));
    // An even version means no writer is inside the list; an odd one marks a write in progress, as
    // the torn-copy test below relies on.
    EXPECT_EQ (rig->loopMarkerVersion.load() % 2, 0);
}

TEST_F (LoopMarkers, ThePlayheadBeatIsRoundedHalvesUp)
{
    struct Case
    {
        double beats;
        int64_t marker;
    };
    // The playhead's beat is rounded with halves up: 2.5 becomes 3, 2.49 becomes 2 and 0.5 becomes
    // 1. Each case uses a fresh rig, so the marker is the only one.
    for (const auto& c : { Case { 2.5, 3 }, Case { 2.49, 2 }, Case { 0.4, 0 }, Case { 0.5, 1 }, Case { 7.0, 7 } })
    {
        EngineRig r (44100.0, 512); // a beat is 22050 samples
        r.moveTo (c.beats * 22050.0);
        EXPECT_FALSE (r->isMarkerAtPlayhead());
        r->toggleMarkerAtPlayhead();
        EXPECT_EQ (markersOf (*r), (std::vector<int64_t> { c.marker })) << c.beats;
        EXPECT_TRUE (r->isMarkerAtPlayhead());
        EXPECT_TRUE (r->isMarkerBeat (c.marker));
    }
}

TEST_F (LoopMarkers, ToggleDoesNothingUnlessTheTransportIsIdle)
{
    toggleAtBeat (4.0);
    // The version is taken after the one idle toggle, so each busy state can be checked to leave
    // both the list and the version untouched.
    const auto version = rig->loopMarkerVersion.load();

    struct Setup
    {
        const char* name;
        void (*enter) (TapeEngine&);
    };
    const Setup setups[] {
        { "playing", [] (TapeEngine& e) { e.setCountInEnabled (false); e.startTransport(); } },
        { "counting in", [] (TapeEngine& e) {
              e.setCountInEnabled (true);
              e.setMetronomeEnabled (true);
              e.setRecordModeNow (0, RecordMode::overdub);
              e.startTransport();
          } },
        { "rewinding", [] (TapeEngine& e) { e.startRewind(); } },
        { "reversing", [] (TapeEngine& e) { e.startReverse(); } },
    };
    for (const auto& s : setups)
    {
        s.enter (*rig);
        rig->toggleMarkerAtPlayhead();
        EXPECT_EQ (markersOf (*rig), (std::vector<int64_t> { 4 })) << s.name;
        EXPECT_EQ (rig->loopMarkerVersion.load(), version) << s.name;
        // Stopping and disarming track 0 returns the rig to idle with nothing armed, so the next
        // setup starts the same way.
        rig->stopTransport();
        rig->setRecordModeNow (0, RecordMode::off);
    }
}

TEST_F (LoopMarkers, AtMost128)
{
    // Fills every slot with markers at the even beats 0 to 254.
    for (int b = 0; b < maxLoopMarkers; ++b)
        toggleAtBeat (b * 2.0);
    ASSERT_EQ (markersOf (*rig).size(), 128u);

    // A 129th marker is refused. Once beat 100 is removed, the same toggle at 301 succeeds and,
    // being the largest beat, lands last.
    toggleAtBeat (301.0);
    EXPECT_EQ (markersOf (*rig).size(), 128u);
    EXPECT_FALSE (rig->isMarkerBeat (301));

    toggleAtBeat (100.0);
    EXPECT_EQ (markersOf (*rig).size(), 127u);
    EXPECT_FALSE (rig->isMarkerBeat (100));

    toggleAtBeat (301.0);
    EXPECT_EQ (markersOf (*rig).size(), 128u);
    EXPECT_EQ (markersOf (*rig).back(), 301);
}

TEST_F (LoopMarkers, AdjacentMarkerSearch)
{
    double out = -1.0;
    EXPECT_FALSE (rig->findAdjacentMarker (true, 1000.0, out)) << "no markers";
    EXPECT_FALSE (rig->findAdjacentMarker (false, 1000.0, out)) << "no markers";

    toggleAtBeat (4.0);
    toggleAtBeat (8.0);

    struct Case
    {
        bool next;
        double beat;
        bool found;
        double target; // in beats
    };
    // On a marker the search steps over it in both directions. Looking back from any beat can find
    // the start of the tape (0) even though no marker sits there. Looking forward past the last
    // marker finds nothing.
    const Case cases[] {
        { true, 6.0, true, 8.0 },  { false, 6.0, true, 4.0 },
        { true, 4.0, true, 8.0 },  { false, 4.0, true, 0.0 }, // on a marker: stepped over both ways
        { true, 4.4, true, 8.0 },  { false, 4.4, true, 0.0 }, // 4.4 rounds to beat 4
        { true, 9.0, false, 0.0 }, { false, 9.0, true, 8.0 },
        { true, 0.0, true, 4.0 },  { false, 0.0, true, 0.0 },
    };
    for (const auto& c : cases)
    {
        out = -1.0;
        EXPECT_EQ (rig->findAdjacentMarker (c.next, c.beat * 24000.0, out), c.found) << c.next << " " << c.beat;
        if (c.found)
        {
            EXPECT_EQ (out, c.target * 24000.0) << c.next << " " << c.beat;
        }
    }
}

TEST (LoopMarkerSearch, ResultsAreNotRoundedToASample)
{
    EngineRig rig (44100.0, 512);
    rig->setBpm (128.0f);
    // The marker is stored as beat 5, and the search returns 5 × 20671.875 = 103359.375, a
    // fractional sample position.
    const auto spb = 44100.0 * 60.0 / 128.0; // 20671.875
    rig.moveTo (5.0 * spb);
    rig->toggleMarkerAtPlayhead();
    ASSERT_TRUE (rig->isMarkerBeat (5));

    double out = 0.0;
    ASSERT_TRUE (rig->findAdjacentMarker (true, 0.0, out));
    EXPECT_EQ (out, 5.0 * spb);
}

TEST_F (LoopMarkers, ATornCopyCountsAsNoMarkers)
{
    toggleAtBeat (1.0);
    rig.moveTo (0.0);
    ASSERT_EQ (markersOf (*rig).size(), 1u);

    // Making the version odd stands for a writer mid-update; every reader then treats the list as
    // empty.
    rig->loopMarkerVersion.fetch_add (1); // a writer is inside
    EXPECT_TRUE (markersOf (*rig).empty());
    EXPECT_FALSE (rig->isMarkerBeat (1));
    double out = 0.0;
    EXPECT_FALSE (rig->findAdjacentMarker (false, 48000.0, out));

    // The audio thread's copy is torn too: no loop jump in this block.
    rig->setCountInEnabled (false);
    rig->startTransport();
    // 49 blocks of 500 samples carry the playhead past beat 1 at sample 24000 with no jump,
    // because the audio thread's copy is torn as well.
    rig.run (24500, 24500 / 49);
    EXPECT_EQ (rig->getPlayhead(), 24500.0);

    // The second increment makes the version even again, so the marker at beat 1 is read. From
    // 23990, 10 samples reach beat 1, the jump goes to 0, and the remaining 10 leave the playhead
    // at 10.
    rig->loopMarkerVersion.fetch_add (1);
    rig->locate (23990.0);
    rig.run (20);
    EXPECT_EQ (rig->getPlayhead(), 10.0) << "jumped back to the start";
}

TEST (LoopJumpTarget, ThePreviousMarkerOrTheStart)
{
    const int64_t list[] { 0, 4, 8 };
    struct Case
    {
        int64_t beat;
        bool found;
        int64_t target;
    };
    // With markers 0, 4 and 8, entering 8 returns 4, entering 4 returns 0, and entering 0 returns
    // 0. Beats 6 and 9 are not markers, so the call fails and the target stays -1.
    for (const auto& c : { Case { 8, true, 4 }, Case { 4, true, 0 }, Case { 0, true, 0 }, Case { 6, false, -1 }, Case { 9, false, -1 } })
    {
        int64_t target = -1;
        EXPECT_EQ (TapeEngine::findLoopJumpTarget (c.beat, list, 3, target), c.found) << c.beat;
        EXPECT_EQ (target, c.target) << c.beat;
    }
    int64_t target = -1;
    // The list {4, 8} has no marker at 0, yet its first marker still targets 0. With a count of 0
    // the call returns false.
    EXPECT_TRUE (TapeEngine::findLoopJumpTarget (4, list + 1, 2, target));
    EXPECT_EQ (target, 0) << "the first marker loops to the start";
    EXPECT_FALSE (TapeEngine::findLoopJumpTarget (4, list + 1, 0, target));
}

// Markers at beats 4 and 8: playing from 0 the playhead runs 0 .. 4 x spb and jumps to
// 0, never reaching beat 8; replace and erase tracks are disarmed at each jump.
TEST_F (LoopMarkers, PlayingLoopsBetweenMarkersAndDisarmsReplaceAndErase)
{
    toggleAtBeat (4.0);
    toggleAtBeat (8.0);
    rig.moveTo (0.0);
    rig->setCountInEnabled (false);
    rig->setRecordModeNow (0, RecordMode::overdub);
    rig->setRecordModeNow (1, RecordMode::replace);
    rig->setRecordModeNow (2, RecordMode::erase);
    rig->startTransport();

    // 95000 samples stay short of beat 4 at 96000, so the replace track is still armed.
    rig.run (95000);
    EXPECT_EQ (rig->getRecordMode (1), RecordMode::replace);
    // A mode waiting for the next bar line on a replace track goes with the jump.
    rig->setRecordMode (1, RecordMode::overdub);
    rig->setRecordMode (3, RecordMode::overdub);

    // The run reaches sample 97000. The jump at 96000 goes back to 0 and the remaining 1000
    // samples leave the playhead at 1000.
    rig.run (2000);
    EXPECT_EQ (rig->getPlayhead(), 1000.0);
    EXPECT_EQ (rig->getRecordMode (0), RecordMode::overdub);
    EXPECT_EQ (rig->getRecordMode (1), RecordMode::off);
    EXPECT_EQ (rig->getPendingRecordMode (1), RecordMode::off);
    EXPECT_EQ (rig->getRecordMode (2), RecordMode::off);
    // Track 3 was not disarmed: its pending mode is taken on the bar line at 0.
    EXPECT_EQ (rig->getRecordMode (3), RecordMode::overdub);

    // 3 × 96000 samples are three whole loops of 0 to 4 beats, ending where they began.
    rig.run (3 * 96000);
    EXPECT_EQ (rig->getPlayhead(), 1000.0) << "three more passes of the same loop";

    // From between the markers the loop is 4 .. 8.
    rig->locate (7.0 * 24000.0);
    // From beat 7 (168000), 24000 samples reach beat 8, the jump goes to beat 4, and 500 more
    // samples give 96500. Another 4 beats is one full loop of 4 to 8.
    rig.run (24000 + 500);
    EXPECT_EQ (rig->getPlayhead(), 4.0 * 24000.0 + 500.0);
    rig.run (4 * 24000);
    EXPECT_EQ (rig->getPlayhead(), 4.0 * 24000.0 + 500.0);
}

TEST_F (LoopMarkers, AMarkerOnlyAtBeat8LoopsFromTheStart)
{
    toggleAtBeat (8.0);
    rig.moveTo (0.0);
    rig->setCountInEnabled (false);
    rig->startTransport();
    // One sample short of beat 8 the playhead has not jumped. Of the next 101 samples, the first
    // reaches beat 8 and jumps to 0, and 100 more follow.
    rig.run (8 * 24000 - 1);
    EXPECT_EQ (rig->getPlayhead(), 8.0 * 24000.0 - 1.0);
    rig.run (101);
    EXPECT_EQ (rig->getPlayhead(), 100.0);
}

TEST_F (LoopMarkers, AMarkerAtBeat0MakesNoJumpAndDisarmsNothing)
{
    // A marker at beat 0 targets 0 itself, so no jump is made. The replace track keeps recording
    // and its tape grows to 30000 samples.
    toggleAtBeat (0.0);
    rig->setCountInEnabled (false);
    rig->setRecordModeNow (1, RecordMode::replace);
    rig->startTransport();
    rig.run (30000);
    EXPECT_EQ (rig->getPlayhead(), 30000.0);
    EXPECT_EQ (rig->getRecordMode (1), RecordMode::replace);
    EXPECT_EQ (rig->getTapeLength (1), 30000);

    // With a second marker the loop is 0 .. beat 2.
    rig->stopTransport();
    toggleAtBeat (2.0);
    rig.moveTo (0.0);
    rig->startTransport();
    // With markers at 0 and 2 the loop is 0 to 48000. 300 samples past the jump the playhead is at
    // 300, and the replace track was disarmed at the jump.
    rig.run (48000 + 300);
    EXPECT_EQ (rig->getPlayhead(), 300.0);
    EXPECT_EQ (rig->getRecordMode (1), RecordMode::off);
}

TEST_F (LoopMarkers, OverdubPassesStackOnTheLoop)
{
    toggleAtBeat (1.0);
    rig.moveTo (0.0);
    rig->setCountInEnabled (false);
    rig->setRecordModeNow (0, RecordMode::overdub);
    rig.setInput (0, 0.25f);
    rig.setInput (1, 0.25f);
    rig->startTransport();

    // The loop is one beat, 0 to 24000. Each pass adds the 0.25 input again, so the output at
    // offset 1234 rises by 0.25 per pass. The tape ends at 0.75 there and never grows past the
    // loop end.
    const auto out = rig.run (3 * 24000)[0];
    for (int pass = 0; pass < 3; ++pass)
        EXPECT_EQ (out[(size_t) (pass * 24000 + 1234)], 0.25f * (float) (pass + 1)) << "heard in pass " << pass;
    EXPECT_EQ (rig->readTapeSample (0, 0, 1234), 0.75f);
    EXPECT_EQ (rig->getTapeLength (0), 24000);
}

// A jump lands on the first sample of the target beat also when a beat is not a whole
// number of samples; landing one sample early would enter the target beat anew and, the
// target being a marker itself, loop back once more.
TEST (LoopJumpLanding, OnTheFirstSampleOfTheTargetBeat)
{
    struct Case
    {
        double rate;
        float bpm;
        int64_t from, to; // the markers: entering `to` jumps back to `from`
    };
    const Case cases[] {
        { 44100.0, 128.0f, 5, 6 }, // spb 20671.875: beat 5 starts at 103359.375
        { 48000.0, 120.0f, 4, 8 },
        { 44100.0, 97.0f, 3, 7 },
        { 96000.0, 133.0f, 2, 3 },
        { 44100.0, 128.0f, 13, 14 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz " << c.bpm << " bpm");
        EngineRig rig (c.rate, 512);
        rig->setBpm (c.bpm);
        const auto spb = c.rate * 60.0 / c.bpm;
        for (const auto beat : { c.from, c.to })
        {
            // Each marker is set at ceil(beat × spb), the first whole sample inside that beat.
            rig.moveTo (std::ceil ((double) beat * spb));
            rig->toggleMarkerAtPlayhead();
        }
        ASSERT_TRUE (rig->isMarkerBeat (c.from) && rig->isMarkerBeat (c.to));

        const auto landing = (int64_t) std::ceil ((double) c.from * spb);
        const auto markerStart = (int64_t) std::ceil ((double) c.to * spb);
        // The landing sample must lie in beat `from` and the sample before it in beat `from` − 1.
        // For example, with spb 20671.875 beat 5 starts at 103359.375, so the landing is 103360
        // and 103359 lies in beat 4.
        ASSERT_EQ ((int64_t) std::floor ((double) landing / spb), c.from);
        ASSERT_EQ ((int64_t) std::floor ((double) (landing - 1) / spb), c.from - 1);

        rig->setCountInEnabled (false);
        rig->setMetronomeEnabled (true);
        // Starting 10 samples before the `to` marker, one 64-sample block spends 10 samples
        // reaching it and 54 after the jump, giving landing + 54.
        rig->locate ((double) markerStart - 10.0);
        rig->startTransport();
        const auto clicksBefore = rig->getClickCounter();
        rig.run (64, 64);
        EXPECT_EQ (rig->getPlayhead(), (double) (landing + 54));
        // The only click comes from the landing beat. A landing one sample early would enter a new
        // beat again and loop back a second time.
        EXPECT_EQ (rig->getClickCounter(), clicksBefore + 1) << "one click, on the landing beat";
    }
}
} // namespace
