/*
 * Builds the Phaser on ModulationFace. It binds the depth, centre, feedback and mix knobs to
 * phaser parameters, then hands the rate's tempo-sync accessors to finishControls, which must come
 * after the other four are bound. Painting draws the shared display and mix disc first, then two
 * rows of lines shaped by depth, centre and feedback and moved by the picture phase, then the
 * labels.
 */
#include "views/chain/faces/PhaserFace.h"

#include "theme/AppColours.h"
#include "views/chain/ModuleFacePainting.h"

PhaserFace::PhaserFace (ChainPanel& owner, TapeEngine& e, int slotShown) : ModulationFace (owner, e, slotShown, ModuleType::phaser)
{
    // One static table serves every PhaserFace. It holds the engine's getters and setters for
    // sync, division and free rate, their ranges, and freeRateText, which shows a free rate with
    // two decimals (0.5 as "0.50Hz").
    static const TempoSync rateSync { &TapeEngine::getPhaserSync,     &TapeEngine::setPhaserSync,
                                      &TapeEngine::getPhaserDivision, &TapeEngine::setPhaserDivision,
                                      &TapeEngine::getPhaserRate,     &TapeEngine::setPhaserRate,
                                      ChainRanges::PhaserDivision,    ChainRanges::PhaserRate,
                                      0.01,                           freeRateText };
    bindKnob (knobs[1], VELLORAN_FACE_PARAMETER (PhaserDepth), 0.01, AfterWrite::repaint);
    bindKnob (knobs[2], VELLORAN_FACE_PARAMETER (PhaserCentre), 1.0, AfterWrite::repaint);
    bindKnob (knobs[3], VELLORAN_FACE_PARAMETER (PhaserFeedback), 0.01, AfterWrite::repaint);
    bindKnob (knobs[4], VELLORAN_FACE_PARAMETER (PhaserMix), 0.01, AfterWrite::repaint);
    finishControls (rateSync);
}

std::optional<float> PhaserFace::getPictureRate() const
{
    // The picture's speed comes from the engine, not from the rate knob's position.
    return engine.getEffectivePhaserRate (shownChain(), slot);
}

// Six pairs of lines over a disc, the top row in the accent and the bottom row in white
// swinging against each other with the slot's phase.
void PhaserFace::paintPicture (juce::Graphics& g, juce::Colour accent, Rect face)
{
    using FacePainting::valueOf;
    const auto display = paintDisplay (g, accent, face);

    // Depth and centre shape the lines and feedback sets their thickness. picturePhase makes them
    // swing between frames.
    const auto lines = FaceGeometry::phaserLines (display, valueOf (knobs[1]), valueOf (knobs[2]), picturePhase());
    const auto thickness = FaceGeometry::modulationLineThickness (valueOf (knobs[3]));
    for (size_t i = 0; i < lines.top.size(); ++i)
    {
        // The colour is set for every line, because the top and bottom rows alternate between
        // accent and white.
        g.setColour (accent);
        g.drawLine (lines.top[i], thickness);
        g.setColour (AppColours::white);
        g.drawLine (lines.bottom[i], thickness);
    }

    // Labels are drawn last so they stay on top of the picture.
    paintLabels (g);
}
