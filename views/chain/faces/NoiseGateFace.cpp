/*
 * Shows the Noise Gate as four knobs in a two-by-two grid between the slot's meters, with the
 * detector captions and values it shares with the Compressor. Each knob writes through bindKnob
 * and asks for a repaint. The meters start under the knob title, matching the area the header
 * reports as live.
 */
#include "views/chain/faces/NoiseGateFace.h"

#include "views/chain/ChainColours.h"
#include "views/chain/faces/DetectorLabels.h"

#include <algorithm>

NoiseGateFace::NoiseGateFace (ChainPanel& owner, TapeEngine& e, int slotShown)
    : ModuleFace (owner, e, slotShown, ModuleType::noiseGate)
{
    auto& [threshold, ratio, attack, release] = knobs;
    bindKnob (threshold, VELLORAN_FACE_PARAMETER (NoiseGateThreshold), 0.1, AfterWrite::repaint);
    bindKnob (ratio, VELLORAN_FACE_PARAMETER (NoiseGateRatio), 0.1, AfterWrite::repaint);
    bindKnob (attack, VELLORAN_FACE_PARAMETER (NoiseGateAttack), 0.1, AfterWrite::repaint);
    bindKnob (release, VELLORAN_FACE_PARAMETER (NoiseGateRelease), 1.0, AfterWrite::repaint);
    addControls ({ &threshold, &ratio, &attack, &release });
    setLayoutOrder ({ &threshold, &ratio, &attack, &release });
}

void NoiseGateFace::placeControls (FaceShape::Placer& place, const FaceShape::Body& b) noexcept
{
    const auto rows = FaceShape::dynamicsRows (b);
    // The output meter takes up to 24 px. When less room is left, it takes only what remains, so
    // gw works out to max(0, width - inputMeter - 24) and never goes negative.
    const auto outputMeter = std::min (24, b.width - rows.inputMeter);
    const auto gx = b.x + rows.inputMeter;
    const auto gw = b.width - rows.inputMeter - outputMeter;
    // The gate area is split into two halves, with a 60 px knob centred in each. For gw 160, left
    // is 80 and the knobs start at gx + 10 and gx + 90.
    const auto left = gw / 2;
    const auto leftKnobX = gx + left / 2 - 30;
    const auto rightKnobX = gx + left + (gw - left) / 2 - 30;
    place.add (leftKnobX, rows.row1, 60, 60);
    place.add (rightKnobX, rows.row1, 60, 60);
    place.add (leftKnobX, rows.row2, 60, 60);
    place.add (rightKnobX, rows.row2, 60, 60);
}

void NoiseGateFace::paintPicture (juce::Graphics& g, juce::Colour accent, Rect face)
{
    paintMeterPair (g, accent, face, FaceGeometry::MeterTop::underKnobTitle);

    g.setFont (fonts.caption);
    g.setColour (ChainColours::dynamicsText);
    // The span's fixed extent of 4 matches the array. The lambda lets the shared drawer map each
    // knob into this face's content coordinates.
    drawDetectorLabels (g, std::span<const juce::Slider, 4> (knobs), [this] (const juce::Component& c) { return boundsInContent (c); });
}
