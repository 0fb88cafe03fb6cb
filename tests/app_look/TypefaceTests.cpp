/*
 * Checks the application typeface. The embedded font data must load as one shared typeface, and
 * font heights must be forced into a range JUCE accepts. Bytes that are no font must give null. A
 * look-and-feel built on such a null typeface must fall back to the default sans-serif and still
 * draw text. Failure is produced by handing createTypefaceFromFontData a short string instead of
 * font bytes. The painting test compares each picture drawn with its text against the same picture
 * drawn without it, counting the pixels that differ.
 */
#include "theme/AppLookAndFeel.h"
#include "theme/AppTypeface.h"
#include "assets/AppFontData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
struct TypefaceTest : ::testing::Test
{
    // Sets up JUCE's GUI side for each test, since typefaces, fonts and painting need it.
    juce::ScopedJuceInitialiser_GUI gui;
};

// What a failed font load hands over: bytes that are no font.
juce::Typeface::Ptr typefaceThatFailedToLoad()
{
    // Static, so the data outlives the call. sizeof includes the terminating null.
    static const char notAFont[] = "this is not a TrueType file";
    return createTypefaceFromFontData (notAFont, sizeof (notAFont));
}
} // namespace

TEST_F (TypefaceTest, TheEmbeddedFontIsManropeExtraLight)
{
    // More than 1000 bytes, so there is real font data before its name and style are checked.
    ASSERT_GT (AppFontData::size, 1000u);
    const auto typeface = loadAppTypeface();
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "Manrope");
    EXPECT_EQ (typeface->getStyle(), "ExtraLight");
}

TEST_F (TypefaceTest, EveryCallSharesOneTypeface)
{
    // Raw pointers: two calls must return the same object, and makeAppFont must use that object
    // too.
    EXPECT_EQ (loadAppTypeface().get(), loadAppTypeface().get());
    EXPECT_EQ (makeAppFont (13.0f).getTypefacePtr().get(), loadAppTypeface().get());
}

TEST_F (TypefaceTest, FontHeightsJuceAccepts)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Heights of 0.1 or more pass unchanged. Anything smaller, zero, negative, NaN, or infinite
    // becomes 0.1.
    const struct { float asked, given; } cases[] = {
        { 13.0f, 13.0f }, { 60.0f, 60.0f }, { 0.1f, 0.1f }, { 0.05f, 0.1f },
        { 0.0f, 0.1f },   { -5.0f, 0.1f },  { nan, 0.1f },  { inf, 0.1f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (makeAppFont (c.asked).getHeight(), c.given) << "asked " << c.asked;
}

TEST_F (TypefaceTest, FontBytesThatAreNoFontGiveNoTypeface)
{
    EXPECT_EQ (typefaceThatFailedToLoad(), nullptr);
    // A null data pointer with a non-zero size also gives null.
    EXPECT_EQ (createTypefaceFromFontData (nullptr, 10), nullptr);
}

TEST_F (TypefaceTest, AFailedTypefaceFallsBackToTheDefaultSansSerif)
{
    // The requested height is kept, and the typeface is not null: the failed face is replaced
    // rather than passed on.
    const auto font = makeFontWithTypeface (typefaceThatFailedToLoad(), 14.0f);
    EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);
    EXPECT_NE (font.getTypefacePtr(), nullptr);

    // A look-and-feel built on the failed typeface must still answer with some typeface, for a
    // plain request and for its menu font.
    AppLookAndFeel lookAndFeel (typefaceThatFailedToLoad());
    EXPECT_NE (lookAndFeel.getTypefaceForFont (juce::Font (juce::FontOptions (12.0f))), nullptr);
    EXPECT_NE (lookAndFeel.getPopupMenuFont().getTypefacePtr(), nullptr);
}

namespace
{
// Pixels that differ between two pictures of the same size.
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return count;
}
} // namespace

