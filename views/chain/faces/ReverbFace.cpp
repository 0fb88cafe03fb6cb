/*
 * Shows the Reverb as size, damping and mix knobs in a row under a room picture. The room is a
 * front and a back rectangle joined at their corners, plus a circle, all shaped by the three knob
 * values. Each knob writes through bindKnob and asks for a repaint, so the room redraws as a knob
 * moves. All three captions show their values as percentages.
 */
#include "views/chain/faces/ReverbFace.h"

#include "views/chain/ChainColours.h"
#include "views/chain/ModuleFacePainting.h"
#include "views/chain/ModuleFaceText.h"

#include <algorithm>

ReverbFace::ReverbFace (ChainPanel& owner, TapeEngine& e, int slotShown) : ModuleFace (owner, e, slotShown, ModuleType::reverb)
{
    // The binding follows array order: knobs[0] is size, knobs[1] damping, knobs[2] mix.
    auto& [size, damping, mix] = knobs;
    bindKnob (size, VELLORAN_FACE_PARAMETER (ReverbSize), 0.01, AfterWrite::repaint);
    bindKnob (damping, VELLORAN_FACE_PARAMETER (ReverbDamping), 0.01, AfterWrite::repaint);
    bindKnob (mix, VELLORAN_FACE_PARAMETER (ReverbMix), 0.01, AfterWrite::repaint);
    addControls ({ &size, &damping, &mix });
    setLayoutOrder ({ &size, &damping, &mix });
}

// A picture band under the title, then three knobs in a row.
void ReverbFace::placeControls (FaceShape::Placer& place, const FaceShape::Body& b) noexcept
{
    const auto title = std::min (34, b.height);
    // The title and picture shrink when the body is short. At height 150 the knob row starts at
    // b.y + 118; at height 100 it starts at b.y + 100, the body's bottom; at height 20 the title
    // takes everything and the picture gets 0.
    const auto picture = std::min (84, b.height - title);
    FaceShape::knobRow (place, b, 3, b.y + title + picture, 58);
}

void ReverbFace::paintPicture (juce::Graphics& g, juce::Colour accent, Rect face)
{
    using namespace FacePainting;
    // The room is computed from the knobs' own values, in the order size, damping, mix.
    const auto room = FaceGeometry::reverbRoom (face, valueOf (knobs[0]), valueOf (knobs[1]), valueOf (knobs[2]));
    const auto& front = room.front;
    const auto& back = room.back;
    g.setColour (accent);
    g.drawRect (front, room.lineThickness);
    g.drawRect (back, room.lineThickness);
    // Four lines join the matching corners of the two rectangles, which gives the room its depth.
    g.drawLine ({ front.getTopLeft(), back.getTopLeft() }, room.lineThickness);
    g.drawLine ({ front.getTopRight(), back.getTopRight() }, room.lineThickness);
    g.drawLine ({ front.getBottomLeft(), back.getBottomLeft() }, room.lineThickness);
    g.drawLine ({ front.getBottomRight(), back.getBottomRight() }, room.lineThickness);
    g.drawEllipse (room.circle, room.circleThickness);

    static const juce::String captions[] = { "SIZE", "DAMP", "MIX" };
    g.setFont (fonts.caption);
    g.setColour (ChainColours::faceText);
    for (size_t i = 0; i < knobs.size(); ++i)
        drawKnobLabels (g, captions[i], FaceText::formatPercent, knobs[i], boundsInContent (knobs[i]), FaceGeometry::echoLabels);
}
