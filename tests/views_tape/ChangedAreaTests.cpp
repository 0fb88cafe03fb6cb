// A tick repaints only the regions that would look different: at rest nothing, and what a
// tick leaves out is exactly what would be painted the same.
#include "views_tape/TapeViewRig.h"

namespace
{
juce::Image paintWhole (TapeView& view)
{
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
    juce::Graphics g (image);
    view.paintEntireComponent (g, false);
    return image;
}

// The picture as a tick leaves it: the last one, repainted where the view asks.
juce::Image paintChanges (TapeView& view, const juce::Image& before, const juce::RectangleList<int>& changed)
{
    auto image = before.createCopy();
    juce::Graphics g (image);
    g.reduceClipRegion (changed);
    view.paintEntireComponent (g, false);
    return image;
}

// How many pixels differ, and where the first one is.
juce::String describeDifferences (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    juce::Point<int> first;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y) && count++ == 0)
                first = { x, y };
    return count == 0 ? juce::String ("none") : juce::String (count) + " pixels, the first at " + first.toString();
}
} // namespace

TEST_F (TapeViewRig, AViewAtRestRepaintsNothing)
{
    makeView();
    testenv::recordTestTape (*engine, 1, 4.0);
    moveTo (rate);
    view->timerCallback();
    paintWhole (*view);

    for (int tick = 0; tick < 5; ++tick)
    {
        now += 0.033;
        view->timerCallback();
        EXPECT_TRUE (view->findChangedAreas().isEmpty()) << "tick " << tick;
    }
}

// Each case changes the engine between two ticks; the picture the tick's repaint leaves
// must be the one a whole repaint gives.
TEST_F (TapeViewRig, WhatATickLeavesOutWouldBePaintedTheSame)
{
    struct Case
    {
        const char* what;
        std::function<void (TapeEngine&)> change;
        std::function<void (TapeEngine&)> afterBlocks = [] (TapeEngine&) {};
    };
    const Case cases[] = {
        { "a tape meter moves", [] (TapeEngine& e) { e.tracks[2].tapeMeter.store (0.6f); } },
        { "a track is armed", [] (TapeEngine& e) { e.setRecordMode (1, RecordMode::overdub); } },
        { "a track is muted and another soloed", [] (TapeEngine& e) { e.setMuted (3, true); e.setSolo (0, true); } },
        { "the metronome is switched on", [] (TapeEngine& e) { e.setMetronomeEnabled (true); } },
        { "the tempo changes", [] (TapeEngine& e) { e.setBpm (97.0f); } },
        { "a track clips", [] (TapeEngine&) {}, [] (TapeEngine& e) { e.tracks[1].clipped.store (true); } },
        { "the tape is located", [] (TapeEngine& e) { e.locate (3.0 * 48000.0); } },
        { "the transport plays", [] (TapeEngine& e) { e.setCountInEnabled (false); e.startTransport(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        engine = std::make_unique<TapeEngine>();
        engine->audioDeviceAboutToStart (&device);
        makeView();
        testenv::recordTestTape (*engine, 1, 4.0);
        moveTo (rate);
        view->timerCallback();
        const auto before = paintWhole (*view);

        c.change (*engine);
        for (int block = 0; block < 4; ++block)
            runBlock();
        c.afterBlocks (*engine);
        now += 0.033;
        view->timerCallback();

        auto changed = view->findChangedAreas();
        EXPECT_FALSE (changed.isEmpty()) << "the tick sees no change";
        // The tempo fields are children that repaint themselves when their text changes.
        changed.add (view->getTempoField().getBounds());
        changed.add (view->getBeatsPerBarField().getBounds());
        const auto partly = paintChanges (*view, before, changed);
        EXPECT_EQ (describeDifferences (partly, paintWhole (*view)), "none");
        view.reset();
    }
}

// Tick after tick of a recording that runs on past the tape's end, with loop markers going
// by and a pending mode blinking: what the ticks' repaints leave on the screen is, at every
// tick, the picture a second view painting everything whole shows.
TEST_F (TapeViewRig, OverARecordingEveryTickLeavesTheWholePicture)
{
    makeView();
    TapeView reference (*engine, [this] { return now; });
    reference.setSize (view->getWidth(), view->getHeight());
    buildRecordedScene();
    engine->setCountInEnabled (false);
    engine->startTransport();

    view->timerCallback();
    reference.timerCallback();
    auto shown = paintWhole (*view);

    constexpr int blockSize = 512;
    std::vector<float> input (blockSize);
    int64_t written = 0;
    for (int tick = 0; tick < 60; ++tick)
    {
        if (tick == 30)
            engine->locate (19.7 * rate); // on over the end of the recorded tape

        for (int block = 0; block < 3; ++block)
        {
            // A tone whose loudness changes from tick to tick, on both inputs.
            const auto level = 0.2f + 0.6f * (float) ((tick * 7) % 10) / 10.0f;
            for (auto& sample : input)
                sample = level * (float) std::sin (0.05 * (double) written++);
            CallbackBuffers buffers (2, 2, blockSize);
            buffers.setInputSamples (0, input);
            buffers.setInputSamples (1, input);
            buffers.run (*engine);
        }
        now += 0.033;
        view->timerCallback();
        reference.timerCallback();

        auto changed = view->findChangedAreas();
        changed.add (view->getTempoField().getBounds());
        changed.add (view->getBeatsPerBarField().getBounds());
        shown = paintChanges (*view, shown, changed);
        ASSERT_EQ (describeDifferences (shown, paintWhole (reference)), "none") << "tick " << tick;
    }
    EXPECT_GT (engine->getTapeLength (0), (int32_t) (20.0 * rate)) << "the recording grew the tape";
}
