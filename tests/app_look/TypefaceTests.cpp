#include "app/AppLookAndFeel.h"
#include "app/AppTypeface.h"
#include "assets/AppFontData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
struct TypefaceTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
};

// What a failed font load hands over: bytes that are no font.
juce::Typeface::Ptr typefaceThatFailedToLoad()
{
    static const char notAFont[] = "this is not a TrueType file";
    return createTypefaceFromFontData (notAFont, sizeof (notAFont));
}
} // namespace

TEST_F (TypefaceTest, TheEmbeddedFontIsManropeExtraLight)
{
    ASSERT_GT (AppFontData::size, 1000u);
    const auto typeface = loadAppTypeface();
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "Manrope");
    EXPECT_EQ (typeface->getStyle(), "ExtraLight");
}

TEST_F (TypefaceTest, EveryCallSharesOneTypeface)
{
    EXPECT_EQ (loadAppTypeface().get(), loadAppTypeface().get());
    EXPECT_EQ (makeAppFont (13.0f).getTypefacePtr().get(), loadAppTypeface().get());
}

TEST_F (TypefaceTest, FontHeightsJuceAccepts)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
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
    EXPECT_EQ (createTypefaceFromFontData (nullptr, 10), nullptr);
}

TEST_F (TypefaceTest, AFailedTypefaceFallsBackToTheDefaultSansSerif)
{
    const auto font = makeFontWithTypeface (typefaceThatFailedToLoad(), 14.0f);
    EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);
    EXPECT_NE (font.getTypefacePtr(), nullptr);

    AppLookAndFeel lookAndFeel (typefaceThatFailedToLoad());
    EXPECT_NE (lookAndFeel.getTypefaceForFont (juce::Font (juce::FontOptions (12.0f))), nullptr);
    EXPECT_NE (lookAndFeel.getPopupMenuFont().getTypefacePtr(), nullptr);
}

TEST_F (TypefaceTest, TheFirstPaintSurvivesAFailedTypeface)
{
    const auto failed = typefaceThatFailedToLoad();
    AppLookAndFeel lookAndFeel (failed);
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    juce::Typeface::clearTypefaceCache();
    {
        juce::Label label ({}, "120");
        label.setFont (makeFontWithTypeface (failed, 22.0f));
        label.setSize (80, 30);
        juce::TextEditor editor;
        editor.setSize (80, 30);
        editor.setText ("typed");

        juce::Image image (juce::Image::ARGB, 200, 30, true);
        juce::Graphics g (image);
        label.paintEntireComponent (g, false);
        editor.paintEntireComponent (g, false);
        lookAndFeel.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, true, true, true, false, "Master", {}, nullptr, nullptr);
        g.setFont (makeFontWithTypeface (failed, 60.0f));
        g.drawText ("0:00:00", juce::Rectangle<float> (0, 0, 200, 30), juce::Justification::centredLeft, false);
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    juce::Typeface::clearTypefaceCache();
}

TEST_F (TypefaceTest, EveryFontAskedForIsTheApplicationTypeface)
{
    AppLookAndFeel lookAndFeel;
    const juce::Font asked[] = {
        juce::Font (juce::FontOptions (12.0f)),
        juce::Font (juce::FontOptions (juce::Font::getDefaultSansSerifFontName(), 15.0f, juce::Font::plain)),
        juce::Font (juce::FontOptions ("Serif", 20.0f, juce::Font::bold | juce::Font::italic)),
        juce::Font (juce::FontOptions (juce::Font::getDefaultMonospacedFontName(), 9.0f, juce::Font::plain)),
    };
    for (const auto& font : asked)
        EXPECT_EQ (lookAndFeel.getTypefaceForFont (font).get(), loadAppTypeface().get()) << font.getTypefaceName();
}
