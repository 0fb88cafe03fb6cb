// The faces of the time-based modules and the analyser: the Delay's trail of echoes, the
// Reverb's room, the moving Chorus waves and Phaser lines, the Spectrum display; and the
// Utility's labels.
#include "chain/TrackControlChain.h"

#include "chain/ChainColours.h"
#include "chain/ModuleFacePainting.h"
#include "chain/ModuleFaceText.h"

namespace
{
using namespace FacePainting;
using namespace FaceText;

// The outline width of the Delay's source circle and of each echo circle.
constexpr float outlineThickness = 2.0f;
constexpr float spectrumBoxCorner = 10.0f;

// The picture is the face's; the rate knob's value is on its sync button.
void drawModulationLabels (juce::Graphics& g, const std::array<juce::Slider, 5>& knobs)
{
    // Caption i labels knobs[i]: rate, depth, centre frequency, feedback, mix. This matches the
    // painters, which treat knobs[4] as the mix knob. Entry 0 has no formatter, so no rate value
    // is drawn here.
    static const juce::String captions[] = { "RATE", "DEPTH", "CENTRE FQ", "FDBK", "MIX" };
    constexpr Formatter values[] = { nullptr, formatPercent, TrackControlChain::formatFrequency, formatPercent, formatPercent };
    for (size_t i = 0; i < knobs.size(); ++i)
        drawKnobLabels (g, captions[i], values[i], knobs[i], FaceGeometry::modulationLabels);
}
} // namespace

// The time knob's value is on its sync button.
void TrackControlChain::paintDelayFace (juce::Graphics& g, juce::Colour accent, int slot, Rect face)
{
    // The trail uses the engine's effective delay time rather than the time knob's value, together
    // with the values of knobs 1 and 2 (feedback and mix), so a synced delay draws the time it
    // actually runs at.
    const auto& knobs = delayKnobs[slot];
    const auto trail = FaceGeometry::echoTrail (face, engine.getEffectiveDelayTime (getShownChain(), slot), valueOf (knobs[1]), valueOf (knobs[2]));
    g.setColour (accent);
    g.drawEllipse (trail.source, outlineThickness);
    // Only the first echoCount entries of echoes and alphas are drawn, each echo in the accent at
    // its own alpha.
    for (int i = 0; i < trail.echoCount; ++i)
    {
        g.setColour (accent.withAlpha (trail.alphas[(size_t) i]));
        g.drawEllipse (trail.echoes[(size_t) i], outlineThickness);
    }

    static const juce::String captions[] = { "TIME", "FDBK", "MIX" };
    constexpr Formatter values[] = { nullptr, formatPercent, formatPercent };
    g.setFont (faceFonts.caption);
    g.setColour (ChainColours::faceText);
    for (size_t i = 0; i < knobs.size(); ++i)
        drawKnobLabels (g, captions[i], values[i], knobs[i], FaceGeometry::echoLabels);
}

void TrackControlChain::paintReverbFace (juce::Graphics& g, juce::Colour accent, int slot, Rect face)
{
    const auto& knobs = reverbKnobs[slot];
    // The room is shaped by the values of the size, damp and mix knobs, in that order.
    const auto room = FaceGeometry::reverbRoom (face, valueOf (knobs[0]), valueOf (knobs[1]), valueOf (knobs[2]));
    const auto& front = room.front;
    const auto& back = room.back;
    g.setColour (accent);
    // The front and back rectangles are joined corner to corner by the four lines below; the
    // circle is drawn last, with its own thickness.
    g.drawRect (front, room.lineThickness);
    g.drawRect (back, room.lineThickness);
    g.drawLine ({ front.getTopLeft(), back.getTopLeft() }, room.lineThickness);
    g.drawLine ({ front.getTopRight(), back.getTopRight() }, room.lineThickness);
    g.drawLine ({ front.getBottomLeft(), back.getBottomLeft() }, room.lineThickness);
    g.drawLine ({ front.getBottomRight(), back.getBottomRight() }, room.lineThickness);
    g.drawEllipse (room.circle, room.circleThickness);

    // Every reverb knob's value is shown as a percent.
    static const juce::String captions[] = { "SIZE", "DAMP", "MIX" };
    g.setFont (faceFonts.caption);
    g.setColour (ChainColours::faceText);
    for (size_t i = 0; i < knobs.size(); ++i)
        drawKnobLabels (g, captions[i], formatPercent, knobs[i], FaceGeometry::echoLabels);
}

// Two waves over a disc, moving with the slot's phase: the first in the accent, the second
// in white.
void TrackControlChain::paintChorusFace (juce::Graphics& g, juce::Colour accent, int slot, Rect face)
{
    const auto& knobs = chorusKnobs[slot];
    // The display's position depends on the mix knob's x, and the disc's size depends on its
    // value.
    const auto display = FaceGeometry::modulationDisplay (face, knobs[4].getX());
    g.setColour (accent.withAlpha (ChainColours::discAlpha));
    g.fillEllipse (FaceGeometry::modulationDisc (display, valueOf (knobs[4])));

    // Depth (knobs[1]) and centre frequency (knobs[2]) shape the waves; feedback (knobs[3]) sets
    // the stroke width.
    const auto waves = FaceGeometry::chorusWaves (display, valueOf (knobs[1]), valueOf (knobs[2]));
    const juce::PathStrokeType stroke (FaceGeometry::modulationLineThickness (valueOf (knobs[3])));
    for (int wave = 0; wave < 2; ++wave)
    {
        facePath.clear();
        // Both waves use the same phase for this slot and have waveSegments plus one points each,
        // so their shape stays fixed while the phase moves them.
        facePath.startNewSubPath (waves.point (wave, 0, chorusPhases[slot]));
        for (int i = 1; i <= FaceGeometry::waveSegments; ++i)
            facePath.lineTo (waves.point (wave, i, chorusPhases[slot]));
        g.setColour (wave == 0 ? accent : AppColours::white);
        g.strokePath (facePath, stroke);
    }

    g.setFont (faceFonts.caption);
    g.setColour (ChainColours::faceText);
    drawModulationLabels (g, knobs);
}

