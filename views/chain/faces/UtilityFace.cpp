#include "views/chain/faces/UtilityFace.h"

#include "views/chain/ChainColours.h"
#include "views/chain/ModuleFacePainting.h"
#include "views/chain/ModuleFaceText.h"

UtilityFace::UtilityFace (ChainPanel& owner, TapeEngine& e, int slotShown) : ModuleFace (owner, e, slotShown, ModuleType::utility)
{
    auto& [gain, balance] = knobs;
    bindKnob (gain, VELLORAN_FACE_PARAMETER (UtilityGain), 0.1, AfterWrite::repaint);
    bindKnob (balance, VELLORAN_FACE_PARAMETER (UtilityBalance), 0.01, AfterWrite::repaint);
    addControls ({ &gain, &balance });
    setLayoutOrder ({ &gain, &balance });
}

void UtilityFace::paintPicture (juce::Graphics& g, juce::Colour, Rect)
{
    static const juce::String gainCaption ("GAIN"), panCaption ("PAN");
    g.setFont (fonts.value);
    g.setColour (ChainColours::faceText);
    FacePainting::drawKnobLabels (g, gainCaption, FaceText::formatDecibels, knobs[0], boundsInContent (knobs[0]), FaceGeometry::gainLabels);
    FacePainting::drawKnobLabels (g, panCaption, FaceText::formatPanText, knobs[1], boundsInContent (knobs[1]), FaceGeometry::panLabels);
}
