#pragma once

#include "views/chain/FaceShape.h"
#include "views/chain/ModuleFace.h"

#include <array>

// The Utility: gain and balance knobs.
class UtilityFace final : public ModuleFace
{
public:
    UtilityFace (ChainPanel&, TapeEngine&, int slot);

    // Its width in the strip and where its controls stand in a face's body.
    static constexpr int width = 100;
    static void placeControls (FaceShape::Placer&, const FaceShape::Body&) noexcept;

    // Gain, balance.
    juce::Slider& getKnob (int index) noexcept { return knobs[(size_t) index]; }

private:
    void paintPicture (juce::Graphics&, juce::Colour accent, Rect face) override;

    std::array<juce::Slider, 2> knobs;
};
