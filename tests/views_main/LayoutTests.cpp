/*
 * Checks where the main component places its children at several window sizes, how the tab row
 * switches panels and colours the selected tab, and how the panels show their chains. The layout
 * expectations come from a table of hand-worked rectangles, one per size, and each size is applied
 * with setSize before the bounds are read. The tab test clicks each tab through its onClick
 * handler and then checks every tab and panel. The chain test sets each track apart in the engine,
 * then moves the selected track and reads the pre-tape panel through a probe.
 */
#include "MainComponentRig.h"

#include "theme/AppColours.h"
#include "chain_panel/ChainPanelProbe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Rect = juce::Rectangle<int>;

// One window size and the bounds every child must get at that size.
struct LayoutCase
{
    int width, height;
    // All panels share one rectangle; only visibility tells them apart.
    Rect tapeView, panels;
    // Indexed by panel number, in tab order from left to right.
    std::array<Rect, numPanels> tabs;
    Rect settingsButton, helpButton;
};

// Worked out by hand: 14 px margins, panels at most 236 px high at the bottom, a 26 px
// tab strip above them, a 464 px tab row centred on the inner area.
const LayoutCase layoutCases[] = {
    { 1100, 920, { 14, 14, 1072, 630 }, { 14, 670, 1072, 236 },
      { Rect { 318, 645, 98, 24 }, { 424, 645, 82, 24 }, { 514, 645, 84, 24 }, { 606, 645, 84, 24 }, { 698, 645, 84, 24 } },
      { 1030, 645, 24, 24 }, { 1062, 645, 24, 24 } },
    { 1300, 1000, { 14, 14, 1272, 710 }, { 14, 750, 1272, 236 },
      { Rect { 418, 725, 98, 24 }, { 524, 725, 82, 24 }, { 614, 725, 84, 24 }, { 706, 725, 84, 24 }, { 798, 725, 84, 24 } },
      { 1230, 725, 24, 24 }, { 1262, 725, 24, 24 } },
    // No inner height: everything gets zero height, the row sits 12 px above the inner top.
    { 1100, 20, { 14, 14, 1072, 0 }, { 14, 14, 1072, 0 },
      { Rect { 318, 2, 98, 24 }, { 424, 2, 82, 24 }, { 514, 2, 84, 24 }, { 606, 2, 84, 24 }, { 698, 2, 84, 24 } },
      { 1030, 2, 24, 24 }, { 1062, 2, 24, 24 } },
    // Narrow: the row runs off the left edge, unclamped.
    { 200, 920, { 14, 14, 172, 630 }, { 14, 670, 172, 236 },
      { Rect { -132, 645, 98, 24 }, { -26, 645, 82, 24 }, { 64, 645, 84, 24 }, { 156, 645, 84, 24 }, { 248, 645, 84, 24 } },
      { 130, 645, 24, 24 }, { 162, 645, 24, 24 } },
};
} // namespace

// Starts at the default size, then applies each table row in turn, so each row also checks a
// resize from the previous size.
TEST_F (MainComponentRig, ChildrenAreLaidOutAtEverySize)
{
    EXPECT_EQ (main->getBounds(), Rect (0, 0, 1100, 920)) << "the start size";

    for (const auto& c : layoutCases)
    {
        // Names the size in any failure so the failing row can be found.
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height));
        main->setSize (c.width, c.height);

        EXPECT_EQ (main->getTapeView().getBounds(), c.tapeView);
        for (int panel = 0; panel < numPanels; ++panel)
        {
            EXPECT_EQ (main->getPanel (panel).getBounds(), c.panels) << "panel " << panel;
            // The cast is needed because std::array is indexed by size_t.
            EXPECT_EQ (main->getTabButton (panel).getBounds(), c.tabs[(size_t) panel]) << "tab " << panel;
        }
        EXPECT_EQ (main->getSettingsButton().getBounds(), c.settingsButton);
        EXPECT_EQ (main->getHelpButton().getBounds(), c.helpButton);
    }
}

