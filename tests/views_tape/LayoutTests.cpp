/*
 * Checks layoutTapeView, which turns a window width and height into the rectangles the tape view
 * places, against values worked out by hand. One table covers five sizes, from roomy down to zero.
 * For each size it checks the shared spacing values, lane 0's parts, the zoom slider and the
 * fourth lane's top, and that no gathered rectangle has a negative width or height. Further tests
 * pin a lane's controls and the header at the 1072 by 630 start size, and the lane height at which
 * controls reach full scale.
 */
#include "views/TapeViewLayout.h"

#include <gtest/gtest.h>

namespace
{
using Rect = juce::Rectangle<int>;

// One expected layout: the window size, the shared spacing values, and lane 0's rectangles along
// with the zoom slider.
struct LayoutCase
{
    int width, height;
    // At 1072 by 630 the content is 1072 - 48 = 1024 wide, and the lanes run from 222 to 606,
    // which is 24 px above the bottom. A pitch of 92 is a lane of 82 plus a 10 px gap.
    int contentWidth, lanesTop, lanesHeight, lanePitch;
    // These scale with lane height: 26, 6 and 18 at full scale, 22, 5 and 15 at 0.85 scale, and no
    // smaller than 16, 4 and 12.
    int buttonSize, buttonGap, monitorStripHeight;
    Rect lane0, column0, wave0, meter0, zoomSlider;
    // Lanes stack by pitch, so lane 3 starts at 235 + 3 * 92 = 511.
    int lane3Y;
};

// Worked out by hand from the view's geometry rules.
const LayoutCase cases[] = {
    // start size: lanes of 82 px, controls at 0.85 scale
    { 1072, 630, 1024, 222, 384, 92, 22, 5, 15,
      { 24, 235, 994, 82 }, { 42, 242, 79, 69 }, { 133, 245, 885, 62 }, { 1024, 245, 12, 62 }, { 1038, 240, 20, 348 }, 511 },
    // low window: lanes of no height, the smallest controls, still placed by the column
    { 1072, 300, 1024, 222, 54, 9, 16, 4, 12,
      { 24, 235, 994, 0 }, { 42, 215, 66, 52 }, { 120, 245, 898, 0 }, { 1024, 245, 12, 0 }, { 1038, 240, 20, 18 }, 262 },
    // roomy window: full scale
    { 1200, 750, 1152, 222, 504, 122, 26, 6, 18,
      { 24, 235, 1122, 112 }, { 42, 250, 92, 82 }, { 146, 245, 1000, 92 }, { 1152, 245, 12, 92 }, { 1166, 240, 20, 468 }, 601 },
    { 60, 60, 12, 36, 0, 0, 16, 4, 12,
      { 6, 49, 0, 0 }, { 16, 29, 66, 52 }, { 6, 59, 0, 0 }, { 12, 59, 12, 0 }, { 26, 54, 20, 0 }, 49 },
    { 0, 0, 0, 24, 0, 0, 16, 4, 12,
      { -6, 37, 0, 0 }, { 4, 17, 66, 52 }, { -6, 47, 0, 0 }, { 0, 47, 12, 0 }, { 14, 42, 20, 0 }, 37 },
};

// Gathers the frame, header, transport and label rectangles and every lane's parts, so each one
// can be checked for a negative size.
std::vector<Rect> everyRectangle (const TapeViewLayout& layout)
{
    std::vector<Rect> all { layout.frameArea, layout.headerArea, layout.lanesArea, layout.reverseButton,
                            layout.rewindButton, layout.playButton, layout.markerButton, layout.metronomeButton,
                            layout.bpmLabel, layout.beatsPerBarLabel, layout.zoomSlider };
    for (const auto& lane : layout.lanes)
    {
        all.insert (all.end(), { lane.bounds, lane.controlColumn, lane.monitorStrip, lane.wave, lane.meter });
        all.insert (all.end(), lane.recordButtons.begin(), lane.recordButtons.end());
        all.insert (all.end(), lane.soloMute.begin(), lane.soloMute.end());
        all.insert (all.end(), lane.monitorSegments.begin(), lane.monitorSegments.end());
    }
    return all;
}
} // namespace

