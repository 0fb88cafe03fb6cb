/*
 * Paints the mixer's backdrop, strip outlines, meter bars and the texts the controls don't draw
 * themselves, at the rectangles TrackMixerLayout computed, and formats the fader, pan and send
 * values those texts show. The functions hold no state: each paint takes the values it shows as
 * arguments.
 */
#include "views/TrackMixerPainting.h"

#include "theme/AppColours.h"
#include "theme/AppTypeface.h"
#include "theme/ThemePainting.h"

#include <algorithm>
#include <cmath>

namespace
{
using namespace AppColours::Mixer;

// The meter: a 106 px bar that hangs from the top of its track and grows downward.
constexpr int meterLength = 106;
// Below 0.02 either way, so -0.015 shows "C" and -0.5 shows "L0.50".
constexpr float panCentreWidth = 0.02f; // closer to the middle than this shows "C"

void drawStripOutline (juce::Graphics& g, juce::Rectangle<int> area)
{
    g.setColour (AppColours::panelOutline);
    g.drawRoundedRectangle (ThemePainting::halfPixelInset (area), 14.0f, 1.0f);
}

void drawTitle (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title)
{
    g.setColour (AppColours::text);
    g.setFont (makeAppFont (12.0f));
    g.drawText (title, area.getX(), area.getY() + 6, area.getWidth(), 16, juce::Justification::centred, false);
}
} // namespace

// One decimal: -6.54 dB shows "-6.5 dB".
juce::String formatFaderLevel (double db)
{
    return juce::String ((float) db, 1) + " dB";
}

juce::String formatPan (double pan)
{
    if (std::abs (pan) < panCentreWidth)
        return "C";
    return (pan < 0.0 ? "L" : "R") + juce::String (std::abs (pan), 2);
}

juce::String formatSendLevel (double level)
{
    // Clamped to 0..1 first; 0.375 rounds to 38%, 0.374 to 37%.
    return juce::String (std::lround (std::clamp (level, 0.0, 1.0) * 100.0)) + "%"; // half away from zero
}

int meterBarHeight (float level)
{
    // A NaN level fails both comparisons and also shows nothing.
    const auto shown = level >= 1.0f ? 1.0f : (level > 0.0f ? level : 0.0f); // no level shows nothing
    // The height is the track minus its unlit part: a level of 0.5 leaves 53 px unlit, so the bar
    // reaches 53 px down.
    const auto unlit = juce::roundToInt ((1.0f - shown) * (float) meterLength);
    return meterLength - std::min (unlit, meterLength);
}

juce::Rectangle<int> meterBarArea (const TrackMixerLayout::TrackStrip& strip)
{
    // The bar: 6 px wide left of meterX from y + 18 down, and its track line 3 px left.
    return { strip.meterX - 8, strip.area.getY() + 16, 10, meterLength + 6 };
}

void paintMixerFrame (juce::Graphics& g, int width, int height)
{
    g.fillAll (AppColours::background);
    ThemePainting::paintPanelFrame (g, ThemePainting::panelFrameArea (width, height), AppColours::panelOutline);
}

void paintTrackStrip (juce::Graphics& g, const TrackMixerLayout::TrackStrip& strip, const TrackStripLook& look)
{
    const auto& area = strip.area;
    const auto x = area.getX(), y = area.getY();
    drawStripOutline (g, area);

    const auto meterX = (float) strip.meterX;
    g.setColour (meterTrack);
    // The meter's track line from y + 20 to y + 122, 3 px left of meterX; the bar over it grows
    // down from y + 18.
    g.drawLine (meterX - 3.0f, (float) y + 20.0f, meterX - 3.0f, (float) y + 122.0f, 2.0f);

    g.setColour (look.colour);
    g.fillRoundedRectangle (meterX - 6.0f, (float) y + 18.0f, 6.0f, (float) meterBarHeight (look.meterLevel), 3.0f);

    const auto faderCentre = (float) strip.fader.getX() + (float) strip.fader.getWidth() / 2.0f;
    g.setColour (meterTrack);
    g.drawLine (faderCentre, (float) strip.fader.getY() + 4.0f, faderCentre, (float) strip.fader.getBottom() - 4.0f, 2.0f);

    g.setColour (stripText);
    g.setFont (makeAppFont (11.0f));
    // The dB text sits just under the fader, which ends at y + 126.
    g.drawText (formatFaderLevel (look.faderDb), x, y + 126, area.getWidth(), 14, juce::Justification::centred, false);
    // Its top 12 px above the strip's inner bottom edge.
    g.drawText (formatPan (look.pan), x, y + 10 + std::max (0, area.getHeight() - 20) - 12, area.getWidth(), 14,
                juce::Justification::centred, false);
}

void paintSendStrip (juce::Graphics& g, const TrackMixerLayout::SendStrip& strip, int send,
                     const std::array<double, numTracks>& levels)
{
    drawStripOutline (g, strip.area);
    drawTitle (g, strip.area, "SEND " + juce::String (send + 1));

    g.setColour (sendLevelText);
    g.setFont (makeAppFont (10.0f));
    for (int track = 0; track < numTracks; ++track)
    {
        const auto& knob = strip.knobs[(size_t) track];
        // Each percentage spans 12 px past the knob on either side, starting 6 px above its bottom
        // edge.
        g.drawText (formatSendLevel (levels[(size_t) track]), knob.getX() - 12, knob.getBottom() - 6, knob.getWidth() + 24, 14,
                    juce::Justification::centred, false);
    }
}

void paintExportBlock (juce::Graphics& g, const TrackMixerLayout::ExportBlock& block,
                       const std::array<juce::String, 4>& values)
{
    drawStripOutline (g, block.area);
    drawTitle (g, block.area, "EXPORT");

    static const char* const captions[] = { "FORMAT", "RATE", "DEPTH", "TAIL" };
    g.setColour (stripText);
    g.setFont (makeAppFont (10.0f));
    // Captions and values pair with cells by index, so both arrays follow the cells' FORMAT, RATE,
    // DEPTH, TAIL order.
    for (size_t cell = 0; cell < block.cells.size(); ++cell)
    {
        const auto& area = block.cells[cell];
        g.drawText (captions[cell], area.getX(), area.getY() + 2, area.getWidth(), 12, juce::Justification::centred, false);
        g.drawText (values[cell], area.getX(), area.getBottom() - 14, area.getWidth(), 12, juce::Justification::centred, false);
    }
}
