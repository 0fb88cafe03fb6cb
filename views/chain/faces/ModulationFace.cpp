#include "views/chain/faces/ModulationFace.h"

#include "views/chain/ChainColours.h"
#include "views/chain/ModuleFacePainting.h"
#include "views/chain/ModuleFaceText.h"
#include "views/chain/faces/EqFace.h"

#include <algorithm>

ModulationFace::ModulationFace (ChainPanel& owner, TapeEngine& e, int slotShown, ModuleType typeShown)
    : ModuleFace (owner, e, slotShown, typeShown)
{
}

// The picture band with the mix knob in its right quarter, then four knobs in a row with the
// sync button under the rate knob.
void ModulationFace::placeControls (FaceShape::Placer& place, const FaceShape::Body& b) noexcept
{
    using namespace FaceShape;
    const auto title = std::min (34, b.height);
    const auto picture = std::clamp (b.height - title - 6 - knobAndSyncButton, 0, 76);
    const auto gap = std::min (6, b.height - title - picture);
    const auto row = b.y + title + picture + gap;
    const auto quarter = b.width / 4;

    knobRow (place, b, 4, row, 58);
    // The mix knob keeps below the drag handle and above the feedback knob under it while
    // the band allows.
    const auto mixTop = std::max (b.y + title + picture / 2 - 37, b.y + handleBottom);
    place.add (b.x + b.width - quarter + quarter / 2 - 29, std::min (mixTop, row - 58), 58, 58);
    place.add (b.x + quarter / 2 - 19, row + 58, quarter / 2 + 6, syncButtonHeight);
}

void ModulationFace::finishControls (const TempoSync& rateSync)
{
    bindTempoSync (knobs[0], syncButton, rateSync);
    addControls ({ &syncButton, &knobs[0], &knobs[1], &knobs[2], &knobs[3], &knobs[4] });
    setLayoutOrder ({ &knobs[0], &knobs[1], &knobs[2], &knobs[3], &knobs[4], &syncButton });
}

juce::String ModulationFace::freeRateText (float hz)
{
    return juce::String (hz, 2) + "Hz";
}

FaceGeometry::ModulationDisplay ModulationFace::paintDisplay (juce::Graphics& g, juce::Colour accent, Rect face)
{
    const auto display = FaceGeometry::modulationDisplay (face, boundsInContent (knobs[4]).getX());
    g.setColour (accent.withAlpha (ChainColours::discAlpha));
    g.fillEllipse (FaceGeometry::modulationDisc (display, FacePainting::valueOf (knobs[4])));
    return display;
}

ModuleFace::Rect ModulationFace::movingPictureArea (Rect face) const
{
    const auto display = FaceGeometry::modulationDisplay (face, boundsInContent (knobs[4]).getX());
    // The waves and lines may reach past the display by their thickness.
    return Rect (display.left, display.top, display.width, display.height).expanded (8).getIntersection (face);
}

// The picture is the face's; the rate knob's value is on its sync button.
void ModulationFace::paintLabels (juce::Graphics& g)
{
    using namespace FaceText;
    static const juce::String captions[] = { "RATE", "DEPTH", "CENTRE FQ", "FDBK", "MIX" };
    constexpr FacePainting::Formatter values[] = { nullptr, formatPercent, EqFace::formatFrequency, formatPercent, formatPercent };
    g.setFont (fonts.caption);
    g.setColour (ChainColours::faceText);
    for (size_t i = 0; i < knobs.size(); ++i)
        FacePainting::drawKnobLabels (g, captions[i], values[i], knobs[i], boundsInContent (knobs[i]), FaceGeometry::modulationLabels);
}
