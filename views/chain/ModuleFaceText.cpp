/*
 * Turns the values the faces show into their texts. Each formatter first replaces a non-finite
 * value with 0 (formatPercent clamps instead), then picks a decimal count or a letter and appends
 * its unit. The shared number helper drops the sign of any value that would print as a negative
 * zero.
 */
#include "views/chain/ModuleFaceText.h"

#include "views/chain/ModuleFaceGeometry.h"

#include <cmath>

namespace FaceText
{
namespace
{
using FaceGeometry::finiteOrZero;

// juce::String's fixed decimals (none: its shortest form), with a value that rounds to zero
// shown as zero.
juce::String number (float value, int decimals)
{
    // Half of the last decimal shown: with 1 decimal it is 0.05, so -0.04 becomes 0 and prints
    // "0.0", not "-0.0". With 0 decimals it is 0, and only an exact zero (-0.0 compares equal) is
    // replaced.
    const auto smallestShown = decimals > 0 ? 0.5f * std::pow (10.0f, (float) -decimals) : 0.0f;
    if (std::abs (value) < smallestShown || value == 0.0f)
        value = 0.0f;
    return juce::String (value, decimals);
}

// Half away from zero.
int rounded (float value)
{
    return (int) std::lround (value);
}
} // namespace

juce::String formatDecibels (float value)
{
    return number (finiteOrZero (value), 1) + " dB";
}

juce::String formatRatio (float value)
{
    return number (finiteOrZero (value), 1) + ":1";
}

juce::String formatMilliseconds (float value)
{
    const auto ms = finiteOrZero (value);
    // From 10 ms the decimals are 0, which gives juce::String's shortest form, so 12.5 stays "12.5
    // ms".
    return number (ms, ms < 10.0f ? 1 : 0) + " ms";
}

juce::String formatGainFactor (float value)
{
    return number (finiteOrZero (value), 2) + "x";
}

juce::String formatDrive (float value)
{
    return number (finiteOrZero (value), 2);
}

juce::String formatPercent (float value)
{
    return juce::String (rounded (FaceGeometry::clampShown (value, 0.0f, 1.0f) * 100.0f)) + "%";
}

juce::String formatPanText (float value)
{
    const auto pan = finiteOrZero (value);
    // The centre band is open at 0.02: 0.019 reads "C", 0.02 reads "R0.02".
    if (std::abs (pan) < 0.02f)
        return "C";
    return (pan < 0.0f ? "L" : "R") + number (std::abs (pan), 2);
}

juce::String formatSpectrumLabel (float hz)
{
    const auto frequency = finiteOrZero (hz);
    if (frequency < 1000.0f)
        return juce::String (rounded (frequency));
    const auto thousands = frequency / 1000.0f;
    // 1000 Hz gives 1 thousand and "1.0k". 20000 Hz gives 20 with no decimals and "20k".
    return number (thousands, thousands < 10.0f ? 1 : 0) + "k";
}

juce::String filterModeLabel (float amount)
{
    const auto a = finiteOrZero (amount);
    // This is the same 0.02 band as the pan's "C", so an amount near the middle reads "BP" from
    // either side.
    if (std::abs (a) < 0.02f)
        return "BP";
    return a < 0.0f ? "LP" : "HP";
}
} // namespace FaceText
