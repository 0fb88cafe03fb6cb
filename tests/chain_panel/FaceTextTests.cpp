// The value texts and titles of the module faces.
#include "views/chain/ModuleFaceText.h"
#include "views/chain/ModuleFace.h"
#include "views/chain/faces/EqFace.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Feeds the formatters a non-finite input; each formatter tested with it must give its zero-like
// text, such as "0.0 dB" or "C".
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

struct Row
{
    float value;
    const char* text;
};

// Takes a plain function pointer, so each formatter must be a free or static function from float
// to juce::String. The streamed value names the failing row.
void expectTexts (juce::String (*format) (float), std::initializer_list<Row> rows)
{
    for (const auto& row : rows)
        EXPECT_EQ (format (row.value), row.text) << "value " << row.value;
}
} // namespace

TEST (FaceText, Decibels)
{
    // -0.04 rounds to "0.0 dB" rather than "-0.0 dB", and infinity falls back to zero just as NaN
    // does.
    expectTexts (FaceText::formatDecibels, { { -18.0f, "-18.0 dB" }, { 0.0f, "0.0 dB" }, { 3.5f, "3.5 dB" }, { -6.0f, "-6.0 dB" },
                                             { 12.04f, "12.0 dB" }, { -0.04f, "0.0 dB" }, { -0.0f, "0.0 dB" },
                                             { notANumber, "0.0 dB" }, { infinity, "0.0 dB" } });
}

TEST (FaceText, Ratio)
{
    // The ratio shows one decimal followed by ":1", so 20 reads "20.0:1".
    expectTexts (FaceText::formatRatio, { { 4.0f, "4.0:1" }, { 1.0f, "1.0:1" }, { 20.0f, "20.0:1" } });
}

// One decimal below 10, the shortest form from 10 up.
TEST (FaceText, Milliseconds)
{
    expectTexts (FaceText::formatMilliseconds, { { 9.9f, "9.9 ms" }, { 10.0f, "10 ms" }, { 12.5f, "12.5 ms" }, { 120.0f, "120 ms" },
                                                 { 0.1f, "0.1 ms" }, { 1000.0f, "1000 ms" }, { notANumber, "0.0 ms" } });
}

TEST (FaceText, GainFactorAndDrive)
{
    // The gain factor shows two decimals and an "x", so 0.456 rounds to "0.46x". Drive shows the
    // same number without the "x".
    expectTexts (FaceText::formatGainFactor, { { 1.0f, "1.00x" }, { 0.0f, "0.00x" }, { 2.0f, "2.00x" }, { 0.456f, "0.46x" } });
    expectTexts (FaceText::formatDrive, { { 0.35f, "0.35" }, { 1.0f, "1.00" }, { 0.0f, "0.00" }, { notANumber, "0.00" } });
}

// Clamped to 0..1, rounded half away from zero.
TEST (FaceText, Percent)
{
    expectTexts (FaceText::formatPercent, { { 0.35f, "35%" }, { 0.95f, "95%" }, { 0.0f, "0%" }, { 1.0f, "100%" }, { 0.125f, "13%" },
                                            { 1.5f, "100%" }, { -0.2f, "0%" }, { notANumber, "0%" } });
}

TEST (FaceText, Pan)
{
    // Values with a magnitude under 0.02 read "C": 0.01 and -0.0199 are centre, while -0.02
    // already reads "L0.02". Otherwise the side letter comes first, followed by the magnitude to
    // two decimals.
    expectTexts (FaceText::formatPanText, { { -0.5f, "L0.50" }, { 0.01f, "C" }, { -0.02f, "L0.02" }, { 1.0f, "R1.00" },
                                            { 0.0f, "C" }, { -0.0199f, "C" }, { 0.25f, "R0.25" }, { -1.0f, "L1.00" },
                                            { notANumber, "C" } });
}

TEST (FaceText, SpectrumLabels)
{
    // Below 1000 the label is a whole number, so 99.5 reads "100". From 1000 to under 10000 it has
    // one decimal and "k", so 3000 reads "3.0k". From 10000 up it is a whole number with "k".
    expectTexts (FaceText::formatSpectrumLabel, { { 30.0f, "30" }, { 100.0f, "100" }, { 300.0f, "300" }, { 1000.0f, "1.0k" },
                                                  { 3000.0f, "3.0k" }, { 10000.0f, "10k" }, { 20000.0f, "20k" },
                                                  { 1500.0f, "1.5k" }, { 99.5f, "100" } });
}

// The EQ's band frequencies and the Chorus's and Phaser's centre read as the frequency fields do.
TEST (FaceText, CentreFrequency)
{
    // Unlike the spectrum labels, 2000 reads "2k" and not "2.0k".
    expectTexts (EqFace::formatFrequency, { { 700.0f, "700" }, { 1500.0f, "1.5k" }, { 2000.0f, "2k" } });
}

TEST (FaceText, FilterMode)
{
    // The band from -0.01 to 0.01 reads "BP", and so does NaN. At 0.02 or more the text is "HP",
    // and at -0.02 or less it is "LP".
    expectTexts (FaceText::filterModeLabel, { { -0.01f, "BP" }, { 0.01f, "BP" }, { 0.0f, "BP" }, { -0.02f, "LP" }, { 0.02f, "HP" },
                                              { -1.0f, "LP" }, { 1.0f, "HP" }, { notANumber, "BP" } });
}

TEST (FaceText, Titles)
{
    // Type numbers 1 to 12 have titles. The values 0, 13 and -1, which lie outside that range,
    // give an empty string.
    const std::pair<int, const char*> rows[] = {
        { 1, "Filter" }, { 2, "EQ" },     { 3, "Compressor" }, { 4, "Noise Gate" }, { 5, "Limiter" },  { 6, "Saturation" },
        { 7, "Delay" },  { 8, "Reverb" }, { 9, "Chorus" },     { 10, "Phaser" },    { 11, "Spectrum" }, { 12, "Utility" },
        { 0, "" },       { 13, "" },      { -1, "" },
    };
    for (const auto& [type, title] : rows)
        EXPECT_EQ (moduleTypeName (static_cast<ModuleType> (type)), title) << "type " << type;
}
