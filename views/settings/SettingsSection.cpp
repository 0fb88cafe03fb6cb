/*
 * Computes the two-by-two box grid of the export and technical sections, and paints the frame,
 * title and faint labels the sections use. layoutBoxGrid serves both the placing of boxes and the
 * painting of their labels, so for a given width the two agree.
 */
#include "views/settings/SettingsSection.h"

#include "theme/AppTypeface.h"
#include "theme/ThemePainting.h"

#include <algorithm>

namespace SettingsSection
{
namespace
{
constexpr int firstColumnX = 24;
constexpr int columnGap = 36;      // between the first column's right edge and the second
constexpr int sideMargins = 84;    // both edges and the gap together
constexpr int rowYs[] = { 76, 144 };
constexpr int boxHeight = 32;
constexpr int labelAbove = 22;
constexpr int labelRowHeight = 16;
constexpr float cornerRadius = 14.0f;
} // namespace

BoxGrid layoutBoxGrid (int sectionWidth)
{
    // For the 804 px sections each column is (804 - 84) / 2 = 360 px. The first starts at x 24 and
    // the second at 24 + 360 + 36 = 420, which leaves 24 px on the right.
    const int columnWidth = (sectionWidth - sideMargins) / 2;
    const int columnXs[] = { firstColumnX, columnWidth + firstColumnX + columnGap };

    BoxGrid grid;
    for (size_t index = 0; index < 4; ++index)
    {
        // Indices 0 and 1 fill the first row from left to right, and 2 and 3 fill the second.
        const int x = columnXs[index % 2], y = rowYs[index / 2];
        grid.boxes[index] = { x, y, columnWidth, boxHeight };
        // Labels therefore sit at y 54 and y 122, 22 px above their boxes.
        grid.labels[index] = { x, y - labelAbove, columnWidth, labelRowHeight };
    }
    return grid;
}

void paintFrame (juce::Graphics& g, int width, int height, const juce::String& title)
{
    g.setColour (SettingsColours::frame);
    g.drawRoundedRectangle (ThemePainting::halfPixelInset ({ width, height }), cornerRadius, 1.0f);

    g.setColour (AppColours::text);
    g.setFont (makeAppFont (titleHeight));
    // The title keeps 20 px clear of the frame on each side.
    g.drawText (title, juce::Rectangle<float> (20.0f, 12.0f, (float) (width - 40), 20.0f),
                juce::Justification::centredLeft, false);
}

void paintLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                 juce::Justification justification)
{
    g.setColour (SettingsColours::label);
    g.setFont (makeAppFont (labelHeight));
    g.drawText (text, area.toFloat(), justification, false);
}

void paintBoxLabels (juce::Graphics& g, int sectionWidth, const std::array<const char*, 4>& texts)
{
    const auto grid = layoutBoxGrid (sectionWidth);
    for (size_t index = 0; index < texts.size(); ++index)
        paintLabel (g, texts[index], grid.labels[index]);
}
} // namespace SettingsSection
