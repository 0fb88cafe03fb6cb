// How small the main component may get before its parts lie on one another.
#include "views/MainComponentLayout.h"
#include "views/SmallestWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> describe (const std::vector<LayoutClash>& clashes)
{
    std::vector<std::string> texts;
    for (const auto& clash : clashes)
        texts.push_back ((clash.part + " / " + clash.other).toStdString());
    return texts;
}

bool contains (const std::vector<std::string>& texts, const std::string& text)
{
    return std::find (texts.begin(), texts.end(), text) != texts.end();
}
} // namespace

// Worked out by hand. Width: the counter's box ends at x 292 of the tape view; the left reel
// (radius 78, its stroke 2 px more) is centred 120 px left of the header's centre, which lies
// at W / 2 + 24 for a content width W = view width - 48, the view 28 px narrower than the
// window. 292 <= W / 2 + 24 - 200 first holds at W = 936: a window 1012 wide.
// Height: a lane's 52 px of buttons (the smallest controls) stand clear of its outline from a
// lane 54 px high, a lane pitch of 64: lanes 272 px high in all, a content height of 470
// (198 for the header above them), a view of 518, and with the tab strip and the 236 px
// panels, a window 808 high.
TEST (SmallestWindow, TheLayoutHoldsAtTheLimitAndClashesOnePixelBelowIt)
{
    const auto smallest = smallestTidyMainComponent();
    EXPECT_EQ (smallest.width, 1012);
    EXPECT_EQ (smallest.height, 808);
    EXPECT_LE (smallest.width, mainComponentStartWidth);
    EXPECT_LE (smallest.height, mainComponentStartHeight);

    const struct
    {
        const char* name;
        int width, height;
        std::vector<std::string> clashes;
    } rows[] = {
        { "the start size", mainComponentStartWidth, mainComponentStartHeight, {} },
        { "the limit", smallest.width, smallest.height, {} },
        { "one pixel narrower", smallest.width - 1, smallest.height, { "the counter / the left reel" } },
        { "one pixel lower", smallest.width, smallest.height - 1,
          { "lane 1's buttons / lane 1", "lane 2's buttons / lane 2", "lane 3's buttons / lane 3", "lane 4's buttons / lane 4" } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (describe (findLayoutClashes (row.width, row.height)), row.clashes);
    }
}

// The size a window fell apart at: the reels over the counter and the transport, the lanes'
// buttons out of their lanes and over one another, the tab row over the settings button.
TEST (SmallestWindow, ClashesAt800By650)
{
    const auto clashes = describe (findLayoutClashes (800, 650));
    for (const auto* expected : { "the counter / the left reel", "the right reel / the reverse button",
                                  "lane 1's buttons / lane 1", "lane 4's buttons / lane 4" })
        EXPECT_TRUE (contains (clashes, expected)) << expected;

    const auto narrow = describe (findLayoutClashes (560, mainComponentStartHeight));
    EXPECT_TRUE (contains (narrow, "tab 5 / the settings button"));
}

// From the limit up to a large screen's size, one dimension at a time at the other's limit:
// the layout holds at every size the window can take.
TEST (SmallestWindow, NothingClashesAtAnySizeAboveTheLimit)
{
    const auto smallest = smallestTidyMainComponent();
    for (int width = smallest.width; width <= 2600; ++width)
        ASSERT_EQ (describe (findLayoutClashes (width, smallest.height)), std::vector<std::string> {}) << width << " wide";
    for (int height = smallest.height; height <= 1600; ++height)
        ASSERT_EQ (describe (findLayoutClashes (smallest.width, height)), std::vector<std::string> {}) << height << " high";
}
