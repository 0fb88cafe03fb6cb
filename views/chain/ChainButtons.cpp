/*
 * Paints the chain faces' small buttons from their toggle state and the framework's hover and
 * press flags, each drawn in the shared theme colours and an accent the face sets. The drag handle
 * draws nothing and only shows a grabbing cursor.
 */
#include "views/chain/FaceButtons.h"

#include "theme/AppTypeface.h"
#include "theme/ThemePainting.h"
#include "views/chain/ChainColours.h"

#include <algorithm>

namespace
{
// Corner radius shared by the fill and the outline of the rectangular buttons.
constexpr float buttonCorner = 6.0f;

} // namespace

ModuleDragHandle::ModuleDragHandle (int slotToDrag) : slot (slotToDrag)
{
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

//==============================================================================
AccentButton::AccentButton() : juce::Button (juce::String()) {}

void AccentButton::setAccentColour (juce::Colour colour)
{
    accent = colour;
    // Repaints at once, so a new accent shows without waiting for another paint.
    repaint();
}

//==============================================================================
BypassButton::BypassButton()
{
    // Each click flips the toggle state that paintButton reads.
    setClickingTogglesState (true);
}

void BypassButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto inset = ThemePainting::halfPixelInset (*this);
    // Toggled on gives a background disc ringed in the accent; off gives a solid accent disc.
    if (getToggleState())
    {
        g.setColour (AppColours::background);
        g.fillEllipse (inset);
        g.setColour (accent);
        g.drawEllipse (inset, 1.0f);
    }
    else
    {
        g.setColour (accent);
        g.fillEllipse (inset);
    }
}

//==============================================================================
void SaturationModeButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto heavy = getToggleState();
    auto base = heavy ? accent : AppColours::background;
    // A press outweighs hover: a held button brightens by 0.08, a hovered one by 0.04.
    if (down)
        base = base.brighter (0.08f);
    else if (highlighted)
        base = base.brighter (0.04f);

    const auto bounds = getLocalBounds().toFloat();
    g.setColour (base);
    g.fillRoundedRectangle (bounds, buttonCorner);
    // Heavy inverts the scheme, with an accent fill, a background outline and bold background
    // text, so the label stays readable on the accent.
    g.setColour (heavy ? AppColours::background : ChainColours::modeOutline);
    g.drawRoundedRectangle (ThemePainting::halfPixelInset (*this), buttonCorner, 1.0f);

    auto font = makeAppFont (12.0f);
    g.setFont (heavy ? font.boldened() : font);
    g.setColour (heavy ? AppColours::background : AppColours::text);
    g.drawText ("Heavy", bounds, juce::Justification::centred, false);
}

//==============================================================================
CloseButton::CloseButton() : juce::Button (juce::String()) {}

void CloseButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    g.setColour (ThemePainting::roundButtonFill (highlighted, down));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), buttonCorner);
    g.setColour (AppColours::roundButtonOutline);
    g.drawRoundedRectangle (ThemePainting::halfPixelInset (*this), buttonCorner, 1.0f);

    constexpr float margin = 5.0f;
    // The cross spans the bounds less 5 px a side; max keeps the spans at zero on a tiny button,
    // so an 8 px button draws just the point (5, 5).
    const auto w = (float) std::max (0, getWidth() - 10);
    const auto h = (float) std::max (0, getHeight() - 10);
    juce::Path cross;
    cross.startNewSubPath (margin, margin);
    cross.lineTo (margin + w, margin + h);
    cross.startNewSubPath (margin + w, margin);
    cross.lineTo (margin, margin + h);
    g.setColour (AppColours::white);
    g.strokePath (cross, ThemePainting::roundStroke (1.5f));
}
