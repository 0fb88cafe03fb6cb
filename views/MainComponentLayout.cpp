#include "views/MainComponentLayout.h"

#include <algorithm>

namespace
{
constexpr int margin = 14;
constexpr int maxPanelHeight = 236;
constexpr int tabStripHeight = 26;
constexpr int rowHeight = 24; // the tabs and the round buttons
constexpr int roundButtonSize = 24;
constexpr int roundButtonPitch = 32;

// Each tab's offset from the row's left end and its width: 464 px with 8 px gaps.
constexpr std::array<int, numPanels> tabOffsets { 0, 106, 196, 288, 380 };
constexpr std::array<int, numPanels> tabWidths { 98, 82, 84, 84, 84 };
constexpr int halfRowWidth = 232;
} // namespace

MainComponentLayout layoutMainComponent (int width, int height)
{
    const auto innerWidth = std::max (0, width - 2 * margin);
    const auto innerHeight = std::max (0, height - 2 * margin);
    const auto panelHeight = std::min (innerHeight, maxPanelHeight);
    const auto stripHeight = std::min (innerHeight - panelHeight, tabStripHeight);
    const auto tapeHeight = innerHeight - panelHeight - stripHeight;

    MainComponentLayout layout;
    layout.tapeView = { margin, margin, innerWidth, tapeHeight };
    layout.panels = { margin, margin + tapeHeight + stripHeight, innerWidth, panelHeight };

    // Integer halves round toward zero, as the row's position always has.
    const auto rowY = margin + tapeHeight + (stripHeight - rowHeight) / 2;
    const auto rowLeft = margin + innerWidth / 2 - halfRowWidth;
    for (size_t tab = 0; tab < tabOffsets.size(); ++tab)
        layout.tabs[tab] = { rowLeft + tabOffsets[tab], rowY, tabWidths[tab], rowHeight };

    layout.helpButton = { margin + innerWidth - roundButtonSize, rowY, roundButtonSize, roundButtonSize };
    layout.settingsButton = layout.helpButton.withX (layout.helpButton.getX() - roundButtonPitch);
    return layout;
}
