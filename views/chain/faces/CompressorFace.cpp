/*
 * The Compressor face. controlsShown holds the threshold, ratio, attack and release knobs and then
 * the makeup slider; index 4 is the makeup wherever it is used. The static placeControls sets out
 * the same five in the same order. setAccentColour recolours the slider after the base has
 * coloured the face. Painting draws the meter pair, the four knobs' detector labels and the
 * makeup's guide line and labels. The live values are the meters' values.
 */
#include "views/chain/faces/CompressorFace.h"

#include "views/chain/ChainColours.h"
#include "views/chain/faces/DetectorLabels.h"

#include <algorithm>

CompressorFace::CompressorFace (ChainPanel& owner, TapeEngine& e, int slotShown)
    : ModuleFace (owner, e, slotShown, ModuleType::compressor)
{
    // The knobs keep the look's fill arc and show the accent in their thumb.
    auto& [threshold, ratio, attack, release, makeup] = controlsShown;
    bindKnob (threshold, VELLORAN_FACE_PARAMETER (CompressorThreshold), 0.1, AfterWrite::repaint, Accent::thumb);
    bindKnob (ratio, VELLORAN_FACE_PARAMETER (CompressorRatio), 0.1, AfterWrite::repaint, Accent::thumb);
    bindKnob (attack, VELLORAN_FACE_PARAMETER (CompressorAttack), 0.1, AfterWrite::repaint, Accent::thumb);
    bindKnob (release, VELLORAN_FACE_PARAMETER (CompressorRelease), 1.0, AfterWrite::repaint, Accent::thumb);
    // The makeup takes no accent part here; setAccentColour gives it its track, background and
    // thumb colours.
    bindSlider (makeup, VELLORAN_FACE_PARAMETER (CompressorMakeup), 0.1, AfterWrite::repaint, Accent::none);
    addControls ({ &threshold, &ratio, &attack, &release, &makeup });
    // This order matches the five place.add calls in placeControls: four 60 x 60 knob squares,
    // then the 18 x 128 slider.
    setLayoutOrder ({ &threshold, &ratio, &attack, &release, &makeup });
}

// Four knobs in a staggered pattern between the meters, the makeup slider before the output
// meter.
void CompressorFace::placeControls (FaceShape::Placer& place, const FaceShape::Body& b) noexcept
{
    const auto rows = FaceShape::dynamicsRows (b);
    // The output meter strip is 30 px wide, or less when the body has less room than that beside
    // the input meter.
    const auto outputMeter = std::min (30, b.width - rows.inputMeter);
    const auto gx = b.x + rows.inputMeter;
    // Half the width between the meters. For example, a body 260 wide with a 30-px input meter
    // gives c = 100. The knobs then start at gx - 5 and gx + 67 in the first row, and at gx + 31
    // and gx + 103 in the second.
    const auto c = (b.width - rows.inputMeter - outputMeter) / 2;
    place.add (gx + c / 4 - 30, rows.row1, 60, 60);
    place.add (gx + c / 4 + c - 58, rows.row1, 60, 60);
    place.add (gx + c / 2 - 19, rows.row2, 60, 60);
    place.add (gx + c / 2 + c - 47, rows.row2, 60, 60);
    // The slider's top is 72 px above the middle of the space under the title. In a short body it
    // is pushed down to stay no higher than handleBottom.
    const auto makeupTop = std::max (b.y + rows.title + (b.height - rows.title) / 2 - 72, b.y + FaceShape::handleBottom);
    place.add (b.x + b.width - outputMeter - 18, makeupTop, 18, 128);
}

// The makeup slider shows the accent in its track, with a white thumb.
void CompressorFace::setAccentColour (juce::Colour accent)
{
    // The base runs first, so the three colours set below are the ones the slider ends with.
    ModuleFace::setAccentColour (accent);
    auto& makeup = controlsShown[4];
    makeup.setColour (Slider::trackColourId, accent);
    makeup.setColour (Slider::backgroundColourId, ChainColours::knobOutline);
    makeup.setColour (Slider::thumbColourId, AppColours::white);
}

void CompressorFace::paintPicture (juce::Graphics& g, juce::Colour accent, Rect face)
{
    using namespace FacePainting;
    paintMeterPair (g, accent, face, FaceGeometry::MeterTop::underKnobTitle);

    g.setFont (fonts.caption);
    g.setColour (ChainColours::dynamicsText);
    const auto inContent = [this] (const juce::Component& c) { return boundsInContent (c); };
    // Only the four knobs go to drawDetectorLabels; the makeup slider is labelled separately
    // below.
    drawDetectorLabels (g, std::span<const juce::Slider, 4> (controlsShown.data(), 4), inContent);

    static const juce::String makeupCaption ("Make");
    const auto& makeup = controlsShown[4];
    drawGuideLine (g, boundsInContent (makeup));
    g.setColour (ChainColours::dynamicsText);
    // With makeupLabels the value's rise is -2, so its 14-px line starts 2 px below the slider's
    // bottom.
    drawKnobLabels (g, makeupCaption, FaceText::formatDecibels, makeup, boundsInContent (makeup), FaceGeometry::makeupLabels);
}
