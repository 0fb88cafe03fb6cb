#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Where the main component's layout stops holding as it gets smaller, worked out from the
// layouts of its parts alone (the main component's, the tape view's, the mixer's and the
// chain panels'). Pure.

// Two parts that lie on one another ("the counter" and "the left reel"), or a part that runs
// out of the one that holds it ("lane 2's buttons" out of "lane 2").
struct LayoutClash
{
    juce::String part, other;
};

// Every clash in the layout of a main component of this size.
std::vector<LayoutClash> findLayoutClashes (int width, int height);

struct MainComponentSize
{
    int width = 0, height = 0;
};

// The smallest main component whose layout holds: nothing clashes at it nor at any size up
// to the start size, and one pixel narrower or lower something does (the left reel runs
// into the counter; the lanes grow too short for their buttons). The main window keeps its
// content at least this large.
MainComponentSize smallestTidyMainComponent();
