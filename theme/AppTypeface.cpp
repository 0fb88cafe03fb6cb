/*
 * Makes the embedded font into one shared typeface and builds fonts from it. The typeface is
 * created once in a function-local static, null included, so a failed load is never retried.
 */
#include "theme/AppTypeface.h"

#include "assets/AppFontData.h"

#include <cmath>

juce::Typeface::Ptr createTypefaceFromFontData (const void* data, std::size_t size)
{
    if (data == nullptr || size == 0)
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor (data, size);
}

juce::Typeface::Ptr loadAppTypeface()
{
    static const juce::Typeface::Ptr typeface = createTypefaceFromFontData (AppFontData::data, AppFontData::size);
    return typeface;
}

juce::Font makeFontWithTypeface (const juce::Typeface::Ptr& typeface, float height)
{
    // NaN, infinities, zero, negatives and anything under 0.1 become minimumFontHeight.
    const auto safeHeight = std::isfinite (height) && height >= minimumFontHeight ? height : minimumFontHeight;

    // A face that could not be made must not cost the first paint: JUCE's own sans-serif.
    if (typeface == nullptr)
        return juce::Font (juce::FontOptions().withHeight (safeHeight));
    return juce::Font (juce::FontOptions (typeface).withHeight (safeHeight));
}

juce::Font makeAppFont (float height)
{
    return makeFontWithTypeface (loadAppTypeface(), height);
}
