#pragma once

// How far a picture on the screen is from the same view drawn by the test: font rendering
// and anti-aliasing may shade a pixel a little, a different picture differs clearly.
#include <juce_graphics/juce_graphics.h>

#include <cstdlib>

namespace testenv
{
// Pixels of two images that differ clearly in a channel (every pixel when their sizes differ).
inline int differingPixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return a.getWidth() * a.getHeight() + 1;
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            if (std::abs (p.getRed() - q.getRed()) > 40 || std::abs (p.getGreen() - q.getGreen()) > 40
                || std::abs (p.getBlue() - q.getBlue()) > 40)
                ++count;
        }
    return count;
}
} // namespace testenv
