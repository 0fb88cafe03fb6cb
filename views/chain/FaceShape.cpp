/*
 * Works out where the parts of a face sit: its body inset by a fixed margin, a row of square knobs
 * centred in equal columns, and the title height, meter widths and row positions of the dynamics
 * and metered layouts. Each height and width is clamped to what the body holds.
 */
#include "views/chain/FaceShape.h"

#include <algorithm>

namespace FaceShape
{
namespace
{
constexpr int faceMargin = 10; // between a face's edge and its body
} // namespace

Body bodyOf (juce::Rectangle<int> face) noexcept
{
    return { face.getX() + faceMargin, face.getY() + faceMargin, std::max (0, face.getWidth() - 2 * faceMargin),
             std::max (0, face.getHeight() - 2 * faceMargin) };
}

void knobRow (Placer& place, const Body& b, int count, int row, int side) noexcept
{
    const auto column = b.width / count;
    for (int i = 0; i < count; ++i)
    {
        const auto left = b.x + i * column;
        // The last column takes the remainder of the division: a body 100 wide with three knobs
        // gives columns of 33, 33 and 34.
        const auto width = i < count - 1 ? column : b.width - (count - 1) * column;
        place.add (left + width / 2 - side / 2, row, side, side);
    }
}

DynamicsRows dynamicsRows (const Body& b) noexcept
{
    const auto title = std::min (34, b.height);
    const auto firstRow = std::min (72, b.height - title);
    const auto row1 = b.y + title;
    // The second row starts after the first row plus a gap of up to 6 px, shrunk when the body is
    // too short.
    return { title, std::min (24, b.width), row1, row1 + firstRow + std::min (6, b.height - title - firstRow) };
}

MeteredBody meteredBody (const Body& b) noexcept
{
    const auto title = std::min (34, b.height);
    const auto inputMeter = std::min (24, b.width);
    const auto outputMeter = std::min (24, b.width - inputMeter);
    return { title, inputMeter, b.width - inputMeter - outputMeter };
}
} // namespace FaceShape
