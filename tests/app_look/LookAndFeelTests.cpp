/*
 * Checks AppLookAndFeel by what it reports and what it draws: the colours and fonts it sets, then
 * pixels of popup-menu items and a combo box painted into small RGB images. Each test gets a fresh
 * look-and-feel, with JUCE's GUI side set up by the fixture. drawMenuItem paints one 200 x 24 item
 * from a MenuItem of flags. brightness and brightestIn read the red channel. Tests then assert
 * that given rectangles are lit, faint, or exactly black.
 */
#include "theme/AppColours.h"
#include "theme/AppLookAndFeel.h"
#include "theme/AppTypeface.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
struct LookAndFeelTest : ::testing::Test
{
    // Declared before lookAndFeel, so JUCE's GUI support is set up before the look-and-feel is
    // built and is still there while it is destroyed.
    juce::ScopedJuceInitialiser_GUI gui;
    AppLookAndFeel lookAndFeel;
};

constexpr juce::uint32 white = 0xffffffff;
constexpr juce::uint32 black = 0xff000000;

// Red channel only: these pictures are white or grey on black, so one channel stands for how light
// a pixel is.
int brightness (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getRed(); }

int brightestIn (const juce::Image& image, juce::Rectangle<int> area)
{
    // Starts at 0, so an empty area or one left black gives 0, and an expectation of 0 means
    // nothing was drawn anywhere in the area.
    int brightest = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            brightest = std::max (brightest, brightness (image, x, y));
    return brightest;
}

// One popup-menu item drawn on black, 200 x 24.
struct MenuItem
{
    // Defaults give an active, plain item with text. The tests override single fields with
    // designated initialisers, which must follow this declaration order to compile.
    bool separator = false, active = true, highlighted = false, ticked = false, subMenu = false;
    juce::String text = "Stereo 1/2";
};

juce::Image drawMenuItem (AppLookAndFeel& lookAndFeel, const MenuItem& item)
{
    // Not cleared on creation: the black fill below sets every pixel before the item is drawn.
    juce::Image image (juce::Image::RGB, 200, 24, false);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    // An empty shortcut text and null icon and text-colour pointers leave the flags and the text
    // as the only inputs.
    lookAndFeel.drawPopupMenuItem (g, { 0, 0, 200, 24 }, item.separator, item.active, item.highlighted, item.ticked,
                                   item.subMenu, item.text, {}, nullptr, nullptr);
    return image;
}
} // namespace

TEST_F (LookAndFeelTest, ColoursSetByTheLook)
{
    // Expected ARGB for each colour id. The 0x2e and 0x1f alphas are white kept faint over the
    // black backgrounds.
    const struct { int id; juce::uint32 argb; } rows[] = {
        { juce::ComboBox::backgroundColourId, black },
        { juce::ComboBox::outlineColourId, 0x2effffff },
        { juce::ComboBox::textColourId, white },
        { juce::ComboBox::arrowColourId, white },
        { juce::PopupMenu::backgroundColourId, black },
        { juce::PopupMenu::textColourId, white },
        { juce::PopupMenu::highlightedBackgroundColourId, 0x1fffffff },
        { juce::PopupMenu::highlightedTextColourId, white },
        { juce::AlertWindow::backgroundColourId, black },
        { juce::AlertWindow::textColourId, white },
        { juce::AlertWindow::outlineColourId, 0x2effffff },
    };
    for (const auto& row : rows)
        EXPECT_EQ (lookAndFeel.findColour (row.id).getARGB(), row.argb) << std::hex << row.id;
}

TEST_F (LookAndFeelTest, FontsAtTheirHeightsInTheApplicationTypeface)
{
    juce::ComboBox box;
    const struct { juce::Font font; float height; } rows[] = {
        { lookAndFeel.getAlertWindowTitleFont(), 22.0f },
        { lookAndFeel.getAlertWindowMessageFont(), 16.0f },
        { lookAndFeel.getAlertWindowFont(), 16.0f },
        { lookAndFeel.getPopupMenuFont(), 13.0f },
        { lookAndFeel.getComboBoxFont (box), 14.0f },
    };
    for (const auto& row : rows)
    {
        EXPECT_FLOAT_EQ (row.font.getHeight(), row.height);
        // Compared by pointer, so each font must carry the one shared application typeface object,
        // not merely a face of the same name.
        EXPECT_EQ (row.font.getTypefacePtr().get(), loadAppTypeface().get());
    }
    EXPECT_EQ (lookAndFeel.getAlertWindowButtonHeight(), 24);
}

TEST_F (LookAndFeelTest, MenuSeparatorIsAFaintLineInsetAtBothEnds)
{
    // Also highlighted, to show that a separator draws no highlight even when asked to.
    const auto image = drawMenuItem (lookAndFeel, { .separator = true, .highlighted = true });
    // Rows 11 and 12 straddle the centre of 24. The line must be lit there, yet stay no brighter
    // than about the 0x1f highlight level.
    EXPECT_GT (brightestIn (image, { 8, 11, 184, 2 }), 0);   // the line, on the centre row
    EXPECT_LT (brightestIn (image, { 8, 11, 184, 2 }), 0x1f + 2);
    // Columns 0 to 6 on the left and 193 to 199 on the right stay black, so the line keeps at
    // least 7 px from each end.
    EXPECT_EQ (brightestIn (image, { 0, 10, 7, 4 }), 0);     // inset at the left
    EXPECT_EQ (brightestIn (image, { 193, 10, 7, 4 }), 0);   // and at the right
    EXPECT_EQ (brightestIn (image, { 0, 0, 200, 9 }), 0);    // no highlight, no text
}

