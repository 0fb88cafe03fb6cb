/*
 * Shows the Filter module as one knob bound to the chain's filter amount, with the mode name under
 * it and the response curve drawn in a box. The knob writes through bindKnob and asks for a
 * repaint. Painting then reads the amount back from the engine, so the curve follows the value the
 * engine holds.
 */
#include "views/chain/faces/FilterFace.h"

#include "views/chain/ChainColours.h"
#include "views/chain/ModuleFacePainting.h"
#include "views/chain/ModuleFaceText.h"

FilterFace::FilterFace (ChainPanel& owner, TapeEngine& e, int slotShown) : ModuleFace (owner, e, slotShown, ModuleType::filter)
{
    bindKnob (knob, VELLORAN_FACE_PARAMETER (FilterAmount), 0.01, AfterWrite::repaint);
    addControls ({ &knob });
    setLayoutOrder ({ &knob });
}

void FilterFace::placeControls (FaceShape::Placer& place, const FaceShape::Body& b) noexcept
{
    // The 72 px knob is centred across the body, and its bottom sits 8 px above the body's bottom
    // edge (b.height - 80 + 72).
    place.add (b.x + b.width / 2 - 36, b.y + b.height - 80, 72, 72);
}

// The mode under the knob, and the response of the chain's amount (not the knob's, which may
// be mid-drag) as a curve in a box.
void FilterFace::paintPicture (juce::Graphics& g, juce::Colour accent, Rect face)
{
    using namespace FacePainting;
    constexpr float boxCorner = 10.0f;

    g.setFont (fonts.largeValue);
    g.setColour (ChainColours::faceText);
    drawCentred (g, FaceText::filterModeLabel (valueOf (knob)), FaceGeometry::labelUnderKnob (face, boundsInContent (knob)).toFloat());

    const auto box = FaceGeometry::filterBox (face);
    g.setColour (ChainColours::faceBox);
    g.drawRoundedRectangle (box.toFloat(), boxCorner, 1.0f);
    // The box outline is drawn even when the box is empty. With no width there is no column to
    // trace, so the curve is skipped.
    if (box.getWidth() <= 0)
        return;

    const auto amount = engine.getFilterAmount (shownChain(), slot);
    path.clear();
    path.startNewSubPath (FaceGeometry::filterCurvePoint (box, 0, amount));
    // The curve gets one point per pixel column: a box 120 px wide gives points for columns 0 to
    // 119.
    for (int column = 1; column < box.getWidth(); ++column)
        path.lineTo (FaceGeometry::filterCurvePoint (box, column, amount));
    g.setColour (accent);
    g.strokePath (path, roundStroke (2.0f));
}
