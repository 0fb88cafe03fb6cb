// Where every strip and control of the mixer goes, as a table of viewport sizes; and the
// real panel putting its controls there.
#include "MixerRig.h"
#include "views/TrackMixerLayout.h"

#include <vector>

namespace
{
using R = juce::Rectangle<int>;

// At a content height of 208 (the panel's full 236 less its 14 px insets), with the row
// starting at x 0; a wider viewport moves every rectangle right by `left`.
struct Expected
{
    std::array<R, numTracks> trackStrips { R (0, 0, 83, 208), R (93, 0, 83, 208), R (186, 0, 83, 208), R (279, 0, 83, 208) };
    std::array<R, numTracks> faders { R (37, 16, 20, 110), R (130, 16, 20, 110), R (223, 16, 20, 110), R (316, 16, 20, 110) };
    std::array<R, numTracks> panKnobs { R (14, 140, 54, 54), R (107, 140, 54, 54), R (200, 140, 54, 54), R (293, 140, 54, 54) };
    std::array<R, numSends> sendStrips { R (372, 0, 136, 208), R (518, 0, 136, 208), R (664, 0, 136, 208) };
    // Send knobs of the first send, by track: two columns, two rows.
    std::array<R, numTracks> send1Knobs { R (382, 40, 54, 54), R (443, 40, 54, 54), R (382, 120, 54, 54), R (443, 120, 54, 54) };
    R exportArea { 810, 0, 234, 208 };
    R formatBox { 820, 54, 103, 28 }, rateBox { 931, 54, 103, 28 }, depthBox { 820, 110, 103, 28 }, tailBox { 931, 110, 103, 28 };
    R exportButton { 880, 160, 94, 28 };
    std::array<R, 4> cells { R (820, 38, 107, 56), R (927, 38, 107, 56), R (820, 94, 107, 56), R (927, 94, 107, 56) };
};

// A content height other than 208: the strips take it, and what stands on their bottom
// (the pan knobs, the Export button) moves with it.
Expected expectedAt (int contentHeight)
{
    Expected at;
    const auto lower = contentHeight - 208;
    for (auto& strip : at.trackStrips)
        strip.setHeight (contentHeight);
    for (auto& strip : at.sendStrips)
        strip.setHeight (contentHeight);
    at.exportArea.setHeight (contentHeight);
    for (auto& knob : at.panKnobs)
        knob.translate (0, lower);
    at.exportButton.translate (0, lower);
    return at;
}

struct WidthCase
{
    int viewportWidth;
    int left;          // the row's offset: centred when the viewport is wider than 1044
    int contentWidth;  // never narrower than the row
    int contentHeight; // the viewport's 208, less the scroll bar's 8 where it shows
    bool scrollBar;
};

const WidthCase widthCases[] = {
    { 900, 0, 1044, 200, true },    // narrower than the row: it scrolls, starting at x 0, above the bar
    { 1044, 0, 1044, 208, false },  // the main window's start size: exactly the row
    { 1200, 78, 1200, 208, false }, // centred
    { 1201, 78, 1201, 208, false }, // the odd pixel goes to the right
};
} // namespace

TEST (TrackMixerLayout, StripsAndControlsInAViewport208High)
{
    for (const auto& c : widthCases)
    {
        SCOPED_TRACE (c.viewportWidth);
        const auto at0 = expectedAt (c.contentHeight);
        const auto layout = layoutTrackMixer (c.viewportWidth, 208);
        const auto moved = [&c] (R r) { return r.translated (c.left, 0); };

        EXPECT_EQ (layout.content, R (0, 0, c.contentWidth, c.contentHeight));
        for (int track = 0; track < numTracks; ++track)
        {
            EXPECT_EQ (layout.tracks[(size_t) track].area, moved (at0.trackStrips[(size_t) track]));
            EXPECT_EQ (layout.tracks[(size_t) track].fader, moved (at0.faders[(size_t) track]));
            EXPECT_EQ (layout.tracks[(size_t) track].panKnob, moved (at0.panKnobs[(size_t) track]));
            // The three sends' knobs sit alike in their strips, 146 px apart.
            for (int send = 0; send < numSends; ++send)
                EXPECT_EQ (layout.sends[(size_t) send].knobs[(size_t) track],
                           moved (at0.send1Knobs[(size_t) track].translated (146 * send, 0)));
        }
        for (int send = 0; send < numSends; ++send)
            EXPECT_EQ (layout.sends[(size_t) send].area, moved (at0.sendStrips[(size_t) send]));

        const auto& block = layout.exportBlock;
        EXPECT_EQ (block.area, moved (at0.exportArea));
        EXPECT_EQ (block.formatBox, moved (at0.formatBox));
        EXPECT_EQ (block.rateBox, moved (at0.rateBox));
        EXPECT_EQ (block.depthBox, moved (at0.depthBox));
        EXPECT_EQ (block.tailBox, moved (at0.tailBox));
        EXPECT_EQ (block.exportButton, moved (at0.exportButton));
        for (size_t cell = 0; cell < block.cells.size(); ++cell)
            EXPECT_EQ (block.cells[cell], moved (at0.cells[cell]));
    }
}

