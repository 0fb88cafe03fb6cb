// The wheel over a chain wider than its panel: whatever control lies under the pointer, the
// strip scrolls and no setting of the chain changes.
#include "chain_panel/ChainPanelProbe.h"
#include "chain_panel/ChainParameterSnapshot.h"
#include "chain_panel/ShownControls.h"

namespace
{
struct WheelKind
{
    const char* what;
    float deltaX, deltaY;
};

// A mouse wheel gives vertical steps (JUCE's X11 peer: 50/256 a notch); a trackpad also
// gives sideways ones.
const WheelKind wheelKinds[] = {
    { "a notch down", 0.0f, -50.0f / 256.0f },
    { "a notch up", 0.0f, 50.0f / 256.0f },
    { "a trackpad sideways", -0.1f, 0.0f },
};

// Which way the strip moves: the content slides with the fingers, a notch down shows what
// lies to the right.
int expectedDirection (const WheelKind& wheel)
{
    const auto delta = wheel.deltaX != 0.0f ? wheel.deltaX : wheel.deltaY;
    return delta < 0.0f ? 1 : -1;
}

// Hands the wheel to a control as JUCE does to the component under the pointer.
void turnWheelOver (juce::Component& control, const WheelKind& kind)
{
    const auto centre = control.getLocalBounds().getCentre().toFloat();
    const auto time = juce::Time::getCurrentTime();
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), centre, {},
                                  juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                  juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                  juce::MouseInputSource::defaultTiltY, &control, &control, time, centre, time, 0, false);
    juce::MouseWheelDetails wheel {};
    wheel.deltaX = kind.deltaX;
    wheel.deltaY = kind.deltaY;
    control.mouseWheelMove (event, wheel);
}

struct WheelTest : ChainPanelTest
{
    void expectTheWheelScrollsOnly (bool sendChainShown, int index, int knobsAndSliders)
    {
        auto& viewport = probe.viewport();
        const auto room = probe.content().getWidth() - viewport.getViewWidth();
        ASSERT_GT (room, 200) << "the chain fits its panel";
        ASSERT_TRUE (viewport.getHorizontalScrollBar().isVisible());

        const auto shown = shownStripControls (probe);
        int sliders = 0;
        for (const auto& named : shown)
            sliders += dynamic_cast<juce::Slider*> (named.control) != nullptr ? 1 : 0;
        EXPECT_EQ (sliders, knobsAndSliders) << "a face's knobs are missing";

        for (const auto& kind : wheelKinds)
            for (const auto& named : shown)
            {
                SCOPED_TRACE (named.name + ", " + kind.what);
                viewport.setViewPosition (room / 2, 0);
                const auto before = snapshotOf (*engine, sendChainShown, index);

                turnWheelOver (*named.control, kind);

                const auto moved = viewport.getViewPositionX() - room / 2;
                EXPECT_EQ (juce::jlimit (-1, 1, moved), expectedDirection (kind)) << "moved by " << moved;
                EXPECT_EQ (describeChanges (before, snapshotOf (*engine, sendChainShown, index)), "");
            }
    }
};
} // namespace

TEST_F (WheelTest, OverEveryControlOfATrackChainTheWheelScrollsTheStripOnly)
{
    for (auto type : { ModuleType::filter, ModuleType::eq, ModuleType::compressor, ModuleType::noiseGate,
                       ModuleType::limiter, ModuleType::saturation, ModuleType::delay, ModuleType::reverb })
        engine->addModule (ChainHandle::track (1), type);
    auto& chain = trackChain (1);
    chain.delaySync[6].store (false); // its time knob free; the send chain's Delay keeps it synced
    panel->setInputSources (TapeEngine::buildInputSourceList ({ "L", "R" }));
    panel->setTrackIndex (1);
    ASSERT_EQ (probe.activeCount(), 8);

    // Input gain 1, filter 1, EQ 6 gains and 6 Qs, compressor 5, gate 4, limiter 2,
    // saturation 1, delay 3, reverb 3.
    expectTheWheelScrollsOnly (false, 1, 32);
}

TEST_F (WheelTest, OverEveryControlOfASendChainTheWheelScrollsTheStripOnly)
{
    for (auto type : { ModuleType::chorus, ModuleType::phaser, ModuleType::utility, ModuleType::spectrumAnalyzer,
                       ModuleType::delay })
        engine->addModule (ChainHandle::send (2), type);
    auto& chain = sendChain (2);
    chain.phaserSync[1].store (true); // the rate knob picking a division
    panel->setSendIndex (2);
    ASSERT_EQ (probe.activeCount(), 5);

    expectTheWheelScrollsOnly (true, 2, 5 + 5 + 2 + 3); // chorus, phaser, utility, delay
}
