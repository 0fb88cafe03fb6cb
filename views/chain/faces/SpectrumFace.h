#pragma once

#include "views/chain/FaceShape.h"
#include "views/chain/ModuleFace.h"

// The Spectrum analyser: no controls, the slot's bands as a curve.
class SpectrumFace final : public ModuleFace
{
public:
    SpectrumFace (ChainPanel&, TapeEngine&, int slot);

    // Its width in the strip and where its controls stand in a face's body.
    static constexpr int width = 448;
    static void placeControls (FaceShape::Placer&, const FaceShape::Body&) noexcept;

private:
    void paintPicture (juce::Graphics&, juce::Colour accent, Rect face) override;
    LiveValues readLiveValues() const override;
    Rect liveArea (Rect face) const override;
};