// In the 300 px window a pitch of 9 leaves lanes of height 0. The tiny sizes allow negative
// positions such as x = -6, while widths and heights must stay at zero or above.
TEST (TapeViewLayout, LaneGeometryAtEverySize)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height));
        const auto layout = layoutTapeView (c.width, c.height);
        EXPECT_EQ (layout.contentWidth, c.contentWidth);
        EXPECT_EQ (layout.lanesTop, c.lanesTop);
        EXPECT_EQ (layout.lanesHeight, c.lanesHeight);
        EXPECT_EQ (layout.lanePitch, c.lanePitch);
        EXPECT_EQ (layout.buttonSize, c.buttonSize);
        EXPECT_EQ (layout.buttonGap, c.buttonGap);
        EXPECT_EQ (layout.monitorStripHeight, c.monitorStripHeight);
        EXPECT_EQ (layout.lanes[0].bounds, c.lane0);
        EXPECT_EQ (layout.lanes[0].controlColumn, c.column0);
        EXPECT_EQ (layout.lanes[0].wave, c.wave0);
        EXPECT_EQ (layout.lanes[0].meter, c.meter0);
        EXPECT_EQ (layout.zoomSlider, c.zoomSlider);
        EXPECT_EQ (layout.lanes[3].bounds.getY(), c.lane3Y);

        for (const auto& r : everyRectangle (layout))
        {
            EXPECT_GE (r.getWidth(), 0) << r.toString();
            EXPECT_GE (r.getHeight(), 0) << r.toString();
        }
    }
}

// Record buttons sit 27 px apart, a 22 px button plus a 5 px gap. Solo and mute are centred in the
// 79 px column one row lower, (79 - 49) / 2 = 15 px in, and the monitor strip a further row down
// is split in three.
TEST (TapeViewLayout, ControlsOfALaneAtTheStartSize)
{
    const auto lane = layoutTapeView (1072, 630).lanes[0];
    EXPECT_EQ (lane.recordButtons[0], Rect (42, 242, 22, 22));
    EXPECT_EQ (lane.recordButtons[1], Rect (69, 242, 22, 22));
    EXPECT_EQ (lane.recordButtons[2], Rect (96, 242, 22, 22));
    EXPECT_EQ (lane.soloMute[0], Rect (57, 269, 22, 22));
    EXPECT_EQ (lane.soloMute[1], Rect (84, 269, 22, 22));
    EXPECT_EQ (lane.monitorStrip, Rect (42, 296, 79, 15));
    EXPECT_EQ (lane.monitorSegments[0], Rect (42, 296, 26, 15));
    EXPECT_EQ (lane.monitorSegments[1], Rect (68, 296, 26, 15));
    EXPECT_EQ (lane.monitorSegments[2], Rect (94, 296, 27, 15)); // the last takes the remainder
}

TEST (TapeViewLayout, FullScaleControlsFromLanesOf94Pixels)
{
    // 4 lanes of 94 + 10 px pitch, 16 px of margin: lanesH = 432, h = 198 + 432 + 48.
    const auto layout = layoutTapeView (1072, 678);
    EXPECT_EQ (layout.lanes[0].bounds.getHeight(), 94);
    EXPECT_FLOAT_EQ (layout.laneScale, 1.0f);
    EXPECT_EQ (layout.lanes[0].controlColumn.getWidth(), 92);
    EXPECT_EQ (layout.lanes[0].controlColumn.getHeight(), 82);

    // One pixel less height makes the lanes shorter than 94, so the scale drops below 1.
    const auto shorter = layoutTapeView (1072, 677);
    EXPECT_LT (shorter.laneScale, 1.0f);
}

// The frame is inset 6 px, and the header ends 12 px above the lanes. The transport buttons are 64
// px squares set 76 px apart, and the reels sit 120 px either side of the header's centre, 536 =
// 1072 / 2.
TEST (TapeViewLayout, TransportHeaderAndReelsAtTheStartSize)
{
    const auto layout = layoutTapeView (1072, 630);
    EXPECT_EQ (layout.frameArea, Rect (6, 6, 1060, 618));
    EXPECT_EQ (layout.headerArea, Rect (24, 24, 1024, 186));
    EXPECT_EQ (layout.lanesArea, Rect (24, 222, 1024, 384));
    EXPECT_EQ (layout.reverseButton, Rect (814, 38, 64, 64));
    EXPECT_EQ (layout.rewindButton, Rect (890, 38, 64, 64));
    EXPECT_EQ (layout.playButton, Rect (966, 38, 64, 64));
    EXPECT_EQ (layout.markerButton, Rect (890, 116, 64, 64));
    EXPECT_EQ (layout.metronomeButton, Rect (966, 116, 64, 64));
    EXPECT_EQ (layout.bpmLabel, Rect (46, 102, 64, 34));
    EXPECT_EQ (layout.beatsPerBarLabel, Rect (46, 146, 40, 34));
    EXPECT_EQ (layout.headerCentre, juce::Point<int> (536, 117));
    EXPECT_EQ (layout.leftReelCentre, juce::Point<float> (416.0f, 123.0f));
    EXPECT_EQ (layout.rightReelCentre, juce::Point<float> (656.0f, 123.0f));
    EXPECT_FLOAT_EQ (layout.tapeHeadY, 193.0f);
}