// Six pairs of lines over a disc, the top row in the accent and the bottom row in white
// swinging against each other with the slot's phase.
void TrackControlChain::paintPhaserFace (juce::Graphics& g, juce::Colour accent, int slot, Rect face)
{
    const auto& knobs = phaserKnobs[slot];
    const auto display = FaceGeometry::modulationDisplay (face, knobs[4].getX());
    g.setColour (accent.withAlpha (ChainColours::discAlpha));
    g.fillEllipse (FaceGeometry::modulationDisc (display, valueOf (knobs[4])));

    // Unlike the chorus waves, the line geometry takes the phase directly, and lines.bottom is
    // indexed with the same i as lines.top.
    const auto lines = FaceGeometry::phaserLines (display, valueOf (knobs[1]), valueOf (knobs[2]), phaserPhases[slot]);
    const auto thickness = FaceGeometry::modulationLineThickness (valueOf (knobs[3]));
    for (size_t i = 0; i < lines.top.size(); ++i)
    {
        g.setColour (accent);
        g.drawLine (lines.top[i], thickness);
        g.setColour (AppColours::white);
        g.drawLine (lines.bottom[i], thickness);
    }

    g.setFont (faceFonts.caption);
    g.setColour (ChainColours::faceText);
    drawModulationLabels (g, knobs);
}

// The analyser's bands as a curve over a box with a logarithmic frequency scale; a bypassed
// analyser shows only a flat line.
void TrackControlChain::paintSpectrumFace (juce::Graphics& g, juce::Colour accent, int slot, Rect face)
{
    using FaceGeometry::spectrumLabelCount;
    // The axis texts depend only on the fixed label frequencies, so they are formatted once on the
    // first call.
    static const auto labels = []
    {
        std::array<juce::String, spectrumLabelCount> texts;
        for (size_t i = 0; i < texts.size(); ++i)
            texts[i] = formatSpectrumLabel (FaceGeometry::spectrumLabelFrequencies[i]);
        return texts;
    }();

    const auto box = FaceGeometry::spectrumBox (face);
    g.setFont (faceFonts.spectrumLabel);
    g.setColour (ChainColours::spectrumLabel);
    for (int i = 0; i < spectrumLabelCount; ++i)
        drawCentred (g, labels[(size_t) i], FaceGeometry::spectrumLabelArea (box, i));

    g.setColour (ChainColours::spectrumGrid);
    g.drawRoundedRectangle (box.toFloat(), spectrumBoxCorner, 1.0f);
    const auto grid = FaceGeometry::spectrumGrid (box);
    for (int i = 0; i < grid.rowCount; ++i)
        g.fillRect (grid.rows[(size_t) i]);
    for (int j = 0; j < grid.columnCount; ++j)
        g.fillRect (grid.columns[(size_t) j]);

    // A bypassed analyser draws the flat line only if it is non-empty, and returns before the
    // bands are read.
    if (engine.getModuleBypass (getShownChain(), slot))
    {
        if (const auto line = FaceGeometry::spectrumBypassLine (box); ! line.isEmpty())
            g.fillRect (line);
        return;
    }

    // One copy of the bands, read once each: the audio thread may write them meanwhile.
    const auto bands = engine.getAnalyserBands (getShownChain(), slot);
    // The band count comes from the copy, so point never indexes past the bands it was given.
    const auto count = (int) bands.size();
    const auto point = [&] (int band) { return FaceGeometry::spectrumPoint (box, band, count, bands[(size_t) band]); };
    const auto floor = FaceGeometry::spectrumFloor (box);

    // The filled area starts on the floor under the first band, passes through every band, drops
    // to the floor at 8 pixels inside the box's right edge and closes back to the start. With
    // three bands, for example, that is six points.
    facePath.clear();
    facePath.startNewSubPath (point (0).x, floor);
    for (int band = 0; band < count; ++band)
        facePath.lineTo (point (band));
    facePath.lineTo ((float) (box.getRight() - 8), floor);
    facePath.closeSubPath();
    g.setColour (accent.withAlpha (ChainColours::spectrumAreaAlpha));
    g.fillPath (facePath);

    // The outline runs through the same band points and is stroked over the fill, without the
    // floor segments.
    facePath.clear();
    facePath.startNewSubPath (point (0));
    for (int band = 1; band < count; ++band)
        facePath.lineTo (point (band));
    g.setColour (accent);
    g.strokePath (facePath, roundStroke (2.0f));
}

void TrackControlChain::paintUtilityFace (juce::Graphics& g, int slot)
{
    // Gain is shown in decibels through formatDecibels and pan through formatPanText, each knob
    // with its own label placement.
    static const juce::String gainCaption ("GAIN"), panCaption ("PAN");
    const auto& knobs = utilityKnobs[slot];
    g.setFont (faceFonts.value);
    g.setColour (ChainColours::faceText);
    drawKnobLabels (g, gainCaption, formatDecibels, knobs[0], FaceGeometry::gainLabels);
    drawKnobLabels (g, panCaption, formatPanText, knobs[1], FaceGeometry::panLabels);
}
