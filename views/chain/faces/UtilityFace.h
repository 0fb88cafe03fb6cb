#pragma once

#include "views/chain/ModuleFace.h"

#include <array>

// The Utility: gain and balance knobs.
class UtilityFace final : public ModuleFace
{
public:
    UtilityFace (ChainPanel&, TapeEngine&, int slot);

    // Gain, balance.
    juce::Slider& getKnob (int index) noexcept { return knobs[(size_t) index]; }

private:
    void paintPicture (juce::Graphics&, juce::Colour accent, Rect face) override;

    std::array<juce::Slider, 2> knobs;
};
