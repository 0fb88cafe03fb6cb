#pragma once

#include "views/chain/ModuleFace.h"

// The Spectrum analyser: no controls, the slot's bands as a curve.
class SpectrumFace final : public ModuleFace
{
public:
    SpectrumFace (ChainPanel&, TapeEngine&, int slot);

private:
    void paintPicture (juce::Graphics&, juce::Colour accent, Rect face) override;
    LiveValues readLiveValues() const override;
    Rect liveArea (Rect face) const override;
};
