// One full repaint of the tape view at its start size with four recorded lanes, one tick
// of its 33 ms timer, a frame of the moving tape (what a tick repaints while playing), and
// the tape reads of the four waveforms alone, on JUCE's software renderer. The repaint
// should stay well under a tenth of the timer period.
#include "BenchSupport.h"

#include "tests/support/RecordedTape.h"
#include "views/TapeView.h"
#include "views/TapeWaveform.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// A view over four lanes of 20 s each, the tape at 8 s with two loop markers in view.
struct RecordedTapeView
{
    juce::ScopedJuceInitialiser_GUI gui;
    TestAudioDevice device { 48000.0, 512 };
    std::unique_ptr<TapeEngine> engine = std::make_unique<TapeEngine>();
    std::unique_ptr<TapeView> view;

    RecordedTapeView()
    {
        engine->audioDeviceAboutToStart (&device);
        for (int track = 0; track < numTracks; ++track)
            testenv::recordTestTape (*engine, track, 20.0);

        const auto samplesPerBeat = 48000.0 * 60.0 / engine->getBpm();
        for (const auto beat : { 12, 20 })
        {
            engine->playhead.store (beat * samplesPerBeat);
            engine->toggleMarkerAtPlayhead();
        }
        engine->locate (8.0 * 48000.0);
        engine->playhead.store (8.0 * 48000.0);

        view = std::make_unique<TapeView> (*engine);
        view->setSize (1072, 630);
    }
};
} // namespace

static void BM_TapeViewRepaint (benchmark::State& state)
{
    RecordedTapeView scene;
    juce::Image image (juce::Image::ARGB, 1072, 630, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        scene.view->paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (536, 400));
    }
}
BENCHMARK (BM_TapeViewRepaint)->Unit (benchmark::kMillisecond);

// The transport plays over the recorded lanes; each iteration is one 33 ms frame: the
// audio blocks that move the tape (not timed), the tick, and the repaint of what it found
// changed, as the window's repaint would clip it.
static void BM_TapeViewPlayingFrame (benchmark::State& state)
{
    RecordedTapeView scene;
    auto& engine = *scene.engine;
    engine.setCountInEnabled (false);
    engine.startTransport();
    juce::Image image (juce::Image::ARGB, 1072, 630, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        scene.view->paintEntireComponent (g, false);
    }
    CallbackBuffers buffers (2, 2, 512);
    for (auto _ : state)
    {
        state.PauseTiming();
        if (engine.getPlayhead() > 18.0 * 48000.0)
            engine.locate (8.0 * 48000.0);
        for (int block = 0; block < 3; ++block)
            buffers.run (engine);
        state.ResumeTiming();

        scene.view->timerCallback();
        juce::Graphics g (image);
        g.reduceClipRegion (scene.view->findChangedAreas());
        scene.view->paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (536, 400));
    }
}
BENCHMARK (BM_TapeViewPlayingFrame)->Unit (benchmark::kMillisecond);

static void BM_TapeViewTimerTick (benchmark::State& state)
{
    RecordedTapeView scene;
    for (auto _ : state)
        scene.view->timerCallback();
}
BENCHMARK (BM_TapeViewTimerTick)->Unit (benchmark::kMicrosecond);

// What a frame of the moving tape reads: every pixel column of four lanes, from a start
// that is a fraction of a sample off, as the smoothed position gives it.
static void BM_TapeLaneReads (benchmark::State& state)
{
    RecordedTapeView scene;
    const auto wave = scene.view->getLayout().lanes[0].wave;
    const auto samplesPerPixel = scene.view->getVisibleSpan() / wave.getWidth();
    auto start = 4.0 * 48000.0 + 0.37;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int track = 0; track < numTracks; ++track)
            for (int p = 0; p < wave.getWidth(); ++p)
            {
                const auto range = getWaveMinMax (*scene.engine, track, (int64_t) std::floor (start + p * samplesPerPixel),
                                                  (int64_t) std::ceil (start + (p + 1) * samplesPerPixel));
                sum += range.max - range.min;
            }
        benchmark::DoNotOptimize (sum);
        start = start > 12.0 * 48000.0 ? 4.0 * 48000.0 + 0.37 : start + 1600.0; // within the recorded 20 s
    }
}
BENCHMARK (BM_TapeLaneReads)->Unit (benchmark::kMicrosecond);