// With the typeface failed, the first paint of each text a person sees still draws its
// letters (in the fallback face): each picture with its text differs clearly from the same
// picture without it.
TEST_F (TypefaceTest, TheFirstPaintWithAFailedTypefaceStillDrawsItsText)
{
    const auto failed = typefaceThatFailedToLoad();
    AppLookAndFeel lookAndFeel (failed);
    // Made the default, so the label and text editor, which have no look-and-feel of their own,
    // use it.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    // Cleared, so no typeface cached by earlier tests answers in place of the fallback.
    juce::Typeface::clearTypefaceCache();
    {
        const auto paint = [] (const std::function<void (juce::Graphics&)>& draw)
        {
            // A fresh transparent 200 x 30 image for each call, so both pictures of a case start
            // identical.
            juce::Image image (juce::Image::ARGB, 200, 30, true);
            juce::Graphics g (image);
            draw (g);
            return image;
        };
        const auto label = [&failed] (const juce::String& text)
        {
            return [&failed, text] (juce::Graphics& g)
            {
                // Built inside the draw, so each paint is the first paint of a new component.
                juce::Label shown ({}, text);
                shown.setFont (makeFontWithTypeface (failed, 22.0f));
                shown.setColour (juce::Label::textColourId, juce::Colours::white);
                shown.setSize (80, 30);
                shown.paintEntireComponent (g, false);
            };
        };
        const auto editor = [] (const juce::String& text)
        {
            return [text] (juce::Graphics& g)
            {
                juce::TextEditor shown;
                shown.setSize (80, 30);
                shown.setText (text);
                shown.paintEntireComponent (g, false);
            };
        };
        const auto menuItem = [&lookAndFeel] (const juce::String& text)
        {
            return [&lookAndFeel, text] (juce::Graphics& g)
            {
                // Active, highlighted and ticked even without text, so highlight and tick appear
                // in both pictures and only the letters differ.
                lookAndFeel.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, true, true, true, false, text, {}, nullptr, nullptr);
            };
        };
        const auto counter = [&failed] (const juce::String& text)
        {
            return [&failed, text] (juce::Graphics& g)
            {
                g.setColour (juce::Colours::white);
                g.setFont (makeFontWithTypeface (failed, 60.0f));
                // A 60 px font in a 30 px high box: the letters overflow, but enough must still
                // land inside to count.
                g.drawText (text, juce::Rectangle<float> (0, 0, 200, 30), juce::Justification::centredLeft, false);
            };
        };

        const struct
        {
            const char* what;
            // std::function lets drawers of different lambda types share one array.
            std::function<void (juce::Graphics&)> withText, without;
        } cases[] = {
            { "a label", label ("120"), label ({}) },
            { "a text editor", editor ("typed"), editor ({}) },
            { "a menu item", menuItem ("Master"), menuItem ({}) },
            { "the counter's text", counter ("0:00:00"), counter ({}) },
        };
        for (const auto& c : cases)
            EXPECT_GT (differingPixels (paint (c.withText), paint (c.without)), 20) << c.what << " draws no letters";
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    // The default restored and the cache cleared again, so this test's fallback typeface does not
    // reach later tests.
    juce::Typeface::clearTypefaceCache();
}

TEST_F (TypefaceTest, EveryFontAskedForIsTheApplicationTypeface)
{
    AppLookAndFeel lookAndFeel;
    // Sans-serif, bold italic serif and monospaced requests at different sizes: each must resolve
    // to the same application typeface pointer.
    const juce::Font asked[] = {
        juce::Font (juce::FontOptions (12.0f)),
        juce::Font (juce::FontOptions (juce::Font::getDefaultSansSerifFontName(), 15.0f, juce::Font::plain)),
        juce::Font (juce::FontOptions ("Serif", 20.0f, juce::Font::bold | juce::Font::italic)),
        juce::Font (juce::FontOptions (juce::Font::getDefaultMonospacedFontName(), 9.0f, juce::Font::plain)),
    };
    for (const auto& font : asked)
        EXPECT_EQ (lookAndFeel.getTypefaceForFont (font).get(), loadAppTypeface().get()) << font.getTypefaceName();
}
