#include "views/chain/faces/EqFace.h"

#include "theme/WidgetStyle.h"
#include "views/chain/ChainColours.h"
#include "views/chain/ModuleFacePainting.h"
#include "views/chain/ModuleFaceText.h"

#include <algorithm>
#include <cmath>

EqFace::EqFace (ChainPanel& owner, TapeEngine& e, int slotShown) : ModuleFace (owner, e, slotShown, ModuleType::eq)
{
    for (int band = 0; band < numEqBands; ++band)
    {
        auto& gain = gainSliders[(size_t) band];
        auto& q = qKnobs[(size_t) band];
        auto& field = frequencyFields[(size_t) band];
        bindSlider (gain, VELLORAN_FACE_BAND_PARAMETER (EqGain, band), 0.1, AfterWrite::repaint);
        bindKnob (q, VELLORAN_FACE_BAND_PARAMETER (EqQ, band), 0.01, AfterWrite::nothing);

        WidgetStyle::textField (field, ChainColours::fieldOutline);
        field.setJustification (juce::Justification::centred);
        // A frequency is typed anew, not edited: a click selects what the field shows, so
        // what is typed replaces it instead of joining it where the pointer happened to be.
        field.setSelectAllWhenFocused (true);
        field.onReturnKey = [this, band] { frequencyEntered (band); };
        field.onFocusLost = field.onReturnKey;
        // Escape drops the entry: the stored frequency shows again before the field loses
        // the keyboard, so the loss stores nothing.
        field.onEscapeKey = [this, band] { showFrequency (band); };

        addControls ({ &gain, &q, &field });
    }

    setLayoutOrder ({ &gainSliders[0], &gainSliders[1], &gainSliders[2], &gainSliders[3], &gainSliders[4], &gainSliders[5],
                      &qKnobs[0], &qKnobs[1], &qKnobs[2], &qKnobs[3], &qKnobs[4], &qKnobs[5],
                      &frequencyFields[0], &frequencyFields[1], &frequencyFields[2], &frequencyFields[3],
                      &frequencyFields[4], &frequencyFields[5] });
    static_assert (numEqBands == 6);
}

void EqFace::placeControls (FaceShape::Placer& place, const FaceShape::Body& b) noexcept
{
    const auto top = std::min (16, b.height);
    const auto column = b.width / numEqBands;
    const auto centre = [&] (int band) { return b.x + band * column + column / 2; };
    for (int band = 0; band < numEqBands; ++band)
        place.add (centre (band) - 9, b.y + top + 18, 18, 80);
    for (int band = 0; band < numEqBands; ++band)
        place.add (centre (band) - 19, b.y + top + 114, 38, 38);
    for (int band = 0; band < numEqBands; ++band)
        place.add (centre (band) - 19, b.y + top + 152, 38, 20); // clear of the Q knob above
}

// A field being typed into keeps its text.
void EqFace::refreshValues()
{
    ModuleFace::refreshValues();
    for (int band = 0; band < numEqBands; ++band)
        if (! frequencyFields[(size_t) band].hasKeyboardFocus (true))
            showFrequency (band);
}

// Return, or leaving the field. The field shows the stored frequency rounded (1234 Hz as
// "1.2k"): text the face wrote itself is no entry, or leaving the field would store the
// rounding. Text that is no frequency is replaced by the stored one.
void EqFace::frequencyEntered (int band)
{
    const auto text = frequencyFields[(size_t) band].getText();
    if (float hz = 0.0f; text != frequencyTextsShown[(size_t) band] && parseFrequency (text, hz))
        engine.setEqFrequency (shownChain(), slot, band, hz);
    showFrequency (band);
}

void EqFace::showFrequency (int band)
{
    auto& shown = frequencyTextsShown[(size_t) band];
    shown = formatFrequency (engine.getEqFrequency (shownChain(), slot, band));
    frequencyFields[(size_t) band].setText (shown, false);
}

void EqFace::paintPicture (juce::Graphics& g, juce::Colour, Rect)
{
    using namespace FacePainting;
    g.setFont (fonts.caption);
    for (const auto& slider : gainSliders)
    {
        const auto bounds = boundsInContent (slider);
        drawGuideLine (g, bounds);
        g.setColour (ChainColours::dynamicsText);
        drawCentred (g, FaceText::formatDecibels (valueOf (slider)), FaceGeometry::valueArea (bounds, FaceGeometry::eqLabels));
    }
}

//==============================================================================
bool EqFace::parseFrequency (const juce::String& text, float& hz)
{
    auto entry = text.trim().toLowerCase().removeCharacters (" ").replaceCharacter (',', '.');
    if (entry.endsWith ("hz"))
        entry = entry.dropLastCharacters (2);

    auto multiplier = 1.0;
    if (entry.endsWith ("k"))
    {
        entry = entry.dropLastCharacters (1);
        multiplier = 1000.0;
    }
    if (entry.isEmpty())
        return false;

    // JUCE's number reader takes "nan" and "inf" as numbers; neither is a frequency, and a NaN
    // would pass every clamp.
    const auto value = entry.getFloatValue();
    if (! std::isfinite (value) || value <= 0.0f)
        return false;

    const auto& range = ChainRanges::EqFrequency;
    hz = (float) std::clamp (value * multiplier, range.low, range.high);
    return true;
}

// Whole hertz below 1 kHz. Above, kilohertz: with one decimal (1.2k), but in the shortest
// form within 50 Hz of a whole number of kilohertz (1k, 20k, 1.02k), there to whole hertz
// below 10 kHz and to 10 Hz above, so that the text fits its 38 px field (19999 Hz is "20k",
// not "19.999k").
juce::String EqFace::formatFrequency (float hz)
{
    const auto& range = ChainRanges::EqFrequency;
    const auto shown = hz < (float) range.low ? (float) range.low : std::min (hz, (float) range.high);
    if (shown < 1000.0f)
        return juce::String (std::lround (shown));

    const auto kilohertz = shown / 1000.0f;
    if (std::abs (kilohertz - std::round (kilohertz)) < 0.05f)
    {
        const auto scale = kilohertz < 10.0f ? 1000.0f : 100.0f;
        return juce::String (std::round (kilohertz * scale) / scale) + "k";
    }
    return juce::String (kilohertz, 1) + "k";
}
