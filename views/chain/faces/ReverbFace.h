#pragma once

#include "views/chain/FaceShape.h"
#include "views/chain/ModuleFace.h"

#include <array>

// The Reverb: size, damping and mix knobs over a room.
class ReverbFace final : public ModuleFace
{
public:
    ReverbFace (ChainPanel&, TapeEngine&, int slot);

    // Its width in the strip and where its controls stand in a face's body.
    static constexpr int width = 214;
    static void placeControls (FaceShape::Placer&, const FaceShape::Body&) noexcept;

    // Size, damping, mix.
    juce::Slider& getKnob (int index) noexcept { return knobs[(size_t) index]; }

private:
    void paintPicture (juce::Graphics&, juce::Colour accent, Rect face) override;

    std::array<juce::Slider, 3> knobs;
};