// Walks every tab and checks that exactly one panel is visible and only its tab is coloured as
// selected.
TEST_F (MainComponentRig, EachTabShowsItsPanelAndLightsOnlyItself)
{
    const char* texts[] = { "PRE-TAPE", "MIXER", "SEND 1", "SEND 2", "SEND 3" };
    // Each tab is connected only toward the neighbours it has, so the first joins on its right,
    // the last on its left and the middle three on both sides.
    const int edges[] = { juce::Button::ConnectedOnRight,
                          juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight,
                          juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight,
                          juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight,
                          juce::Button::ConnectedOnLeft };
    // Holds each panel in tab order, so it can be compared by index with the active panel.
    juce::Component* shown[] = { &main->getPreTapeChain(), &main->getMixerPanel(), &main->getSendChain (0),
                                 &main->getSendChain (1), &main->getSendChain (2) };

    EXPECT_EQ (main->getActivePanel(), Panel::preTape) << "at start";

    // From right to left, so each panel is switched to from another one.
    for (int panel = numPanels; --panel >= 0;)
    {
        SCOPED_TRACE (texts[panel]);
        // Calls the click handler directly, which needs no mouse or visible window.
        main->getTabButton (panel).onClick(); // what a click on the tab runs
        // An assert, so a failed switch stops before the per-tab checks that would all fail with
        // it.
        ASSERT_EQ (main->getActivePanel(), panel);

        for (int other = 0; other < numPanels; ++other)
        {
            EXPECT_EQ (shown[other]->isVisible(), other == panel) << texts[other];
            auto& tab = main->getTabButton (other);
            EXPECT_EQ (tab.getButtonText(), texts[other]);
            EXPECT_EQ (tab.getConnectedEdgeFlags(), edges[other]);
            EXPECT_FALSE (tab.getClickingTogglesState()) << "plain push buttons";

            // The selected tab is drawn inverted, with a white face and background-coloured text.
            // Both the on and off colour ids get the same colour, so the look depends only on the
            // selection and never on a toggle state.
            const auto selected = other == panel;
            const auto face = selected ? AppColours::white : AppColours::background;
            const auto text = selected ? AppColours::background : AppColours::white;
            EXPECT_EQ (tab.findColour (juce::TextButton::buttonColourId), face) << texts[other];
            EXPECT_EQ (tab.findColour (juce::TextButton::buttonOnColourId), face) << texts[other];
            EXPECT_EQ (tab.findColour (juce::TextButton::textColourOffId), text) << texts[other];
            EXPECT_EQ (tab.findColour (juce::TextButton::textColourOnId), text) << texts[other];
        }
    }
}

TEST_F (MainComponentRig, PanelsShowTheirChainsAndPreTapeFollowsTheSelectedTrack)
{
    // At the start the pre-tape panel shows track 0's chain, and each send panel shows its own
    // send.
    EXPECT_TRUE (main->getPreTapeChain().isTrackChain());
    EXPECT_EQ (main->getPreTapeChain().getTrackIndex(), 0);
    for (int send = 0; send < numSends; ++send)
    {
        EXPECT_FALSE (main->getSendChain (send).isTrackChain());
        EXPECT_EQ (main->getSendChain (send).getSendIndex(), send);
    }

    // Each track its own chain, gain and source, so a panel left on the old track shows.
    const std::array<ModuleType, numTracks> modules { ModuleType::eq, ModuleType::delay, ModuleType::filter,
                                                      ModuleType::reverb };
    // Each track gets a different module, a gain of 0.25 times its number plus one, and the next
    // track's output as its source. With four tracks, track 3 gets gain 1.0 and wraps round to
    // track 0's output.
    for (int track = 0; track < numTracks; ++track)
    {
        engine().addModule (ChainHandle::track (track), modules[(size_t) track]);
        engine().setInputGain (track, 0.25f * (float) (track + 1));
        engine().setInputSource (track, InputSource::trackOutput + (track + 1) % numTracks);
    }

    ChainPanelProbe preTape { main->getPreTapeChain() };
    auto& sources = preTape.inputSourceBox();
    for (const int track : { 2, 3, 0 })
    {
        SCOPED_TRACE ("track " + std::to_string (track));
        // The pre-tape panel must follow the tape view's selection with no further call.
        main->getTapeView().setSelectedTrack (track);
        EXPECT_EQ (main->getPreTapeChain().getTrackIndex(), track);
        EXPECT_EQ (preTape.activeTypes(), std::vector<int> { (int) modules[(size_t) track] });
        EXPECT_FLOAT_EQ ((float) preTape.inputGainKnob().getValue(), engine().getInputGain (track));
        // The box shows one-based track names. Track 2 reads track 3's output, so it shows "Track
        // 4", and with four tracks, track 3 wraps round to "Track 1".
        EXPECT_EQ (sources.getText(), "Track " + juce::String ((track + 1) % numTracks + 1));
    }

    // Without a device the list holds only the track outputs and the master mix.
    ASSERT_EQ (sources.getNumItems(), numTracks + 1);
    // The master mix comes after all the track outputs, at index numTracks.
    EXPECT_EQ (sources.getItemText (numTracks), "Master");
    for (int send = 0; send < numSends; ++send)
        EXPECT_EQ (ChainPanelProbe { main->getSendChain (send) }.inputSourceBox().getNumItems(), 0)
            << "send panels never get a list";
}
