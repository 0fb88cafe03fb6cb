#pragma once

#include "views/chain/FaceShape.h"
#include "views/chain/ModuleFace.h"

// The Filter: one knob from low-pass through band to high-pass, and its response as a curve.
class FilterFace final : public ModuleFace
{
public:
    FilterFace (ChainPanel&, TapeEngine&, int slot);

    // Its width in the strip and where its controls stand in a face's body.
    static constexpr int width = 166;
    static void placeControls (FaceShape::Placer&, const FaceShape::Body&) noexcept;
    juce::Slider& getKnob() noexcept { return knob; }

private:
    void paintPicture (juce::Graphics&, juce::Colour accent, Rect face) override;

    juce::Slider knob;
};
