#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Painting habits every panel of the look shares: the frame inside a panel's edge, 1 px
// outlines on whole pixels, paths with round ends, the knobs' travel and the round buttons.
// Message thread (they draw); the geometry is pure.
namespace ThemePainting
{
// An area brought in by half a pixel on each side (never below nothing), so that a 1 px
// outline drawn on it lies on whole pixels instead of smearing over two.
juce::Rectangle<float> halfPixelInset (juce::Rectangle<int> area) noexcept;
// A component's own bounds, so inset.
juce::Rectangle<float> halfPixelInset (const juce::Component& component) noexcept;

// A stroke whose lines end and turn round: icons, curves and drawn marks.
juce::PathStrokeType roundStroke (float thickness);

// The rounded frame a panel (tape view, mixer, chain) draws 6 px inside its edge.
inline constexpr int panelFrameMargin = 6;
inline constexpr float panelFrameCorner = 18.0f;
juce::Rectangle<int> panelFrameArea (int width, int height) noexcept;
void paintPanelFrame (juce::Graphics& g, juce::Rectangle<int> frameArea, juce::Colour outline);

// A knob turns from 7 o'clock to 5 o'clock through 12 and stops at both ends.
inline constexpr float knobStartAngle = 1.2f * juce::MathConstants<float>::pi;
inline constexpr float knobEndAngle = 2.8f * juce::MathConstants<float>::pi;

// A round button's body: black, a faint fill under the mouse, a brighter one pressed, and
// a faint ring; what it shows on top is the button's own.
void paintRoundButtonBody (juce::Graphics& g, juce::Rectangle<float> area, bool highlighted, bool down);
// The body's fill, for a button of another shape that reads as one of them (the chain's close cross).
juce::Colour roundButtonFill (bool highlighted, bool down) noexcept;
} // namespace ThemePainting
