/*
 * Checks ThemePainting's geometry by exact rectangles for several sizes, down to zero, then paints
 * a panel frame to see which pixels its one-pixel outline lights.
 */
#include "theme/AppColours.h"
#include "theme/ThemePainting.h"

#include <gtest/gtest.h>

using Rect = juce::Rectangle<int>;
using RectF = juce::Rectangle<float>;

TEST (ThemeGeometry, HalfPixelInsetPutsOnePixelLinesOnWholePixels)
{
    struct Case
    {
        Rect area;
        RectF inset;
    };
    // Half a pixel in on every side: the width and height drop by 1 but never go below 0, as the 1
    // x 1 and empty cases show.
    for (const auto& c : { Case { { 0, 0, 30, 20 }, { 0.5f, 0.5f, 29.0f, 19.0f } },
                           Case { { 10, 4, 2, 2 }, { 10.5f, 4.5f, 1.0f, 1.0f } },
                           Case { { 3, 3, 1, 1 }, { 3.5f, 3.5f, 0.0f, 0.0f } },
                           Case { { 0, 0, 0, 0 }, { 0.5f, 0.5f, 0.0f, 0.0f } } }) // never below nothing
    {
        SCOPED_TRACE (c.area.toString());
        EXPECT_EQ (ThemePainting::halfPixelInset (c.area), c.inset);
    }
}

TEST (ThemeGeometry, PanelFrameSitsSixPixelsInsideAndShrinksToNothing)
{
    struct Case
    {
        int width, height;
        Rect frame;
    };
    // Six pixels off each side: 1072 - 12 = 1060 and 630 - 12 = 618. A 12-wide panel gives width
    // 0, and a 0 x 0 panel keeps the 6, 6 origin with no size.
    for (const auto& c : { Case { 1072, 630, { 6, 6, 1060, 618 } }, Case { 12, 40, { 6, 6, 0, 28 } },
                           Case { 0, 0, { 6, 6, 0, 0 } } })
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height));
        EXPECT_EQ (ThemePainting::panelFrameArea (c.width, c.height), c.frame);
    }
}

// The frame's 1 px line lands on the column 6 px in from the edge, in the colour given.
TEST (ThemeGeometry, PanelFrameDrawsItsOutlineOnTheFrameEdge)
{
    // Starts transparent, then is filled with the background colour, so the frame's line is the
    // only thing added.
    juce::Image image (juce::Image::ARGB, 120, 80, true);
    {
        juce::Graphics g (image);
        g.fillAll (AppColours::background);
        ThemePainting::paintPanelFrame (g, ThemePainting::panelFrameArea (120, 80), AppColours::white);
    }
    const auto lineAt = [&] (int x, int y) { return image.getPixelAt (x, y).getRed(); };
    EXPECT_GT (lineAt (6, 40), 60);   // the left side, half on column 5, half on 6
    EXPECT_EQ (lineAt (30, 40), 0);   // inside
    EXPECT_EQ (lineAt (2, 40), 0);    // outside
    EXPECT_GT (lineAt (60, 6), 60);   // the top
}
