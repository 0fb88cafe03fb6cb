// A chain wider than its panel in a real window: the scroll bar makes the faces shorter, and a
// click from the X server on a Delay's sync button still reaches the button, not the knob above.
#include "chain_panel/ChainParameterSnapshot.h"
#include "chain_panel_window/PanelWindow.h"

namespace
{
// Counts the presses JUCE hands to one control while it lives.
struct PressCounter final : juce::MouseListener
{
    explicit PressCounter (juce::Component& c) : control (c) { control.addMouseListener (this, true); }
    ~PressCounter() override { control.removeMouseListener (this); }

    void mouseDown (const juce::MouseEvent&) override { ++count; }

    juce::Component& control;
    int count = 0;
};
} // namespace

using SyncButtonOnScreenTest = panelwindow::PanelWindowTest;

TEST_F (SyncButtonOnScreenTest, AClickOnADelaysSyncButtonInAScrolledStripTogglesSyncOnly)
{
    for (auto type : { ModuleType::spectrumAnalyzer, ModuleType::spectrumAnalyzer, ModuleType::delay })
        engine->addModule (ChainHandle::send (2), type);
    panel->setSendIndex (2);
    ASSERT_EQ (probe.activeCount(), 3);
    auto& viewport = probe.viewport();
    const auto room = probe.content().getWidth() - viewport.getViewWidth();
    ASSERT_GT (room, 0) << "the chain fits its panel";
    ASSERT_TRUE (viewport.getHorizontalScrollBar().isVisible());
    viewport.setViewPosition (room, 0); // the Delay, last, in view
    testenv::pumpFor (50);

    const auto slot = probe.activeSlots()[2];
    auto& chain = sendChain (2);
    ASSERT_TRUE (chain.delaySync[slot].load()); // a new Delay follows the tempo
    const auto before = snapshotOf (*engine, true, 2);
    PressCounter onTimeKnob (probe.delayKnob (slot, 0));
    PressCounter onButton (probe.delaySyncButton (slot));

    panelwindow::clickAt (probe.delaySyncButton (slot));
    ASSERT_TRUE (testenv::pumpUntil ([&] { return onButton.count > 0 || onTimeKnob.count > 0; }))
        << "the click reached neither the sync button nor the time knob";
    EXPECT_TRUE (testenv::pumpUntil ([&] { return ! chain.delaySync[slot].load(); }))
        << "the Delay still follows the tempo after the click";

    EXPECT_EQ (onTimeKnob.count, 0) << "the time knob took the click";
    EXPECT_EQ (describeChanges (before, snapshotOf (*engine, true, 2)),
               "DelaySync[" + std::to_string (slot) + "]: 1.000000 -> 0.000000\n");
}
