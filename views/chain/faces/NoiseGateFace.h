#pragma once

#include "views/chain/FaceShape.h"
#include "views/chain/ModuleFace.h"

#include <array>

// The Noise Gate: threshold, ratio, attack and release knobs and the slot's meters.
class NoiseGateFace final : public ModuleFace
{
public:
    NoiseGateFace (ChainPanel&, TapeEngine&, int slot);

    // Its width in the strip and where its controls stand in a face's body.
    static constexpr int width = 220;
    static void placeControls (FaceShape::Placer&, const FaceShape::Body&) noexcept;

    // Threshold, ratio, attack, release.
    juce::Slider& getKnob (int index) noexcept { return knobs[(size_t) index]; }

private:
    void paintPicture (juce::Graphics&, juce::Colour accent, Rect face) override;
    LiveValues readLiveValues() const override { return meterValues(); }
    Rect liveArea (Rect face) const override { return meterArea (face, FaceGeometry::MeterTop::underKnobTitle); }

    std::array<juce::Slider, 4> knobs;
};
