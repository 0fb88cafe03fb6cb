#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

// The one typeface every text of the program is drawn with, made from the embedded font
// on first use and shared until the process ends. Message thread.
juce::Typeface::Ptr loadAppTypeface();

// A font of the application typeface at a height in pixels. Painters call it on every
// paint: it only wraps the shared typeface.
juce::Font makeAppFont (float height);

// The pieces the two functions above are made of, open for tests: a typeface from font
// file bytes (null when they are not a font), and a font of a typeface that falls back to
// JUCE's default sans-serif when the typeface is missing, with a height JUCE accepts.
juce::Typeface::Ptr createTypefaceFromFontData (const void* data, std::size_t size);
juce::Font makeFontWithTypeface (const juce::Typeface::Ptr& typeface, float height);

// JUCE asserts on heights that are not positive.
inline constexpr float minimumFontHeight = 0.1f;
