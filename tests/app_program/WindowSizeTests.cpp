// The program's window made smaller from outside, as a window manager's frame drag or a
// tiling rule would: it gets no smaller than the size at which its layout holds.
#include "ProgramRig.h"

#include "views/SmallestWindow.h"

TEST_F (ProgramRig, TheWindowGetsNoSmallerThanItsLayoutHolds)
{
    auto& program = startProgram();
    const auto windows = waitForMainWindows (1);
    ASSERT_EQ (windows.size(), 1u);
    const auto window = windows[0];
    const auto smallest = smallestTidyMainComponent();

    const struct
    {
        int askedWidth, askedHeight, width, height;
    } rows[] = {
        { 1050, 850, 1050, 850 },                         // above the limit: as asked
        { 600, 400, smallest.width, smallest.height },    // the 800 x 650 that fell apart, and less
        { 900, 880, smallest.width, 880 },                // too narrow only
        { 1080, 700, 1080, smallest.height },             // too low only
        { startWidth, startHeight, startWidth, startHeight },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.askedWidth) + " x " + juce::String (row.askedHeight) + " asked");
        ASSERT_EQ (testenv::xdotool ({ "windowsize", juce::String ((juce::int64) window), juce::String (row.askedWidth),
                                       juce::String (row.askedHeight) }),
                   0);
        juce::Rectangle<int> area;
        EXPECT_TRUE (testenv::pumpUntil ([&]
        {
            area = testenv::clientArea (window);
            return area.getWidth() == row.width && area.getHeight() == row.height;
        })) << "the window is " << area.getWidth() << " x " << area.getHeight() << ", not " << row.width << " x " << row.height;
        EXPECT_TRUE (testenv::waitUntilSettled (window));
        area = testenv::clientArea (window);
        EXPECT_EQ (area.getWidth(), row.width);
        EXPECT_EQ (area.getHeight(), row.height);
    }

    closeAndExpectCleanExit (window, program);
}
