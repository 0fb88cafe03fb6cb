/*
 * Works out every rectangle of the tape view from its width and height alone. The content is the
 * view less 24 px on each side. A header and gap of up to 198 px sit on top, and four lanes share
 * the rest, with controls that scale with lane height between 0.62 and 1. Transport buttons, zoom
 * slider and meters are placed from the content width W, while the counter and fields sit at fixed
 * points.
 */
#include "views/TapeViewLayout.h"

#include "theme/ThemePainting.h"

#include <algorithm>

namespace
{
// Frame inset 6, content inset 24: the content is the view less 48 in each direction.
constexpr int contentInset = 24;
constexpr int headerHeight = 186;
constexpr int headerAndGap = 198; // the lanes start this far below the content's top
constexpr int transportButtonSize = 64;
constexpr int reelSpacing = 120;
constexpr float reelRadius = 78.0f;

// At full scale a lane's controls want 82 px of height (a monitor strip, two rows of buttons).
constexpr float fullScaleControlsHeight = 82.0f;

juce::Rectangle<int> square (int x, int y, int size) { return { x, y, size, size }; }

TapeLaneLayout layoutLane (const TapeViewLayout& view, int lane)
{
    const auto W = view.contentWidth;
    const auto b = view.buttonSize, g = view.buttonGap, m = view.monitorStripHeight;
    TapeLaneLayout result;

    const auto left = std::min (contentInset, W - 6);
    // Example for an 800 px high view: H is 752, the lanes are 554 high and the pitch is (554 -
    // 16) / 4 = 134, so each lane is 124 high and lane 1 starts 13 + 134 below lanesTop.
    result.bounds = { left, view.lanesTop + 13 + lane * view.lanePitch, std::max (0, W - 6 - left),
                      std::max (0, view.lanePitch - 10) };
    const auto& L = result.bounds;

    // 92 px at full scale and never below 66: at scale 0.62 the 57 px product is raised to 66.
    const auto columnWidth = std::max (66, std::min (92, juce::roundToInt (92.0f * view.laneScale)));
    const auto columnHeight = m + 2 * (b + g);
    result.controlColumn = { L.getX() + 10 + std::min (8, std::max (0, L.getWidth() - 20)),
                             L.getY() + 6 + std::max (0, L.getHeight() - 12) / 2 - columnHeight / 2,
                             columnWidth, columnHeight };
    const auto& C = result.controlColumn;

    for (int k = 0; k < 3; ++k)
        result.recordButtons[(size_t) k] = square (C.getX() + k * (b + g), C.getY(), b);
    for (int k = 0; k < 2; ++k)
        result.soloMute[(size_t) k] = square (C.getX() + (C.getWidth() - 2 * b - g) / 2 + k * (b + g), C.getY() + b + g, b);

    result.monitorStrip = { C.getX(), C.getBottom() - m, C.getWidth(), m };
    // The last segment takes the rest: a 92 px column gives 30, 30 and 32.
    const auto third = C.getWidth() / 3;
    for (int k = 0; k < 3; ++k)
        result.monitorSegments[(size_t) k] = { C.getX() + k * third, C.getBottom() - m,
                                               k < 2 ? third : C.getWidth() - 2 * third, m };

    // The waveform starts 12 px past the column but never past W - 6, so its width stays zero or
    // more.
    const auto waveLeft = std::min (W - 6, C.getRight() + 12);
    result.wave = { waveLeft, L.getY() + 10, (W - 6) - waveLeft, std::max (0, L.getHeight() - 20) };
    result.meter = { W, result.wave.getY(), 12, result.wave.getHeight() };
    return result;
}
} // namespace

TapeViewLayout layoutTapeView (int width, int height)
{
    TapeViewLayout view;
    const auto W = view.contentWidth = std::max (0, width - 2 * contentInset);
    const auto H = view.contentHeight = std::max (0, height - 2 * contentInset);

    // A view lower than the header and gap gives them all of H and leaves the lanes 0 high.
    const auto headerAndGapHeight = std::min (H, headerAndGap);
    view.lanesTop = contentInset + headerAndGapHeight;
    view.lanesHeight = H - headerAndGapHeight;
    view.lanePitch = std::max (0, view.lanesHeight - 16) / 4;

    const auto laneHeight = std::max (0, view.lanePitch - 10);
    // The controls want 82 px of the lane less 12. A 124 px lane gives 112 / 82, clamped to 1. A
    // 60 px lane gives 48 / 82 = 0.59, raised to 0.62, which makes buttons 16, gaps 4 and a
    // monitor strip of 12.
    view.laneScale = std::clamp ((float) std::max (1, std::max (0, laneHeight - 12)) / fullScaleControlsHeight, 0.62f, 1.0f);
    view.buttonSize = std::max (16, juce::roundToInt (26.0f * view.laneScale));
    view.buttonGap = std::max (3, juce::roundToInt (6.0f * view.laneScale));
    view.monitorStripHeight = std::max (12, juce::roundToInt (18.0f * view.laneScale));

    view.frameArea = ThemePainting::panelFrameArea (width, height);
    view.headerArea = { contentInset, contentInset, W, std::min (H, headerHeight) };
    view.lanesArea = { contentInset, view.lanesTop, W, view.lanesHeight };

    for (int lane = 0; lane < numTracks; ++lane)
        view.lanes[(size_t) lane] = layoutLane (view, lane);

    // The transport buttons are 64 px squares at a 76 px pitch, with their x counted back from W.
    view.reverseButton = square (W - 210, 38, transportButtonSize);
    view.rewindButton = square (W - 134, 38, transportButtonSize);
    view.playButton = square (W - 58, 38, transportButtonSize);
    view.markerButton = square (W - 134, 116, transportButtonSize);
    view.metronomeButton = square (W - 58, 116, transportButtonSize);
    view.bpmLabel = { 46, 102, 64, 34 };
    view.beatsPerBarLabel = { 46, 146, 40, 34 };
    view.counter = { 42, 38, 250, 52 };
    view.bpmCaption = { 120, 102, 44, 34 };
    view.beatsPerBarCaption = { 96, 146, 36, 34 };
    view.zoomSlider = { W + 14, headerAndGapHeight + 42, 20, std::max (0, view.lanesHeight - 36) };

    // The reels sit 120 px either side of the header's centre and 6 px below it; the tape head is
    // 76 px below it.
    view.headerCentre = { W / 2 + contentInset, std::min (H, headerHeight) / 2 + contentInset };
    const auto centre = view.headerCentre.toFloat();
    view.leftReelCentre = { centre.x - (float) reelSpacing, centre.y + 6.0f };
    view.rightReelCentre = { centre.x + (float) reelSpacing, centre.y + 6.0f };
    view.reelRadius = reelRadius;
    view.tapeHeadY = centre.y + 76.0f;
    return view;
}
