#pragma once

#include "views/chain/ModuleFace.h"

// The Filter: one knob from low-pass through band to high-pass, and its response as a curve.
class FilterFace final : public ModuleFace
{
public:
    FilterFace (ChainPanel&, TapeEngine&, int slot);
    juce::Slider& getKnob() noexcept { return knob; }

private:
    void paintPicture (juce::Graphics&, juce::Colour accent, Rect face) override;

    juce::Slider knob;
};
