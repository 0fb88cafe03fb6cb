/*
 * Shows the Saturation module: a toggle button for the mode, a drive knob with its value written
 * under it, and the slot's meters. A button click stores the mode in the engine, refreshValues
 * reads it back into the button, and setAccentColour passes the accent on to the button as well as
 * the face.
 */
#include "views/chain/faces/SaturationFace.h"

#include "views/chain/ChainColours.h"
#include "views/chain/ChainPanel.h"
#include "views/chain/ModuleFacePainting.h"
#include "views/chain/ModuleFaceText.h"

#include <algorithm>

SaturationFace::SaturationFace (ChainPanel& owner, TapeEngine& e, int slotShown)
    : ModuleFace (owner, e, slotShown, ModuleType::saturation)
{
    // Each click flips the toggle before onClick runs, so onClick reads the new state: on stores
    // mode 1, off stores mode 0.
    modeButton.setClickingTogglesState (true);
    modeButton.onClick = [this]
    {
        engine.setSaturationMode (shownChain(), slot, modeButton.getToggleState() ? 1 : 0);
        panel.repaint();
    };
    bindKnob (driveKnob, VELLORAN_FACE_PARAMETER (SaturationDrive), 0.01, AfterWrite::repaint);
    addControls ({ &modeButton, &driveKnob });
    setLayoutOrder ({ &modeButton, &driveKnob });
}

void SaturationFace::placeControls (FaceShape::Placer& place, const FaceShape::Body& b) noexcept
{
    const auto m = FaceShape::meteredBody (b);
    const auto below = std::max (0, b.height - m.title - 8);
    const auto half = std::max (0, m.between - 12) / 2;
    place.add (b.x + m.inputMeter + half - 28, b.y + m.title + 10, 68, 20);
    // The drive knob's top sits 10 + min(32, below) px under the button's top. With 60 px below
    // the title, the button spans title + 10 to title + 30 and the knob starts at title + 52.
    place.add (b.x + m.inputMeter + half - 29, b.y + m.title + 20 + std::min (32, below), 70, 70);
}

void SaturationFace::refreshValues()
{
    ModuleFace::refreshValues();
    // Any mode other than 1 shows as off. dontSendNotification keeps this from firing onClick and
    // writing the mode back to the engine.
    modeButton.setToggleState (engine.getSaturationMode (shownChain(), slot) == 1, juce::dontSendNotification);
}

void SaturationFace::setAccentColour (juce::Colour accent)
{
    ModuleFace::setAccentColour (accent);
    // The button takes the accent too, since it paints itself.
    modeButton.setAccentColour (accent);
}

// The "Heavy" button paints itself; the drive knob has no caption.
void SaturationFace::paintPicture (juce::Graphics& g, juce::Colour accent, Rect face)
{
    paintMeterPair (g, accent, face, FaceGeometry::MeterTop::fixed);

    g.setFont (fonts.value);
    g.setColour (ChainColours::faceText);
    FacePainting::drawCentred (g, FaceText::formatDrive (FacePainting::valueOf (driveKnob)),
                               FaceGeometry::driveValueArea (face, boundsInContent (driveKnob)).toFloat());
}
