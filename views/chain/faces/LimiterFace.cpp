/*
 * Shows the Limiter as threshold and release knobs stacked in the gap between the slot's input and
 * output meters, each with its caption and value. Both knobs write through bindKnob and ask for a
 * repaint. paintMeterPair draws the meters with their top fixed.
 */
#include "views/chain/faces/LimiterFace.h"

#include "views/chain/ChainColours.h"
#include "views/chain/ModuleFacePainting.h"
#include "views/chain/ModuleFaceText.h"

#include <algorithm>

LimiterFace::LimiterFace (ChainPanel& owner, TapeEngine& e, int slotShown) : ModuleFace (owner, e, slotShown, ModuleType::limiter)
{
    // The structured binding names the array elements in index order, so knobs[0] is threshold and
    // knobs[1] is release.
    auto& [threshold, release] = knobs;
    bindKnob (threshold, VELLORAN_FACE_PARAMETER (LimiterThreshold), 0.1, AfterWrite::repaint);
    bindKnob (release, VELLORAN_FACE_PARAMETER (LimiterRelease), 1.0, AfterWrite::repaint);
    addControls ({ &threshold, &release });
    setLayoutOrder ({ &threshold, &release });
}

void LimiterFace::placeControls (FaceShape::Placer& place, const FaceShape::Body& b) noexcept
{
    const auto m = FaceShape::meteredBody (b);
    const auto below = std::max (0, b.height - m.title - 4);
    // The second knob sits 74 px plus up to 6 px under the first, or less in a short body. With
    // 100 px below the title, the first knob's top is at title + 4 and the second's at title + 82.
    const auto firstRow = std::min (74, below);
    const auto cx = b.x + m.inputMeter + std::max (0, m.between - 8) / 2;
    place.add (cx - 26, b.y + m.title + 4, 60, 60);
    place.add (cx - 26, b.y + m.title + firstRow + std::min (6, below - firstRow) + 2, 60, 60);
}

void LimiterFace::paintPicture (juce::Graphics& g, juce::Colour accent, Rect face)
{
    paintMeterPair (g, accent, face, FaceGeometry::MeterTop::fixed);

    static const juce::String captions[] = { "Thr", "Rel" };
    constexpr FacePainting::Formatter values[] = { FaceText::formatDecibels, FaceText::formatMilliseconds };
    g.setFont (fonts.caption);
    g.setColour (ChainColours::dynamicsText);
    for (size_t i = 0; i < knobs.size(); ++i)
        FacePainting::drawKnobLabels (g, captions[i], values[i], knobs[i], boundsInContent (knobs[i]), FaceGeometry::dynamicsLabels);
}
