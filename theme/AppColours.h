#pragma once

#include <juce_graphics/juce_graphics.h>

// The fixed colours of the black-and-white look, and the track colours the settings
// store keeps. Views take every colour from here or from the track colours.
namespace AppColours
{
inline const juce::Colour background { 0xff000000 };
inline const juce::Colour text { 0xffffffff };
inline const juce::Colour white { 0xffffffff };
inline const juce::Colour clip { 0xffff0000 };

// Faint white lines and fills, by their exact alpha bytes.
inline const juce::Colour outline = white.withAlpha ((juce::uint8) 0x2e);   // boxes, menus, alerts
inline const juce::Colour highlight = white.withAlpha ((juce::uint8) 0x1f); // highlighted menu row, separators
inline constexpr juce::uint8 inactiveTextAlpha = 0x52;                     // a greyed-out menu item
inline const juce::Colour panelOutline = white.withAlpha ((juce::uint8) 0x38); // panel, strip and module frames
inline const juce::Colour sliderTrack = white.withAlpha ((juce::uint8) 0x29);  // a linear slider's groove
inline const juce::Colour scrollThumb = white.withAlpha ((juce::uint8) 0x52);
inline const juce::Colour scrollTrack = white.withAlpha ((juce::uint8) 0x14);
inline const juce::Colour roundButtonPressed = white.withAlpha ((juce::uint8) 0x2e);
inline const juce::Colour roundButtonHighlighted = white.withAlpha ((juce::uint8) 0x14);
inline const juce::Colour roundButtonOutline = white.withAlpha ((juce::uint8) 0x42);

// A track's colour as stored in the settings (index clamped to 0..3 by the store).
juce::Colour getTrackColour (int track);
// Stores a track's colour; an index outside 0..3 stores nothing.
void setTrackColour (int track, juce::Colour colour);
} // namespace AppColours
