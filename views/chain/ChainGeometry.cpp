#include "views/chain/ChainGeometry.h"

#include <algorithm>

namespace ChainGeometry
{
namespace
{
using Rect = juce::Rectangle<int>;

constexpr int faceMargin = 10; // between a face's edge and its body
constexpr int dropReach = 5;   // a drop counts this far beyond the first and last faces

// The drag handle's bottom in body rows: controls below the title keep under it.
constexpr int handleBottom = 28;

// The tempo-synced faces stand the sync button right under the time or rate knob: 58 + 14
// rows, of which the button may take 2 from the margin under the body.
constexpr int syncButtonHeight = 14;
constexpr int knobAndSyncButton = 58 + syncButtonHeight;
constexpr int syncButtonOverhang = 2;

// The rows of a face count from its body: the edge less the margin all round.
struct Body
{
    int x, y, width, height;
};

Body bodyOf (Rect face) noexcept
{
    return { face.getX() + faceMargin, face.getY() + faceMargin, std::max (0, face.getWidth() - 2 * faceMargin),
             std::max (0, face.getHeight() - 2 * faceMargin) };
}

struct Placer
{
    FaceLayout& layout;

    void add (int x, int y, int width, int height) noexcept
    {
        layout.controls[(size_t) layout.controlCount++] = { x, y, width, height };
    }
};

// The knob centred in each of `count` columns over the body, the last column taking what the
// integer division leaves.
void knobRow (Placer& place, const Body& b, int count, int row, int side) noexcept
{
    const auto column = b.width / count;
    for (int i = 0; i < count; ++i)
    {
        const auto left = b.x + i * column;
        const auto width = i < count - 1 ? column : b.width - (count - 1) * column;
        place.add (left + width / 2 - side / 2, row, side, side);
    }
}

void layoutEq (Placer& place, const Body& b) noexcept
{
    const auto top = std::min (16, b.height);
    const auto column = b.width / numEqBands;
    const auto centre = [&] (int band) { return b.x + band * column + column / 2; };
    for (int band = 0; band < numEqBands; ++band)
        place.add (centre (band) - 9, b.y + top + 18, 18, 80);
    for (int band = 0; band < numEqBands; ++band)
        place.add (centre (band) - 19, b.y + top + 114, 38, 38);
    for (int band = 0; band < numEqBands; ++band)
        place.add (centre (band) - 19, b.y + top + 152, 38, 20); // clear of the Q knob above
}

// The Compressor's and the Noise Gate's rows: the title band, then two rows of knobs.
struct DynamicsRows
{
    int title, inputMeter, row1, row2;
};

DynamicsRows dynamicsRows (const Body& b) noexcept
{
    const auto title = std::min (34, b.height);
    const auto firstRow = std::min (72, b.height - title);
    const auto row1 = b.y + title;
    return { title, std::min (24, b.width), row1, row1 + firstRow + std::min (6, b.height - title - firstRow) };
}

// Four knobs in a staggered pattern between the meters, the makeup slider before the output
// meter.
void layoutCompressor (Placer& place, const Body& b) noexcept
{
    const auto rows = dynamicsRows (b);
    const auto outputMeter = std::min (30, b.width - rows.inputMeter);
    const auto gx = b.x + rows.inputMeter;
    const auto c = (b.width - rows.inputMeter - outputMeter) / 2;
    place.add (gx + c / 4 - 30, rows.row1, 60, 60);
    place.add (gx + c / 4 + c - 58, rows.row1, 60, 60);
    place.add (gx + c / 2 - 19, rows.row2, 60, 60);
    place.add (gx + c / 2 + c - 47, rows.row2, 60, 60);
    const auto makeupTop = std::max (b.y + rows.title + (b.height - rows.title) / 2 - 72, b.y + handleBottom);
    place.add (b.x + b.width - outputMeter - 18, makeupTop, 18, 128);
}

void layoutNoiseGate (Placer& place, const Body& b) noexcept
{
    const auto rows = dynamicsRows (b);
    const auto outputMeter = std::min (24, b.width - rows.inputMeter);
    const auto gx = b.x + rows.inputMeter;
    const auto gw = b.width - rows.inputMeter - outputMeter;
    const auto left = gw / 2;
    const auto leftKnobX = gx + left / 2 - 30;
    const auto rightKnobX = gx + left + (gw - left) / 2 - 30;
    place.add (leftKnobX, rows.row1, 60, 60);
    place.add (rightKnobX, rows.row1, 60, 60);
    place.add (leftKnobX, rows.row2, 60, 60);
    place.add (rightKnobX, rows.row2, 60, 60);
}

// The Limiter's and the Saturation's room between their meters.
struct MeteredBody
{
    int title, inputMeter, between;
};

MeteredBody meteredBody (const Body& b) noexcept
{
    const auto title = std::min (34, b.height);
    const auto inputMeter = std::min (24, b.width);
    const auto outputMeter = std::min (24, b.width - inputMeter);
    return { title, inputMeter, b.width - inputMeter - outputMeter };
}

void layoutLimiter (Placer& place, const Body& b) noexcept
{
    const auto m = meteredBody (b);
    const auto below = std::max (0, b.height - m.title - 4);
    const auto firstRow = std::min (74, below);
    const auto cx = b.x + m.inputMeter + std::max (0, m.between - 8) / 2;
    place.add (cx - 26, b.y + m.title + 4, 60, 60);
    place.add (cx - 26, b.y + m.title + firstRow + std::min (6, below - firstRow) + 2, 60, 60);
}

void layoutSaturation (Placer& place, const Body& b) noexcept
{
    const auto m = meteredBody (b);
    const auto below = std::max (0, b.height - m.title - 8);
    const auto half = std::max (0, m.between - 12) / 2;
    place.add (b.x + m.inputMeter + half - 28, b.y + m.title + 10, 68, 20);
    place.add (b.x + m.inputMeter + half - 29, b.y + m.title + 20 + std::min (32, below), 70, 70);
}

// Reverb: a picture band under the title, then three knobs in a row.
void layoutReverb (Placer& place, const Body& b) noexcept
{
    const auto title = std::min (34, b.height);
    const auto picture = std::min (84, b.height - title);
    knobRow (place, b, 3, b.y + title + picture, 58);
}

// Delay: the Reverb's rows, but the sync button hangs from the time knob's bottom, so in a
// short face (one over the scroll bar) the picture band gives way, not the button.
void layoutDelay (Placer& place, const Body& b) noexcept
{
    const auto title = std::min (34, b.height);
    const auto picture = std::clamp (b.height - title - knobAndSyncButton + syncButtonOverhang, 0, 84);
    const auto row = b.y + title + picture;
    knobRow (place, b, 3, row, 58);
    const auto column = b.width / 3;
    place.add (b.x + column / 2 - 15, row + 58, column / 2, syncButtonHeight); // under the time knob
}

// Chorus and Phaser: the picture band with the mix knob in its right quarter, then four
// knobs in a row with the sync button under the rate knob.
void layoutModulation (Placer& place, const Body& b) noexcept
{
    const auto title = std::min (34, b.height);
    const auto picture = std::clamp (b.height - title - 6 - knobAndSyncButton, 0, 76);
    const auto gap = std::min (6, b.height - title - picture);
    const auto row = b.y + title + picture + gap;
    const auto quarter = b.width / 4;

    knobRow (place, b, 4, row, 58);
    // The mix knob keeps below the drag handle and above the feedback knob under it while
    // the band allows.
    const auto mixTop = std::max (b.y + title + picture / 2 - 37, b.y + handleBottom);
    place.add (b.x + b.width - quarter + quarter / 2 - 29, std::min (mixTop, row - 58), 58, 58);
    place.add (b.x + quarter / 2 - 19, row + 58, quarter / 2 + 6, syncButtonHeight);
}

void layoutUtility (Placer& place, const Body& b) noexcept
{
    const auto title = std::min (44, b.height);
    const auto between = std::min (72, b.height - title);
    const auto cx = b.x + b.width / 2;
    place.add (cx - 29, b.y + title - 6, 58, 58);
    place.add (cx - 29, b.y + title + between + std::min (2, b.height - title - between) + 4, 58, 58);
}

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
    switch (type)
    {
        case ModuleType::filter: return 166;
        case ModuleType::eq: return 280;
        case ModuleType::compressor: return 260;
        case ModuleType::noiseGate: return 220;
        case ModuleType::limiter: return 150;
        case ModuleType::saturation: return 140;
        case ModuleType::delay: return 214;
        case ModuleType::reverb: return 214;
        case ModuleType::chorus: return 290;
        case ModuleType::phaser: return 290;
        case ModuleType::spectrumAnalyzer: return 448;
        case ModuleType::utility: return 100;
        case ModuleType::empty:
        default: return 166;
    }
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
    const auto b = bodyOf (face);

