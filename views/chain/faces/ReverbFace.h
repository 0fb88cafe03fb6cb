#pragma once

#include "views/chain/ModuleFace.h"

#include <array>

// The Reverb: size, damping and mix knobs over a room.
class ReverbFace final : public ModuleFace
{
public:
    ReverbFace (ChainPanel&, TapeEngine&, int slot);

    // Size, damping, mix.
    juce::Slider& getKnob (int index) noexcept { return knobs[(size_t) index]; }

private:
    void paintPicture (juce::Graphics&, juce::Colour accent, Rect face) override;

    std::array<juce::Slider, 3> knobs;
};
