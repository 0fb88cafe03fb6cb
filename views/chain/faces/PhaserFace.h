#pragma once

#include "views/chain/faces/ModulationFace.h"

// The Phaser: two rows of lines that swing with the module's rate.
class PhaserFace final : public ModulationFace
{
public:
    PhaserFace (ChainPanel&, TapeEngine&, int slot);
    std::optional<float> getPictureRate() const override;

private:
    void paintPicture (juce::Graphics&, juce::Colour accent, Rect face) override;
};
