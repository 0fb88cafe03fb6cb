#pragma once

#include "views/chain/faces/ModulationFace.h"

// The Chorus: two waves that move with the module's rate.
class ChorusFace final : public ModulationFace
{
public:
    ChorusFace (ChainPanel&, TapeEngine&, int slot);
    std::optional<float> getPictureRate() const override;

private:
    void paintPicture (juce::Graphics&, juce::Colour accent, Rect face) override;
};