TEST_F (LookAndFeelTest, HighlightFillsOnlyActiveItems)
{
    // Empty text, so only the highlight can light a pixel. White at alpha 0x1f over black gives
    // red near 0x1f, and the tolerance of 1 allows for rounding.
    const auto active = drawMenuItem (lookAndFeel, { .highlighted = true, .text = "" });
    EXPECT_NEAR (brightness (active, 6, 20), 0x1f, 1);
    // Column 2 black and column 6 lit bound where the fill begins on the left; row 0 black shows
    // the fill also starts below the top edge.
    EXPECT_EQ (brightness (active, 2, 20), 0);     // 4 px inset
    EXPECT_EQ (brightness (active, 100, 0), 0);    // 1 px from the top

    const auto inactive = drawMenuItem (lookAndFeel, { .active = false, .highlighted = true, .text = "" });
    // The same flags with active false: the highlight request is ignored, and the pixel stays
    // black.
    EXPECT_EQ (brightness (inactive, 6, 20), 0);
}

TEST_F (LookAndFeelTest, InactiveItemTextIsFaint)
{
    // From x 12 to 188: the text rectangle with 12 px margins on both sides of the 200 px item.
    const auto textArea = juce::Rectangle<int> (12, 0, 176, 24);
    // Wide capitals give solid strokes, so the brightest pixel reaches the text colour's full
    // level rather than an antialiased edge.
    const auto active = brightestIn (drawMenuItem (lookAndFeel, { .text = "MMMM HHHH" }), textArea);
    const auto inactive = brightestIn (drawMenuItem (lookAndFeel, { .active = false, .text = "MMMM HHHH" }), textArea);
    // ASSERT, so the ratio below is only taken once active text has clearly drawn.
    ASSERT_GT (active, 100);
    // The faint text's peak must be about 0x52/255 of the active peak, within 0.06.
    EXPECT_NEAR ((double) inactive / active, 0x52 / 255.0, 0.06);
}

TEST_F (LookAndFeelTest, TickedItemShowsAMarkInTheRightMargin)
{
    // The centre of the tick area for a 200 x 24 item, rounded to whole pixels so it can be
    // sampled.
    const auto mark = AppLookAndFeel::getTickMarkArea ({ 0, 0, 200, 24 }).getCentre().roundToInt();
    EXPECT_GE (mark.x, 188); // right of the text rectangle, which ends 12 px from the edge

    const auto ticked = drawMenuItem (lookAndFeel, { .ticked = true });
    const auto plain = drawMenuItem (lookAndFeel, {});
    EXPECT_GT (brightness (ticked, mark.x, mark.y), 200);
    EXPECT_EQ (brightness (plain, mark.x, mark.y), 0);

    // The text keeps its rectangle: a text too long for it is cut before the margin,
    // ticked or not, and the same pixels are drawn.
    const juce::String longText ("Mono 16 - a very long input channel name that does not fit");
    const auto longTicked = drawMenuItem (lookAndFeel, { .ticked = true, .text = longText });
    const auto longPlain = drawMenuItem (lookAndFeel, { .text = longText });
    // Columns 188 and 189 stay black even with a ticked long text, so the text is cut before the
    // tick margin.
    EXPECT_EQ (brightestIn (longTicked, { 188, 0, 2, 24 }), 0);
    // Every third column left of the margin, every row: ticking must change no text pixel. ASSERT
    // stops at the first difference instead of logging hundreds.
    for (int x = 0; x < 188; x += 3)
        for (int y = 0; y < 24; ++y)
            ASSERT_EQ (longTicked.getPixelAt (x, y), longPlain.getPixelAt (x, y)) << x << "," << y;
}

TEST_F (LookAndFeelTest, SubMenuArrowAtTheRight)
{
    const auto image = drawMenuItem (lookAndFeel, { .subMenu = true, .text = "" });
    // The arrow must light the block from x 185 to 190 and y 7 to 16, while the 180 columns to its
    // left stay black.
    EXPECT_GT (brightestIn (image, { 185, 7, 6, 10 }), 100);
    EXPECT_EQ (brightestIn (image, { 0, 0, 180, 24 }), 0);
}

TEST_F (LookAndFeelTest, ComboBoxTextLeavesRoomForTheArrow)
{
    juce::ComboBox box;
    box.setSize (200, 30);
    juce::Label label;
    lookAndFeel.positionComboBoxText (box, label);
    // In a 200 x 30 box: 12 px in from the left, 1 px from top and bottom, and 166 wide, so the
    // label ends at 178 and leaves 22 px at the right for the arrow.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (12, 1, 166, 28));
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 14.0f);
}

TEST_F (LookAndFeelTest, ComboBoxFaceIsBlackWithAnOutlineAndAnArrow)
{
    juce::ComboBox box;
    // Attached so the box resolves its colours through this look-and-feel while it is drawn.
    box.setLookAndFeel (&lookAndFeel);
    box.setSize (200, 30);
    juce::Image image (juce::Image::RGB, 200, 30, false);
    {
        juce::Graphics g (image);
        // A red ground, so any pixel the face fails to paint stays visibly red.
        g.fillAll (juce::Colours::red);
        lookAndFeel.drawComboBox (g, 200, 30, false, 0, 0, 0, 0, box);
    }
    // Detached before the box goes out of scope, so it holds no pointer to the look-and-feel
    // afterwards.
    box.setLookAndFeel (nullptr);

    EXPECT_EQ (image.getPixelAt (100, 15).getARGB(), black);                    // filled black
    EXPECT_GT (image.getPixelAt (100, 1).getGreen(), 0);                        // faint outline
    EXPECT_GT (brightestIn (image, { 181, 14, 6, 5 }), 150);                    // arrow tip near (184, 17.5)
    // Between the text and the arrow, nothing but the black fill.
    EXPECT_EQ (brightestIn (image, { 150, 5, 10, 20 }), 0);
}
