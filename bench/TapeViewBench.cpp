// One full repaint of the tape view at its start size with four recorded lanes, and one
// tick of its 33 ms timer, on JUCE's software renderer. The repaint should stay well
// under a tenth of the timer period.
#include "BenchSupport.h"

#include "tests/support/RecordedTape.h"
#include "views/TapeView.h"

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

static void BM_TapeViewTimerTick (benchmark::State& state)
{
    RecordedTapeView scene;
    for (auto _ : state)
        scene.view->timerCallback();
}
BENCHMARK (BM_TapeViewTimerTick)->Unit (benchmark::kMicrosecond);
