/*
 * Builds the Utility face's two knobs, binds each to its parameter, stacks them in the middle of a
 * face's body and paints their captions and values. The constructor binds, adds and orders the
 * knobs. placeControls is static and works from the body alone.
 */
#include "views/chain/faces/UtilityFace.h"

#include "views/chain/ChainColours.h"
#include "views/chain/ModuleFacePainting.h"
#include "views/chain/ModuleFaceText.h"

#include <algorithm>

UtilityFace::UtilityFace (ChainPanel& owner, TapeEngine& e, int slotShown) : ModuleFace (owner, e, slotShown, ModuleType::utility)
{
    auto& [gain, balance] = knobs;
    bindKnob (gain, VELLORAN_FACE_PARAMETER (UtilityGain), 0.1, AfterWrite::repaint);
    bindKnob (balance, VELLORAN_FACE_PARAMETER (UtilityBalance), 0.01, AfterWrite::repaint);
    addControls ({ &gain, &balance });
    setLayoutOrder ({ &gain, &balance });
}

void UtilityFace::placeControls (FaceShape::Placer& place, const FaceShape::Body& b) noexcept
{
    // On a body 150 px high, title is 44 and between is 72. The first 58 px knob's top therefore
    // sits 38 px down, and the second's sits 44 + 72 + 2 + 4 = 122 px down. On a shorter body each
    // step shrinks to what is left.
    const auto title = std::min (44, b.height);
    const auto between = std::min (72, b.height - title);
    const auto cx = b.x + b.width / 2;
    place.add (cx - 29, b.y + title - 6, 58, 58);
    place.add (cx - 29, b.y + title + between + std::min (2, b.height - title - between) + 4, 58, 58);
}

void UtilityFace::paintPicture (juce::Graphics& g, juce::Colour, Rect)
{
    static const juce::String gainCaption ("GAIN"), panCaption ("PAN");
    g.setFont (fonts.value);
    g.setColour (ChainColours::faceText);
    FacePainting::drawKnobLabels (g, gainCaption, FaceText::formatDecibels, knobs[0], boundsInContent (knobs[0]), FaceGeometry::gainLabels);
    FacePainting::drawKnobLabels (g, panCaption, FaceText::formatPanText, knobs[1], boundsInContent (knobs[1]), FaceGeometry::panLabels);
}