    // The title row: the bypass dot at its left, the close cross at its right and the drag
    // handle over everything between.
    layout.bypass = { face.getX() + 10, face.getY() + 14, 10, 10 };
    layout.close = { b.x + b.width - 18, face.getY() + 11, 18, 18 };
    layout.handle = { face.getX() + 24, face.getY() + 10, std::max (0, b.width - 40), 28 };

    Placer place { layout };
    switch (type)
    {
        case ModuleType::filter: place.add (b.x + b.width / 2 - 36, b.y + b.height - 80, 72, 72); break;
        case ModuleType::eq: layoutEq (place, b); break;
        case ModuleType::compressor: layoutCompressor (place, b); break;
        case ModuleType::noiseGate: layoutNoiseGate (place, b); break;
        case ModuleType::limiter: layoutLimiter (place, b); break;
        case ModuleType::saturation: layoutSaturation (place, b); break;
        case ModuleType::delay: layoutDelay (place, b); break;
        case ModuleType::reverb: layoutReverb (place, b); break;
        case ModuleType::chorus:
        case ModuleType::phaser: layoutModulation (place, b); break;
        case ModuleType::utility: layoutUtility (place, b); break;
        case ModuleType::spectrumAnalyzer:
        case ModuleType::empty:
        default: break;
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
