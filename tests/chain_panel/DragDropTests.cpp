// Reordering by drag and drop, driven through the content's own drop-target calls as the
// framework makes them; the result read from the engine's slot types.
#include "chain_panel/ChainPanelProbe.h"

#include "theme/AppColours.h"

#include <algorithm>

namespace
{
constexpr int F = 1, E = 2, U = 12; // filter, EQ, utility

using Details = juce::DragAndDropTarget::SourceDetails;

// A send panel showing a filter, an EQ and a utility with gaps between them (slots 0, 2 and
// 4): faces at 0..166, 176..456 and 466..566 of the content.
struct DropTest : ChainPanelTest
{
    void SetUp() override
    {
        setTypes (sendChain (1), { F, 0, E, 0, U });
        panel->setSendIndex (1);
        ASSERT_EQ (probe.activeSlots(), (std::vector<int> { 0, 2, 4 }));
    }

    Details fromHandle (int slot, int x) { return { slot, &probe.dragHandle (slot), { x, 100 } }; }
};
} // namespace

// Only an int 0..7 that comes from that slot's handle of this very panel is taken.
TEST_F (DropTest, OnlyItsOwnHandlesAreTaken)
{
    auto otherPanel = makePanel();
    setTypes (sendChain (2), { F, 0, E, 0, U });
    otherPanel->setSendIndex (2);
    ChainPanelProbe other { *otherPanel };

    struct Row
    {
        const char* what;
        juce::var description;
        juce::Component* source;
        bool taken;
    };
    const Row rows[] = {
        { "its own handle", 2, &probe.dragHandle (2), true },
        { "slot 8", 8, &probe.dragHandle (2), false },
        { "slot -1", -1, &probe.dragHandle (2), false },
        { "a text", "2", &probe.dragHandle (2), false },
        { "a double", 2.0, &probe.dragHandle (2), false },
        { "nothing", juce::var(), &probe.dragHandle (2), false },
        { "another panel's handle", 2, &other.dragHandle (2), false },
        { "another slot's handle", 2, &probe.dragHandle (4), false },
        { "no source", 2, nullptr, false },
        { "some other component", 2, &probe.filterKnob (0), false },
    };

    auto& content = probe.content();
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const Details details { row.description, row.source, { 900, 100 } };
        EXPECT_EQ (content.isInterestedInDragSource (details), row.taken);

        // Dropped all the same (as the framework never would), a refused drag moves nothing.
        setTypes (sendChain (1), { F, 0, E, 0, U });
        panel->refreshFromEngine();
        content.itemDropped (details);
        EXPECT_EQ (typesOf (sendChain (1)), row.taken ? (std::vector<int> { F, 0, 0, U, E, 0, 0, 0 })
                                                      : (std::vector<int> { F, 0, E, 0, U, 0, 0, 0 }));
        EXPECT_EQ (typesOf (sendChain (2)), (std::vector<int> { F, 0, E, 0, U, 0, 0, 0 }));
    }
}

// While a face is dragged over the content, a white line marks where it would land.
TEST_F (DropTest, TheMarkerFollowsThePointer)
{
    auto& content = probe.content();
    const auto markerShown = [&content] (int x)
    {
        const auto image = content.createComponentSnapshot (content.getLocalBounds(), false);
        return image.getPixelAt (x, 150) == AppColours::white;
    };
    ASSERT_FALSE (markerShown (171)); // the gap between the first two faces

    content.itemDragEnter (fromHandle (0, 100));
    EXPECT_EQ (content.dropIndex, 0);
    content.itemDragMove (fromHandle (0, 300));
    EXPECT_EQ (content.dropIndex, 1);
    EXPECT_TRUE (markerShown (171));
    EXPECT_TRUE (markerShown (170)); // 2 px wide
    EXPECT_FALSE (markerShown (461));

    content.itemDragMove (fromHandle (0, 700));
    EXPECT_EQ (content.dropIndex, 3);
    EXPECT_TRUE (markerShown (571));
    EXPECT_FALSE (markerShown (171));

    content.itemDragExit (fromHandle (0, 700));
    EXPECT_EQ (content.dropIndex, -1);
    EXPECT_FALSE (markerShown (571));
}

// The dragged module lands before the face under the pointer, or last beyond the last face;
// the gaps between move with the slots they lie between.
TEST_F (DropTest, ADropMovesTheModuleBeforeTheFaceUnderThePointer)
{
    struct Row
    {
        const char* what;
        int slot;
        int x;
        std::vector<int> after;
    };
    const Row rows[] = {
        { "the filter onto the utility", 0, 500, { 0, E, F, 0, U, 0, 0, 0 } },
        { "the filter beyond the last face", 0, 900, { 0, E, 0, U, F, 0, 0, 0 } },
        { "the utility onto the filter", 4, 100, { U, F, 0, E, 0, 0, 0, 0 } },
        { "the utility into the gap after the filter", 4, 171, { F, 0, U, E, 0, 0, 0, 0 } },
        { "the EQ onto the utility: where it is", 2, 470, { F, 0, E, 0, U, 0, 0, 0 } },
        { "the filter onto itself", 0, 100, { F, 0, E, 0, U, 0, 0, 0 } },
    };

    auto& content = probe.content();
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        setTypes (sendChain (1), { F, 0, E, 0, U });
        panel->refreshFromEngine();
        engine->setUtilityGain (ChainHandle::send (1), 4, -6.0f); // not refreshed yet

        content.itemDragEnter (fromHandle (row.slot, row.x));
        content.itemDropped (fromHandle (row.slot, row.x));
        EXPECT_EQ (typesOf (sendChain (1)), row.after);
        EXPECT_EQ (content.dropIndex, -1);

        // The panel shows the chain as it now is, also when nothing moved.
        EXPECT_EQ (probe.activeTypes().size(), 3u);
        const auto utility = std::find (row.after.begin(), row.after.end(), U) - row.after.begin();
        EXPECT_TRUE (probe.utilityKnob ((int) utility, 0).isVisible());
        EXPECT_DOUBLE_EQ (probe.utilityKnob ((int) utility, 0).getValue(), -6.0);
    }
}

// A drop whose module has left the panel's list meanwhile (a refresh during the drag) moves
// nothing, and the marker goes.
TEST_F (DropTest, ADropOfAModuleNoLongerShownMovesNothing)
{
    auto& content = probe.content();
    const auto drag = fromHandle (0, 500); // from the face the refresh retires
    content.itemDragEnter (drag);
    engine->removeModule (ChainHandle::send (1), 0);
    panel->refreshFromEngine();

    content.itemDropped (drag);
    EXPECT_EQ (typesOf (sendChain (1)), (std::vector<int> { 0, 0, E, 0, U, 0, 0, 0 }));
    EXPECT_EQ (content.dropIndex, -1);
}

TEST_F (ChainPanelTest, TheDropIndexOfThePanelsFaces)
{
    setTypes (trackChain (0), { F, E });
    panel->setTrackIndex (0);
    EXPECT_EQ (panel->getDropIndexAt (124), 0);
    EXPECT_EQ (panel->getDropIndexAt (301), 1); // 130 + 166 + 5
    EXPECT_EQ (panel->getDropIndexAt (900), 2);
    EXPECT_EQ (panel->getDropMarkerX (0), 125);
    EXPECT_EQ (panel->getDropMarkerX (2), 591); // 306 + 280 + 5

    setTypes (trackChain (0), {});
    panel->refreshFromEngine();
    EXPECT_EQ (panel->getDropIndexAt (900), 0);
    EXPECT_EQ (panel->getDropMarkerX (1), 0);
}
