#include "views/chain/ChainGeometry.h"

#include "views/chain/FaceShape.h"

#include <algorithm>

namespace ChainGeometry
{
namespace
{
using Rect = juce::Rectangle<int>;

constexpr int dropReach = 5; // a drop counts this far beyond the first and last faces

// A type without a face of its own shows the bare frame, as wide as the Filter's.
constexpr int frameOnlyWidth = 166;

// The boundary insertion index i begins at.
int boundary (std::span<const Rect> faces, size_t index) noexcept
{
    if (index == 0)
        return std::max (0, faces.front().getX() - dropReach);
    if (index >= faces.size())
        return faces.back().getRight() + dropReach;
    return (faces[index - 1].getRight() + faces[index].getX()) / 2;
}
} // namespace

int faceWidth (ModuleType type) noexcept
{
    const auto* shape = FaceShape::shapeOf (type);
    return shape != nullptr ? shape->width : frameOnlyWidth;
}

StripLayout layoutStrip (bool preTape, std::span<const int> activeTypes, int viewportWidth, int viewportHeight) noexcept
{
    StripLayout strip;
    strip.faceCount = (int) std::min (activeTypes.size(), strip.faces.size());

    auto x = preTape ? inputStripWidth + faceGap : 0;
    for (int entry = 0; entry < strip.faceCount; ++entry)
    {
        const auto width = faceWidth (static_cast<ModuleType> (activeTypes[(size_t) entry]));
        strip.faces[(size_t) entry] = { x, 0, width, 0 };
        x += width + faceGap;
    }

    // As the viewport decides it: a bar when the content is wider and there is room for one.
    const auto contentWidth = std::max (viewportWidth, x + addButtonSize);
    strip.scrolls = contentWidth > viewportWidth && viewportWidth > scrollBarThickness && viewportHeight > scrollBarThickness;
    strip.height = std::max (1, viewportHeight - (strip.scrolls ? scrollBarThickness : 0));

    for (int entry = 0; entry < strip.faceCount; ++entry)
        strip.faces[(size_t) entry].setHeight (strip.height);
    strip.content = { 0, 0, contentWidth, strip.height };
    strip.addButton = { x, (strip.height - addButtonSize) / 2, addButtonSize, addButtonSize };
    return strip;
}

InputStripLayout layoutInputStrip (int height) noexcept
{
    const auto room = std::max (0, height - 20);
    const auto title = std::min (26, room); // "Input"
    const auto box = std::min (28, room - title);
    const auto gap = std::min (6, room - title - box);
    return { { 10, 10 + title, 100, box }, { 20, 10 + title + box + gap + 16, 80, 80 } };
}

FaceLayout layoutFace (ModuleType type, Rect face) noexcept
{
    FaceLayout layout;
    const auto b = FaceShape::bodyOf (face);

    // The title row: the bypass dot at its left, the close cross at its right and the drag
    // handle over everything between.
    layout.bypass = { face.getX() + 10, face.getY() + 14, 10, 10 };
    layout.close = { b.x + b.width - 18, face.getY() + 11, 18, 18 };
    layout.handle = { face.getX() + 24, face.getY() + 10, std::max (0, b.width - 40), 28 };

    if (const auto* shape = FaceShape::shapeOf (type))
    {
        FaceShape::Placer place { layout };
        shape->placeControls (place, b);
    }
    return layout;
}

int dropIndexAt (std::span<const Rect> faces, int x) noexcept
{
    int index = 0;
    for (size_t i = 0; i <= faces.size() && ! faces.empty(); ++i)
    {
        if (boundary (faces, i) > x)
            break;
        index = (int) i;
    }
    return index;
}

int dropMarkerX (std::span<const Rect> faces, int index) noexcept
{
    if (faces.empty())
        return 0;
    return boundary (faces, (size_t) std::clamp (index, 0, (int) faces.size()));
}
} // namespace ChainGeometry
