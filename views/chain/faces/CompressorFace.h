#pragma once

#include "views/chain/FaceShape.h"
#include "views/chain/ModuleFace.h"

#include <array>

// The Compressor: threshold, ratio, attack and release knobs, the makeup slider, and the
// slot's input and output meters.
class CompressorFace final : public ModuleFace
{
public:
    CompressorFace (ChainPanel&, TapeEngine&, int slot);

    // Its width in the strip and where its controls stand in a face's body.
    static constexpr int width = 260;
    static void placeControls (FaceShape::Placer&, const FaceShape::Body&) noexcept;

    // Threshold, ratio, attack, release knobs; makeup slider.
    juce::Slider& getControl (int index) noexcept { return controlsShown[(size_t) index]; }

    void setAccentColour (juce::Colour accent) override;

private:
    void paintPicture (juce::Graphics&, juce::Colour accent, Rect face) override;
    LiveValues readLiveValues() const override { return meterValues(); }
    Rect liveArea (Rect face) const override { return meterArea (face, FaceGeometry::MeterTop::underKnobTitle); }

    std::array<juce::Slider, 5> controlsShown;
};
