// One full repaint of a chain panel at the main window's size, its PRE-TAPE chain holding eight
// modules of different types (the moving Chorus and Phaser, the Spectrum among them), with
// live meters and bands; the same chain with every face in view; and one tick of the panel's
// 16 ms timer. On JUCE's software renderer, the repaint should stay well under the period.
#include "BenchSupport.h"

#include "theme/AppLookAndFeel.h"
#include "views/chain/ChainPanel.h"
#include "support/AllocationCounter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace
{
struct ChainPanelScene
{
    juce::ScopedJuceInitialiser_GUI gui;
    AppLookAndFeel look;
    std::unique_ptr<TapeEngine> engine = std::make_unique<TapeEngine>();
    double nowMs = 1000.0;
    std::unique_ptr<ChainPanel> panel;

    explicit ChainPanelScene (int width)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
        for (auto type : { ModuleType::chorus, ModuleType::phaser, ModuleType::spectrumAnalyzer, ModuleType::eq,
                           ModuleType::compressor, ModuleType::filter, ModuleType::delay, ModuleType::reverb })
            engine->addModule (ChainHandle::track (0), type);

        // The meters and the spectrum as a running chain leaves them.
        auto& chain = *engine->getChain (ChainHandle::track (0));
        for (int slot = 0; slot < numSlots; ++slot)
        {
            chain.slotInputMeter[(size_t) slot].store (0.6f);
            chain.slotOutputMeter[(size_t) slot].store (0.4f);
        }
        auto& analyser = chain.analyserStates[2];
        for (int i = 0; i < AnalyserState::fftSize; ++i)
        {
            const auto x = 0.5f * std::sin (0.05f * (float) i) + 0.05f * std::sin (1.3f * (float) i);
            analyser.process (0, x, 48000.0);
            analyser.process (1, x, 48000.0);
        }

        panel = std::make_unique<ChainPanel> (*engine, [this] { return nowMs; });
        panel->setTrackIndex (0);
        panel->setSize (width, 236);
    }

    ~ChainPanelScene()
    {
        panel.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // The content: what the faces are painted on, under the controls.
    juce::Component& content() const
    {
        return *dynamic_cast<juce::Viewport&> (*panel->getChildComponent (0)).getViewedComponent();
    }

    // Times `paintOnce` after a tick of the clock (the pictures move between repaints, as on
    // screen) and reports how many heap allocations and frees one paint makes.
    template <typename Paint>
    void run (benchmark::State& state, juce::Component& painted, Paint&& paintOnce)
    {
        juce::Image image (juce::Image::ARGB, painted.getWidth(), painted.getHeight(), true, juce::SoftwareImageType());
        std::size_t allocations = 0;
        for (auto _ : state)
        {
            nowMs += 16.0;
            panel->timerCallback();
            juce::Graphics g (image);
            allocation::resetCount();
            {
                const allocation::ScopedCount counting;
                paintOnce (g);
            }
            allocations += allocation::count();
            benchmark::DoNotOptimize (image.getPixelAt (300, 60));
        }
        state.counters["allocs_and_frees"] = benchmark::Counter ((double) allocations / (double) state.iterations());
    }
};
} // namespace

// As the main window shows it: 1072 px wide, the chain scrolled to its start.
static void BM_ChainPanelRepaint (benchmark::State& state)
{
    ChainPanelScene scene (1072);
    scene.run (state, *scene.panel, [&scene] (juce::Graphics& g) { scene.panel->paintEntireComponent (g, false); });
}
BENCHMARK (BM_ChainPanelRepaint)->Unit (benchmark::kMillisecond);

// Wide enough that all eight faces are in view.
static void BM_ChainPanelRepaintAllFaces (benchmark::State& state)
{
    ChainPanelScene scene (2600);
    scene.run (state, *scene.panel, [&scene] (juce::Graphics& g) { scene.panel->paintEntireComponent (g, false); });
}
BENCHMARK (BM_ChainPanelRepaintAllFaces)->Unit (benchmark::kMillisecond);

// The faces alone, all eight in view, without the controls over them.
static void BM_ChainPanelFacesOnly (benchmark::State& state)
{
    ChainPanelScene scene (2600);
    auto& content = scene.content();
    auto& panel = *scene.panel;
    scene.run (state, content, [&content, &panel] (juce::Graphics& g)
    {
        content.paint (g);
        for (auto slot : panel.getActiveSlots())
        {
            auto& face = *panel.getFace (slot);
            const juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (face.getBounds());
            g.setOrigin (face.getPosition());
            face.paint (g);
        }
    });
}
BENCHMARK (BM_ChainPanelFacesOnly)->Unit (benchmark::kMillisecond);

static void BM_ChainPanelTimerTick (benchmark::State& state)
{
    ChainPanelScene scene (1072);
    for (auto _ : state)
    {
        scene.nowMs += 16.0;
        scene.panel->timerCallback();
    }
}
BENCHMARK (BM_ChainPanelTimerTick)->Unit (benchmark::kMicrosecond);
