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

// Each panel's faint whites, by their exact alpha bytes (what JUCE rounds a float alpha to:
// alpha x 255, to the nearest, an exact half to the even byte). An alpha named "...Alpha" is
// given to a track's or the shown chain's colour instead of white.
namespace Tape
{
inline const juce::Colour frame = white.withAlpha ((juce::uint8) 0x29);
inline const juce::Colour caption = white.withAlpha ((juce::uint8) 0x94);
inline const juce::Colour tape = white.withAlpha ((juce::uint8) 0xad);
inline const juce::Colour idleDot = white.withAlpha ((juce::uint8) 0x4c);
inline const juce::Colour buttonOutline = white.withAlpha ((juce::uint8) 0x38);
inline const juce::Colour laneOutline = white.withAlpha ((juce::uint8) 0x1a);
inline const juce::Colour controlOutline = white.withAlpha ((juce::uint8) 0x33);
inline const juce::Colour divider = white.withAlpha ((juce::uint8) 0x1f);
inline const juce::Colour centreLine = white.withAlpha ((juce::uint8) 0x2e);
inline const juce::Colour barLine = white.withAlpha ((juce::uint8) 0x42);
inline const juce::Colour beatLine = white.withAlpha ((juce::uint8) 0x24);
inline const juce::Colour meterBackground = white.withAlpha ((juce::uint8) 0x26);
inline const juce::Colour zoomGroove = white.withAlpha ((juce::uint8) 0x1a);
inline constexpr juce::uint8 reelAlpha = 0xeb;          // 0.92
inline constexpr juce::uint8 selectedWaveAlpha = 0xf2;  // 0.95
inline constexpr juce::uint8 otherWaveAlpha = 0xb8;     // 0.72
} // namespace Tape

namespace Mixer
{
inline const juce::Colour meterTrack = white.withAlpha ((juce::uint8) 0x33); // also the line behind a fader
inline const juce::Colour stripText = white.withAlpha ((juce::uint8) 0xcc);
inline const juce::Colour sendLevelText = white.withAlpha ((juce::uint8) 0xb8);
} // namespace Mixer

namespace Settings
{
inline const juce::Colour frame = white.withAlpha ((juce::uint8) 0x24);
inline const juce::Colour label = white.withAlpha ((juce::uint8) 0x9e);
inline const juce::Colour version = white.withAlpha ((juce::uint8) 0x94);
inline const juce::Colour controlOutline = white.withAlpha ((juce::uint8) 0x4c); // swatches, switches off
} // namespace Settings

namespace Chain
{
inline const juce::Colour panelOutline = AppColours::panelOutline;
inline const juce::Colour scrollThumb = AppColours::scrollThumb;
inline const juce::Colour scrollTrack = AppColours::scrollTrack;
inline const juce::Colour fieldOutline = white.withAlpha ((juce::uint8) 0x2e); // input box, EQ frequency fields (0.18)
inline const juce::Colour sliderTrack = AppColours::sliderTrack;
inline const juce::Colour knobOutline = outline; // also the makeup slider's groove
inline const juce::Colour faceText = white.withAlpha ((juce::uint8) 0xb8); // captions and values on the faces (0.72)
inline const juce::Colour syncText = faceText; // the sync buttons read as the captions around them
inline const juce::Colour modeOutline = white.withAlpha ((juce::uint8) 0x3d);

// Behind the controls, on the faces.
inline const juce::Colour faceBox = white.withAlpha ((juce::uint8) 0x24);      // the Filter's box, the meter bars (0.14)
inline const juce::Colour guideLine = white.withAlpha ((juce::uint8) 0x33);    // behind the EQ and makeup sliders (0.20)
inline const juce::Colour addOutline = white.withAlpha ((juce::uint8) 0x38);   // around the add button (0.22)
inline const juce::Colour dynamicsText = white.withAlpha ((juce::uint8) 0xb2); // the EQ's and the dynamics' texts (0.70)
inline const juce::Colour spectrumGrid = white.withAlpha ((juce::uint8) 0x1f); // box, grid and bypass line (0.12)
inline const juce::Colour spectrumLabel = white.withAlpha ((juce::uint8) 0xa6); // (0.65)
inline constexpr juce::uint8 discAlpha = 0x80;         // the Chorus and Phaser disc (0.5)
inline constexpr juce::uint8 spectrumAreaAlpha = 0x2e; // under the spectrum curve (0.18)
} // namespace Chain

// A track's colour as stored in the settings (index clamped to 0..3 by the store).
juce::Colour getTrackColour (int track);
// Stores a track's colour; an index outside 0..3 stores nothing.
void setTrackColour (int track, juce::Colour colour);
} // namespace AppColours
