#pragma once

#include "theme/AppColours.h"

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
inline const juce::Colour faceText = AppColours::white.withAlpha (0.72f); // captions and values on the faces
inline const juce::Colour syncText = faceText; // the sync buttons read as the captions around them
inline const juce::Colour modeOutline = AppColours::white.withAlpha ((juce::uint8) 0x3d);
inline const juce::Colour closePressed = AppColours::white.withAlpha ((juce::uint8) 0x2e);
inline const juce::Colour closeHovered = AppColours::white.withAlpha ((juce::uint8) 0x14);
inline const juce::Colour closeOutline = AppColours::white.withAlpha ((juce::uint8) 0x42);

// Behind the controls, on the faces.
inline const juce::Colour faceBox = AppColours::white.withAlpha (0.14f);      // the Filter's box, the meter bars
inline const juce::Colour guideLine = AppColours::white.withAlpha (0.20f);    // behind the EQ and makeup sliders
inline const juce::Colour addOutline = AppColours::white.withAlpha (0.22f);   // around the add button
inline const juce::Colour dynamicsText = AppColours::white.withAlpha (0.70f); // the EQ's and the dynamics' texts
inline const juce::Colour spectrumGrid = AppColours::white.withAlpha (0.12f); // box, grid and bypass line
inline const juce::Colour spectrumLabel = AppColours::white.withAlpha (0.65f);
inline constexpr float discAlpha = 0.5f;         // of the accent: the Chorus and Phaser disc
inline constexpr float spectrumAreaAlpha = 0.18f; // of the accent: under the spectrum curve
} // namespace ChainColours
