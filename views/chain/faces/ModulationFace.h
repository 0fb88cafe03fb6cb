#pragma once

#include "views/chain/FaceShape.h"
#include "views/chain/ModuleFace.h"

#include <array>

// What the Chorus and Phaser faces share: rate (the division while synced), depth, centre,
// feedback and mix knobs, the sync button that shows the rate, and a moving picture left of
// the mix knob.
class ModulationFace : public ModuleFace
{
public:
    // Its width in the strip and where its controls stand in a face's body: the Chorus's and
    // the Phaser's alike.
    static constexpr int width = 290;
    static void placeControls (FaceShape::Placer&, const FaceShape::Body&) noexcept;

    // Rate, depth, centre, feedback, mix.
    juce::Slider& getKnob (int index) noexcept { return knobs[(size_t) index]; }
    juce::TextButton& getSyncButton() noexcept { return syncButton; }

protected:
    ModulationFace (ChainPanel&, TapeEngine&, int slot, ModuleType);

    // Binds the rate knob and the sync button, after the other four are bound.
    void finishControls (const TempoSync& rateSync);
    // The display the picture stands in, with the disc that grows with the mix behind it.
    FaceGeometry::ModulationDisplay paintDisplay (juce::Graphics&, juce::Colour accent, Rect face);
    void paintLabels (juce::Graphics&);
    Rect movingPictureArea (Rect face) const override;

    static juce::String freeRateText (float hz);

    std::array<juce::Slider, 5> knobs;
    juce::TextButton syncButton;
};
