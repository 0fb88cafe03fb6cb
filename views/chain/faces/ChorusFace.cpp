/*
 * Builds the Chorus face and draws its picture. The rate knob is described by a tempo-sync record
 * of the engine's chorus sync, division and rate accessors, which is handed to finishControls. The
 * other four knobs are bound to depth, centre, feedback and mix, each repainting after a write.
 * Painting takes the display from the ModulationFace base, then reads the knobs' values and the
 * slot's picture phase. FaceGeometry turns these into two waves and their stroke thickness, and
 * the waves are stroked over the display.
 */
#include "views/chain/faces/ChorusFace.h"

#include "theme/AppColours.h"
#include "views/chain/ModuleFacePainting.h"

ChorusFace::ChorusFace (ChainPanel& owner, TapeEngine& e, int slotShown) : ModulationFace (owner, e, slotShown, ModuleType::chorus)
{
    // Static, so one record is built on the first construction and shared by every Chorus face.
    static const TempoSync rateSync { &TapeEngine::getChorusSync,     &TapeEngine::setChorusSync,
                                      &TapeEngine::getChorusDivision, &TapeEngine::setChorusDivision,
                                      &TapeEngine::getChorusRate,     &TapeEngine::setChorusRate,
                                      ChainRanges::ChorusDivision,    ChainRanges::ChorusRate,
                                      0.01,                           freeRateText };
    // knobs[0] is not bound here; rateSync goes to finishControls instead.
    bindKnob (knobs[1], VELLORAN_FACE_PARAMETER (ChorusDepth), 0.01, AfterWrite::repaint);
    bindKnob (knobs[2], VELLORAN_FACE_PARAMETER (ChorusCentre), 1.0, AfterWrite::repaint);
    bindKnob (knobs[3], VELLORAN_FACE_PARAMETER (ChorusFeedback), 0.01, AfterWrite::repaint);
    bindKnob (knobs[4], VELLORAN_FACE_PARAMETER (ChorusMix), 0.01, AfterWrite::repaint);
    finishControls (rateSync);
}

std::optional<float> ChorusFace::getPictureRate() const
{
    // The rate comes from the engine for the chain shown and this slot, and may be empty.
    return engine.getEffectiveChorusRate (shownChain(), slot);
}

// Two waves over a disc, moving with the slot's phase: the first in the accent, the second
// in white.
void ChorusFace::paintPicture (juce::Graphics& g, juce::Colour accent, Rect face)
{
    using FacePainting::valueOf;
    const auto display = paintDisplay (g, accent, face);
    const auto phase = picturePhase();

    const auto waves = FaceGeometry::chorusWaves (display, valueOf (knobs[1]), valueOf (knobs[2]));
    const juce::PathStrokeType stroke (FaceGeometry::modulationLineThickness (valueOf (knobs[3])));
    for (int wave = 0; wave < 2; ++wave)
    {
        // The member path is reused for both waves. It is cleared first so the second wave does
        // not carry the first one's points.
        path.clear();
        path.startNewSubPath (waves.point (wave, 0, phase));
        // Indices 0 to waveSegments give 65 points, which makes 64 straight segments per wave.
        for (int i = 1; i <= FaceGeometry::waveSegments; ++i)
            path.lineTo (waves.point (wave, i, phase));
        g.setColour (wave == 0 ? accent : AppColours::white);
        g.strokePath (path, stroke);
    }

    // The labels come last so they are drawn over the waves.
    paintLabels (g);
}
