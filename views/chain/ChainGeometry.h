#pragma once

#include "engine/EngineTypes.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <span>

// Where a chain panel's faces and controls sit, worked out from sizes and module types
// alone: the panel places its controls from these values, the faces are painted over the
// same rectangles and the drop target hit-tests them. Integer pixels in the coordinates of
// the panel's content; no size is ever negative, however small the panel.
namespace ChainGeometry
{
inline constexpr int panelMargin = 14;      // around the viewport, inside the panel's outline
inline constexpr int inputStripWidth = 120; // PRE-TAPE only, left of the first face
inline constexpr int faceGap = 10;          // between faces, and after the input strip
inline constexpr int addButtonSize = 32;
inline constexpr int scrollBarThickness = 8;
inline constexpr int maxFaceControls = 3 * numEqBands; // the EQ's gains, Qs and frequencies

// From this face height up no two controls of a face overlap, the frame's included; below it
// the fixed-size controls of the Chorus and Phaser faces no longer fit apart. The main
// window's faces are 208 px tall, 200 over the scroll bar, and shorter only in a window
// under 264 px tall.
inline constexpr int minTidyFaceHeight = 178;

// Face width of a module type, as its face declares it; every face is as tall as the content.
int faceWidth (ModuleType type) noexcept;

// The strip of faces in the viewport: the input strip (PRE-TAPE), one face per module in
// slot order, then the add button.
struct StripLayout
{
    int height = 1; // of the content and of every face
    std::array<juce::Rectangle<int>, numSlots> faces {};
    int faceCount = 0;
    juce::Rectangle<int> content; // its size; the viewport scrolls its position
    juce::Rectangle<int> addButton;
    bool scrolls = false; // wider than the viewport: the horizontal scroll bar shows
};

// A chain wider than the viewport gets the horizontal scroll bar, which takes the bottom
// of the viewport: the faces then stand above it rather than run under it.
StripLayout layoutStrip (bool preTape, std::span<const int> activeTypes, int viewportWidth, int viewportHeight) noexcept;

struct InputStripLayout
{
    juce::Rectangle<int> sourceBox, gainKnob;
};

InputStripLayout layoutInputStrip (int height) noexcept;

// The controls of one face. `controls` holds the module's own controls in the order of
// slotControlOrder (below); the frame's three are apart.
struct FaceLayout
{
    juce::Rectangle<int> bypass, close, handle;
    std::array<juce::Rectangle<int>, maxFaceControls> controls {};
    int controlCount = 0;
};

// The order of a type's controls in FaceLayout::controls:
//   Filter: knob. EQ: the six gain sliders, the six Q knobs, the six frequency fields.
//   Compressor: threshold, ratio, attack, release, makeup. Noise Gate: threshold, ratio,
//   attack, release. Limiter: threshold, release. Saturation: mode button, drive.
//   Delay: time, feedback, mix, sync button. Reverb: size, damping, mix. Chorus and
//   Phaser: rate, depth, centre, feedback, mix, sync button. Utility: gain, balance.
//   Spectrum and unknown types: none. Each face places its own (FaceShape).
FaceLayout layoutFace (ModuleType type, juce::Rectangle<int> face) noexcept;

// The insertion index 0..faces.size() under a pointer at x: over a face and up to the
// middle of the gap after it, that face's index (insert before it); more than 5 px right
// of the last face, faces.size() (append).
int dropIndexAt (std::span<const juce::Rectangle<int>> faces, int x) noexcept;

// Where the insertion marker for an index stands: the boundary the index begins at.
int dropMarkerX (std::span<const juce::Rectangle<int>> faces, int index) noexcept;
} // namespace ChainGeometry
