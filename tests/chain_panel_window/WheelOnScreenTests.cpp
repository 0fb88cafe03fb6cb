// A chain wider than its panel in a real window: wheel notches from the X server over each
// control of each face scroll the strip and leave every setting of the chain as it was.
#include "chain_panel/ChainParameterSnapshot.h"
#include "chain_panel/ShownControls.h"
#include "chain_panel_window/PanelWindow.h"

#include <optional>

namespace
{
// Counts the wheel events JUCE hands to one control or a part of it (the input box's label
// lies over the box), while it lives: the notch landed where it was meant to.
struct WheelCounter final : juce::MouseListener
{
    explicit WheelCounter (juce::Component& c) : control (c) { control.addMouseListener (this, true); }
    ~WheelCounter() override { control.removeMouseListener (this); }

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++count; }

    juce::Component& control;
    int count = 0;
};

// X11's wheel buttons: 4 turns up, 5 down.
const juce::String wheelUp = "4", wheelDown = "5";

struct WheelOnScreenTest : panelwindow::PanelWindowTest
{
    int room() { return probe.content().getWidth() - probe.viewport().getViewWidth(); }

    // The point of the control nearest its centre where the pointer meets the control itself
    // (a child or a neighbour may cover part of it); none when it is covered all over.
    std::optional<juce::Point<int>> uncoveredPoint (juce::Component& control)
    {
        std::optional<juce::Point<int>> best;
        const auto centre = control.getLocalBounds().getCentre();
        for (int y = 0; y < control.getHeight(); ++y)
            for (int x = 0; x < control.getWidth(); ++x)
            {
                const juce::Point<int> point (x, y);
                auto* hit = window.getComponentAt (window.getLocalPoint (&control, point));
                const auto onControl = hit == &control || control.isParentOf (hit);
                if (onControl && (! best || point.getDistanceFrom (centre) < best->getDistanceFrom (centre)))
                    best = point;
            }
        return best;
    }

    // Brings the control into view, moves the pointer onto it and turns the wheel by one notch
    // the way the strip can still go: down (on to the right) unless it is at its end.
    void notchOver (const ChainPanelProbe::Named& named, bool sendChainShown, int index)
    {
        SCOPED_TRACE (named.name);
        auto& control = *named.control;
        auto& viewport = probe.viewport();
        const auto start = juce::jlimit (0, room(), probe.inContent (control).getCentreX() - viewport.getViewWidth() / 2);
        viewport.setViewPosition (start, 0);
        const auto down = start < room();
        const auto before = snapshotOf (*engine, sendChainShown, index);

        const auto point = uncoveredPoint (control);
        ASSERT_TRUE (point.has_value()) << "covered by other controls";
        const auto onScreen = control.localPointToGlobal (*point);
        WheelCounter counter (control); // also shows that the point found is the control's
        ASSERT_EQ (testenv::xdotool ({ "mousemove", juce::String (onScreen.x), juce::String (onScreen.y) }), 0);
        ASSERT_EQ (testenv::xdotool ({ "click", down ? wheelDown : wheelUp }), 0);
        ASSERT_TRUE (testenv::pumpUntil ([&counter] { return counter.count > 0; })) << "the notch never reached the control";

        const auto moved = viewport.getViewPositionX() - start;
        EXPECT_TRUE (down ? moved > 0 : moved < 0) << "the strip moved by " << moved;
        EXPECT_EQ (describeChanges (before, snapshotOf (*engine, sendChainShown, index)), "");
    }

    void notchOverEveryControl (bool sendChainShown, int index)
    {
        ASSERT_GT (room(), 0) << "the chain fits its panel";
        for (const auto& named : shownStripControls (probe))
        {
            notchOver (named, sendChainShown, index);
            if (HasFatalFailure())
                return;
        }
    }
};
} // namespace

// The input strip and the eight faces of the dynamics, tone and echo modules.
TEST_F (WheelOnScreenTest, OverEveryControlOfATrackChainTheWheelScrollsTheStripOnly)
{
    for (auto type : { ModuleType::filter, ModuleType::eq, ModuleType::compressor, ModuleType::noiseGate,
                       ModuleType::limiter, ModuleType::saturation, ModuleType::delay, ModuleType::reverb })
        engine->addModule (ChainHandle::track (0), type);
    panel->setInputSources (TapeEngine::buildInputSourceList ({ "L", "R" }));
    panel->setTrackIndex (0);
    ASSERT_EQ (probe.activeCount(), 8);

    notchOverEveryControl (false, 0);
}

// The faces left over, on a send panel: a synced rate knob among them.
TEST_F (WheelOnScreenTest, OverEveryControlOfASendChainTheWheelScrollsTheStripOnly)
{
    for (auto type : { ModuleType::chorus, ModuleType::phaser, ModuleType::utility, ModuleType::spectrumAnalyzer })
        engine->addModule (ChainHandle::send (1), type);
    sendChain (1).chorusSync[0].store (true);
    panel->setSendIndex (1);
    ASSERT_EQ (probe.activeCount(), 4);

    notchOverEveryControl (true, 1);
}

// Five notches over the Compressor's Attack knob, as a person turns the wheel to see the rest
// of the chain: the strip goes to its end and the attack stays at 10 ms.
TEST_F (WheelOnScreenTest, FiveNotchesOverAKnobScrollTheStripAndLeaveTheKnob)
{
    for (auto type : { ModuleType::eq, ModuleType::compressor, ModuleType::delay, ModuleType::chorus })
        engine->addModule (ChainHandle::track (0), type);
    panel->setInputSources (TapeEngine::buildInputSourceList ({ "L", "R" }));
    panel->setTrackIndex (0);
    ASSERT_EQ (probe.activeCount(), 4);
    auto& viewport = probe.viewport();
    ASSERT_GT (room(), 0) << "the chain fits its panel";
    viewport.setViewPosition (0, 0);
    const auto before = snapshotOf (*engine, false, 0);
    ASSERT_FLOAT_EQ (trackChain (0).compressorAttack[1].load(), 10.0f);

    const auto attack = probe.compressorControl (1, 2).getScreenBounds().getCentre();
    ASSERT_EQ (testenv::xdotool ({ "mousemove", juce::String (attack.x), juce::String (attack.y) }), 0);
    ASSERT_EQ (testenv::xdotool ({ "click", "--repeat", "5", "--delay", "30", wheelDown }), 0);
    EXPECT_TRUE (testenv::pumpUntil ([&] { return viewport.getViewPositionX() == room(); }))
        << "the strip stopped at " << viewport.getViewPositionX() << " of " << room();

    ASSERT_TRUE (testenv::eventsSentSoFarHandled()); // every notch read
    EXPECT_FLOAT_EQ (trackChain (0).compressorAttack[1].load(), 10.0f);
    EXPECT_EQ (describeChanges (before, snapshotOf (*engine, false, 0)), "");
}