TEST (TrackMixerLayout, ShortAndEmptyViewportsGiveNoNegativeSizes)
{
    // The scroll bar takes 8 px of a viewport narrower than the row.
    const struct { int width, height, contentHeight; } sizes[] = { { 0, 0, 1 }, { 300, 20, 12 }, { 900, 60, 52 }, { -40, -40, 1 } };
    for (const auto& [width, height, contentHeight] : sizes)
    {
        SCOPED_TRACE (juce::String (width) + " x " + juce::String (height));
        const auto layout = layoutTrackMixer (width, height);
        EXPECT_EQ (layout.content.getHeight(), contentHeight);
        EXPECT_EQ (layout.content.getWidth(), 1044);

        std::vector<R> all { layout.exportBlock.area, layout.exportBlock.formatBox, layout.exportBlock.exportButton };
        for (const auto& strip : layout.tracks)
            all.insert (all.end(), { strip.area, strip.fader, strip.panKnob });
        for (const auto& strip : layout.sends)
            all.insert (all.end(), strip.knobs.begin(), strip.knobs.end());
        all.insert (all.end(), layout.exportBlock.cells.begin(), layout.exportBlock.cells.end());
        for (const auto& r : all)
            EXPECT_TRUE (r.getWidth() >= 0 && r.getHeight() >= 0) << r.toString();
    }

    // Too short for two rows of boxes: the second row goes below the block, not over the first.
    const auto shortBlock = layoutTrackMixer (1044, 60).exportBlock;
    EXPECT_EQ (shortBlock.formatBox.getY(), 54);
    EXPECT_EQ (shortBlock.depthBox.getY(), 66);
}

TEST_F (MixerRig, TheControlsTakeTheirPlacesInTheViewport)
{
    for (const auto& c : widthCases)
    {
        SCOPED_TRACE (c.viewportWidth);
        makePanel (c.viewportWidth + 28, startHeight);
        const auto at0 = expectedAt (c.contentHeight);
        const auto moved = [&c] (R r) { return r.translated (c.left, 0); };

        EXPECT_EQ (panel->getViewport().getBounds(), R (14, 14, c.viewportWidth, 208));
        EXPECT_EQ (panel->getContent().getBounds(), R (0, 0, c.contentWidth, c.contentHeight));
        EXPECT_EQ (panel->getViewport().getHorizontalScrollBar().isVisible(), c.scrollBar);
        EXPECT_FALSE (panel->getViewport().getVerticalScrollBar().isVisible());

        for (int track = 0; track < numTracks; ++track)
        {
            EXPECT_EQ (panel->getLevelFader (track).getBounds(), moved (at0.faders[(size_t) track]));
            EXPECT_EQ (panel->getPanKnob (track).getBounds(), moved (at0.panKnobs[(size_t) track]));
            EXPECT_EQ (panel->getSendKnob (2, track).getBounds(), moved (at0.send1Knobs[(size_t) track].translated (292, 0)));
        }
        const auto boxes = panel->getExportBoxes();
        EXPECT_EQ (boxes.format.getBounds(), moved (at0.formatBox));
        EXPECT_EQ (boxes.rate.getBounds(), moved (at0.rateBox));
        EXPECT_EQ (boxes.depth.getBounds(), moved (at0.depthBox));
        EXPECT_EQ (boxes.tail.getBounds(), moved (at0.tailBox));
        EXPECT_EQ (panel->getExportButton().getBounds(), moved (at0.exportButton));
        for (auto* control : { (juce::Component*) &panel->getLevelFader (0), (juce::Component*) &boxes.tail,
                               (juce::Component*) &panel->getExportButton() })
            EXPECT_EQ (control->getParentComponent(), &panel->getContent());
    }
}

TEST_F (MixerRig, ATinyPanelLaysOutWithoutNegativeSizes)
{
    makePanel (20, 10);
    EXPECT_EQ (panel->getViewport().getBounds(), R (14, 14, 0, 0));
    EXPECT_EQ (panel->getContent().getBounds(), R (0, 0, 1044, 1));
}
