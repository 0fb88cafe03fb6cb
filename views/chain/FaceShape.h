#pragma once

#include "views/chain/ChainGeometry.h"

// What a module type's face brings to the strip's geometry: its width and where its own
// controls stand in its body. Each face's file pair holds its pair of these (pure, no
// component), the factory's table carries them, and ChainGeometry reads them from there.
// The helpers below are the rows several faces stand alike.
namespace FaceShape
{
// The rows of a face count from its body: the edge less the margin all round.
struct Body
{
    int x, y, width, height;
};

Body bodyOf (juce::Rectangle<int> face) noexcept;

// Appends a face's controls to its layout in the order the face lists them.
struct Placer
{
    ChainGeometry::FaceLayout& layout;

    void add (int x, int y, int width, int height) noexcept
    {
        layout.controls[(size_t) layout.controlCount++] = { x, y, width, height };
    }
};

using PlaceControls = void (*) (Placer&, const Body&) noexcept;

struct Shape
{
    int width;
    PlaceControls placeControls;
};

// A type's shape from the factory's table; null for a type without a face.
const Shape* shapeOf (ModuleType type) noexcept;

// The drag handle's bottom in body rows: controls below the title keep under it.
inline constexpr int handleBottom = 28;

// The tempo-synced faces stand the sync button right under the time or rate knob: 58 + 14
// rows, of which the button may take 2 from the margin under the body.
inline constexpr int syncButtonHeight = 14;
inline constexpr int knobAndSyncButton = 58 + syncButtonHeight;
inline constexpr int syncButtonOverhang = 2;

// The knob centred in each of `count` columns over the body, the last column taking what the
// integer division leaves.
void knobRow (Placer& place, const Body& b, int count, int row, int side) noexcept;

// The Compressor's and the Noise Gate's rows: the title band, then two rows of knobs.
struct DynamicsRows
{
    int title, inputMeter, row1, row2;
};

DynamicsRows dynamicsRows (const Body& b) noexcept;

// The Limiter's and the Saturation's room between their meters.
struct MeteredBody
{
    int title, inputMeter, between;
};

MeteredBody meteredBody (const Body& b) noexcept;
} // namespace FaceShape
