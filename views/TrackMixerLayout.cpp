/*
 * Places every strip and control of the mixer from the viewport's size alone: one row of
 * fixed-width strips, the track strips, then the send strips, then the export block, each at a
 * fixed offset from a left edge that centres the row when the viewport is wider. The strips take
 * the viewport's height less the scroll bar when the row scrolls. Each helper below derives a
 * strip's controls from that strip's area.
 */
#include "views/TrackMixerLayout.h"

#include <algorithm>

namespace
{
constexpr int panelInset = 14;
constexpr int stripInset = 10;
// Pitch minus width leaves 10 px between strips. The export block at 810 is 234 wide, so it ends
// at 1044, the row's width.
constexpr int trackStripWidth = 83, trackStripPitch = 93;
constexpr int sendStripsX = 372, sendStripWidth = 136, sendStripPitch = 146;
constexpr int exportBlockX = 810, exportBlockWidth = 234;
constexpr int knobSize = 54;
constexpr int comboHeight = 28;

TrackMixerLayout::TrackStrip layoutTrackStrip (juce::Rectangle<int> area)
{
    TrackMixerLayout::TrackStrip strip;
    strip.area = area;
    // Half the strip's inner width: an 83 px strip gives 31, so the meter line sits at x + 31, the
    // fader spans x + 37 to x + 57 and the pan knob x + 14 to x + 68.
    const auto half = std::max (0, area.getWidth() - 2 * stripInset) / 2;
    strip.meterX = area.getX() + half;
    strip.fader = { area.getX() + half + 6, area.getY() + 16, 20, 110 };
    // Its bottom 4 px above the strip's inner bottom edge.
    strip.panKnob = { area.getX() + half - 17, area.getY() - 48 + std::max (0, area.getHeight() - 2 * stripInset),
                      knobSize, knobSize };
    return strip;
}

TrackMixerLayout::SendStrip layoutSendStrip (juce::Rectangle<int> area)
{
    TrackMixerLayout::SendStrip strip;
    strip.area = area;

    auto inner = area.reduced (stripInset);
    inner.removeFromTop (std::min (30, inner.getHeight())); // header
    const auto row1 = inner.removeFromTop (std::min (74, inner.getHeight()));
    inner.removeFromTop (std::min (6, inner.getHeight()));
    const auto row2 = inner;

    const auto width = inner.getWidth();
    // Two columns split by a 6 px gap, clamped so a narrow strip never gives negative widths: a
    // 136 px strip's 116 inner px give 55, 6 and 55, so the centred 54 px knobs start at the inner
    // x and at the inner x + 61.
    const auto column0 = std::max (0, std::min (width, (width - 6) / 2));
    const auto gap = std::min (6, width - column0);
    const auto column1 = width - column0 - gap;
    const int columnLeft[] = { inner.getX(), inner.getX() + column0 + gap };
    const int columnWidth[] = { column0, column1 };

    for (int track = 0; track < numTracks; ++track)
    {
        // Column by odd or even track, row by the first two tracks against the rest.
        const auto column = track % 2;
        const auto& row = track < 2 ? row1 : row2;
        strip.knobs[(size_t) track] = { columnLeft[column] + columnWidth[column] / 2 - knobSize / 2, row.getY(),
                                        knobSize, knobSize };
    }
    return strip;
}

TrackMixerLayout::ExportBlock layoutExportBlock (juce::Rectangle<int> area)
{
    TrackMixerLayout::ExportBlock block;
    block.area = area;

    const auto x = area.getX(), y = area.getY();
    auto inner = area.reduced (stripInset);
    const auto width = inner.getWidth(), height = inner.getHeight();
    const auto header = std::min (28, height);
    // Each box takes half the inner width less an 8 px gap: 214 inner px give 103 px boxes at x +
    // 10 and x + 121.
    const auto half = (width - 8) / 2;

    // A block too short for its second row puts it below the block rather than over the first.
    const auto row1 = y + header + 26;
    const auto row2 = height - header < 56 ? y + height + 26 : y + header + 82;
    block.formatBox = { x + stripInset, row1, half, comboHeight };
    block.rateBox = { x + 18 + half, row1, half, comboHeight };
    block.depthBox = { x + stripInset, row2, half, comboHeight };
    block.tailBox = { x + 18 + half, row2, half, comboHeight };
    block.exportButton = { x + area.getWidth() / 2 - 47, y + area.getHeight() - 48, 94, comboHeight };

    // The caption cells: two rows of up to 56 px under the header, each halved without a gap.
    inner.removeFromTop (header);
    for (int row = 0; row < 2; ++row)
    {
        auto cellRow = inner.removeFromTop (std::min (56, inner.getHeight()));
        block.cells[(size_t) (2 * row)] = cellRow.removeFromLeft (width / 2);
        block.cells[(size_t) (2 * row + 1)] = cellRow;
    }
    return block;
}
} // namespace

juce::Rectangle<int> mixerViewportBounds (int panelWidth, int panelHeight)
{
    return { panelInset, panelInset, std::max (0, panelWidth - 2 * panelInset), std::max (0, panelHeight - 2 * panelInset) };
}

TrackMixerLayout layoutTrackMixer (int viewportWidth, int viewportHeight)
{
    // As the viewport decides it: a bar when the row is wider and there is room for one.
    const auto scrolls = viewportWidth < mixerRowWidth && viewportWidth > mixerScrollBarThickness
                      && viewportHeight > mixerScrollBarThickness;
    const auto height = std::max (1, viewportHeight - (scrolls ? mixerScrollBarThickness : 0));
    // A 1200 px viewport starts the row at 78; a narrower one starts it at 0 and scrolls.
    const auto left = viewportWidth > mixerRowWidth ? (viewportWidth - mixerRowWidth) / 2 : 0;

    TrackMixerLayout layout;
    layout.content = { 0, 0, std::max (viewportWidth, mixerRowWidth), height };
    for (int track = 0; track < numTracks; ++track)
        layout.tracks[(size_t) track] = layoutTrackStrip ({ left + trackStripPitch * track, 0, trackStripWidth, height });
    for (int send = 0; send < numSends; ++send)
        layout.sends[(size_t) send] = layoutSendStrip ({ left + sendStripsX + sendStripPitch * send, 0, sendStripWidth, height });
    layout.exportBlock = layoutExportBlock ({ left + exportBlockX, 0, exportBlockWidth, height });
    return layout;
}
