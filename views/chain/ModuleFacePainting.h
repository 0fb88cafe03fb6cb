#pragma once

#include "theme/ThemePainting.h"
#include "views/chain/ModuleFaceGeometry.h"

#include <juce_gui_basics/juce_gui_basics.h>

// What the face painters of the chain panel share. Message thread.
namespace FacePainting
{
using Formatter = juce::String (*) (float);

// A control's value as the faces show it: a float, 0 when it is not finite.
float valueOf (const juce::Slider& control) noexcept;

// Centred in the area, never cut short with an ellipsis.
void drawCentred (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area);

// A knob's caption above it and, when it has a formatter, its value at its bottom, in the
// current font and colour; the knob stands on knobInContent.
void drawKnobLabels (juce::Graphics& g, const juce::String& caption, Formatter value, const juce::Slider& knob,
                     juce::Rectangle<int> knobInContent, FaceGeometry::LabelPlacement placement);

// The faint line behind a slider.
void drawGuideLine (juce::Graphics& g, juce::Rectangle<int> slider);

using ThemePainting::roundStroke;
} // namespace FacePainting
