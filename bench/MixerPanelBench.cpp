// What the mixer panel's 33 ms timer costs: one repaint of its content (strips, meters,
// knobs, export block) at the main window's start size, on JUCE's software renderer.
#include "BenchSupport.h"

#include "views/TrackMixerPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

static void BM_MixerContentRepaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    TestAudioDevice device { 48000.0, 512 };
    auto engine = std::make_unique<TapeEngine>();
    engine->audioDeviceAboutToStart (&device);
    for (int track = 0; track < numTracks; ++track)
        engine->tracks[(size_t) track].outputMeter.store (0.3f + 0.15f * (float) track);

    TrackMixerPanel panel (*engine);
    panel.setSize (1072, 236);
    auto& content = panel.getContent();
    juce::Image image (juce::Image::ARGB, content.getWidth(), content.getHeight(), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        content.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (30, 60));
    }
}
BENCHMARK (BM_MixerContentRepaint)->Unit (benchmark::kMillisecond);
