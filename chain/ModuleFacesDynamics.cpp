// The faces of the tone and dynamics modules: the Filter's response curve, the EQ's band
// values, and the level meters with the knobs' captions and values of the Compressor, Noise
// Gate, Limiter and Saturation.
#include "chain/TrackControlChain.h"

#include "chain/ChainColours.h"
#include "chain/ModuleFacePainting.h"
#include "chain/ModuleFaceText.h"

#include <span>

namespace
{
using namespace FacePainting;
using namespace FaceText;
using FaceGeometry::MeterTop;

constexpr float boxCorner = 10.0f;
constexpr float meterBarCorner = 5.0f, meterFillCorner = 3.0f;

// The Compressor's four knobs and the Noise Gate's: threshold, ratio, attack, release.
void drawDetectorLabels (juce::Graphics& g, std::span<const juce::Slider, 4> knobs)
{
    static const juce::String captions[] = { "Thr", "Rat", "Atk", "Rel" };
    constexpr Formatter values[] = { formatDecibels, formatRatio, formatMilliseconds, formatMilliseconds };
    for (size_t i = 0; i < knobs.size(); ++i)
        drawKnobLabels (g, captions[i], values[i], knobs[i], FaceGeometry::dynamicsLabels);
}
} // namespace

// The slot's input level on the left bar, its output on the right.
void TrackControlChain::paintMeterPair (juce::Graphics& g, juce::Colour accent, int slot, Rect face, MeterTop top)
{
    const auto meters = FaceGeometry::meterPair (face, top, engine.getSlotInputMeter (getShownChain(), slot), engine.getSlotOutputMeter (getShownChain(), slot));
    g.setColour (ChainColours::faceBox);
    g.drawRoundedRectangle (meters.inputBar, meterBarCorner, 1.0f);
    g.drawRoundedRectangle (meters.outputBar, meterBarCorner, 1.0f);
    g.setColour (accent);
    g.fillRoundedRectangle (meters.inputFill, meterFillCorner);
    g.fillRoundedRectangle (meters.outputFill, meterFillCorner);
}

// The mode under the knob, and the response of the chain's amount (not the knob's, which may
// be mid-drag) as a curve in a box.
void TrackControlChain::paintFilterFace (juce::Graphics& g, juce::Colour accent, int slot, Rect face)
{
    const auto& knob = filterKnobs[slot];
    g.setFont (faceFonts.largeValue);
    g.setColour (ChainColours::faceText);
    drawCentred (g, filterModeLabel (valueOf (knob)), FaceGeometry::labelUnderKnob (face, knob.getBounds()).toFloat());

    const auto box = FaceGeometry::filterBox (face);
    g.setColour (ChainColours::faceBox);
    g.drawRoundedRectangle (box.toFloat(), boxCorner, 1.0f);
    if (box.getWidth() <= 0)
        return;

    const auto amount = engine.getFilterAmount (getShownChain(), slot);
    facePath.clear();
    facePath.startNewSubPath (FaceGeometry::filterCurvePoint (box, 0, amount));
    for (int column = 1; column < box.getWidth(); ++column)
        facePath.lineTo (FaceGeometry::filterCurvePoint (box, column, amount));
    g.setColour (accent);
    g.strokePath (facePath, roundStroke (2.0f));
}

void TrackControlChain::paintEqFace (juce::Graphics& g, int slot)
{
    g.setFont (faceFonts.caption);
    for (const auto& slider : eqGainSliders[slot])
    {
        drawGuideLine (g, slider.getBounds());
        g.setColour (ChainColours::dynamicsText);
        drawCentred (g, formatDecibels (valueOf (slider)), FaceGeometry::valueArea (slider.getBounds(), FaceGeometry::eqLabels));
    }
}

void TrackControlChain::paintCompressorFace (juce::Graphics& g, juce::Colour accent, int slot, Rect face)
{
    paintMeterPair (g, accent, slot, face, MeterTop::underKnobTitle);

    g.setFont (faceFonts.caption);
    g.setColour (ChainColours::dynamicsText);
    drawDetectorLabels (g, std::span<const juce::Slider, 4> (compressorControls[slot].data(), 4));

    static const juce::String makeupCaption ("Make");
    const auto& makeup = compressorControls[slot][4];
    drawGuideLine (g, makeup.getBounds());
    g.setColour (ChainColours::dynamicsText);
    drawKnobLabels (g, makeupCaption, formatDecibels, makeup, FaceGeometry::makeupLabels);
}

void TrackControlChain::paintNoiseGateFace (juce::Graphics& g, juce::Colour accent, int slot, Rect face)
{
    paintMeterPair (g, accent, slot, face, MeterTop::underKnobTitle);

    g.setFont (faceFonts.caption);
    g.setColour (ChainColours::dynamicsText);
    drawDetectorLabels (g, noiseGateKnobs[slot]);
}

void TrackControlChain::paintLimiterFace (juce::Graphics& g, juce::Colour accent, int slot, Rect face)
{
    paintMeterPair (g, accent, slot, face, MeterTop::fixed);

    static const juce::String captions[] = { "Thr", "Rel" };
    constexpr Formatter values[] = { formatDecibels, formatMilliseconds };
    g.setFont (faceFonts.caption);
    g.setColour (ChainColours::dynamicsText);
    for (int i = 0; i < 2; ++i)
        drawKnobLabels (g, captions[i], values[i], limiterKnobs[slot][(size_t) i], FaceGeometry::dynamicsLabels);
}

// The "Heavy" button paints itself; the drive knob has no caption.
void TrackControlChain::paintSaturationFace (juce::Graphics& g, juce::Colour accent, int slot, Rect face)
{
    paintMeterPair (g, accent, slot, face, MeterTop::fixed);

    const auto& drive = saturationDriveKnobs[slot];
    g.setFont (faceFonts.value);
    g.setColour (ChainColours::faceText);
    drawCentred (g, formatDrive (valueOf (drive)), FaceGeometry::driveValueArea (face, drive.getBounds()).toFloat());
}
