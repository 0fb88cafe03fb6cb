/*
 * Implements the shared painting helpers as stateless free functions: the geometry ones return
 * rectangles, and the painting ones set the colour on the given Graphics and draw.
 */
#include "theme/ThemePainting.h"

#include "theme/AppColours.h"

#include <algorithm>

namespace ThemePainting
{
juce::Rectangle<float> halfPixelInset (juce::Rectangle<int> area) noexcept
{
    // e.g. (10, 20, 100, 30) becomes (10.5, 20.5, 99, 29), so a 1 px stroke on its edges covers
    // exactly pixels 10..109 and 20..49; a width of 0 or 1 gives 0.
    return { (float) area.getX() + 0.5f, (float) area.getY() + 0.5f, (float) std::max (0, area.getWidth() - 1),
             (float) std::max (0, area.getHeight() - 1) };
}

juce::Rectangle<float> halfPixelInset (const juce::Component& component) noexcept
{
    return halfPixelInset (component.getLocalBounds());
}

juce::PathStrokeType roundStroke (float thickness)
{
    return juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

juce::Rectangle<int> panelFrameArea (int width, int height) noexcept
{
    // A 100x50 panel gets a frame at (6, 6) sized 88x38; a panel narrower than 12 px gets a frame
    // of zero width.
    return { panelFrameMargin, panelFrameMargin, std::max (0, width - 2 * panelFrameMargin),
             std::max (0, height - 2 * panelFrameMargin) };
}

void paintPanelFrame (juce::Graphics& g, juce::Rectangle<int> frameArea, juce::Colour outline)
{
    g.setColour (outline);
    g.drawRoundedRectangle (frameArea.toFloat(), panelFrameCorner, 1.0f);
}

juce::Colour roundButtonFill (bool highlighted, bool down) noexcept
{
    return down ? AppColours::roundButtonPressed : highlighted ? AppColours::roundButtonHighlighted : AppColours::background;
}

void paintRoundButtonBody (juce::Graphics& g, juce::Rectangle<float> area, bool highlighted, bool down)
{
    g.setColour (roundButtonFill (highlighted, down));
    g.fillEllipse (area);
    g.setColour (AppColours::roundButtonOutline);
    g.drawEllipse (area, 1.0f);
}
} // namespace ThemePainting
