#pragma once

#include "app/AppColours.h"

// The faint whites of the chain panels, by the alpha each one is given. Everything else
// comes from AppColours or the shown track's colour.
namespace ChainColours
{
inline const juce::Colour panelOutline = AppColours::panelOutline;
inline const juce::Colour scrollThumb = AppColours::scrollThumb;
inline const juce::Colour scrollTrack = AppColours::scrollTrack;
inline const juce::Colour fieldOutline = AppColours::white.withAlpha (0.18f); // input box, EQ frequency fields
inline const juce::Colour sliderTrack = AppColours::sliderTrack;
inline const juce::Colour knobOutline = AppColours::outline; // also the makeup slider's groove
inline const juce::Colour syncText = AppColours::white.withAlpha ((juce::uint8) 184);
inline const juce::Colour modeOutline = AppColours::white.withAlpha ((juce::uint8) 0x3d);
inline const juce::Colour closePressed = AppColours::white.withAlpha ((juce::uint8) 0x2e);
inline const juce::Colour closeHovered = AppColours::white.withAlpha ((juce::uint8) 0x14);
inline const juce::Colour closeOutline = AppColours::white.withAlpha ((juce::uint8) 0x42);
} // namespace ChainColours
