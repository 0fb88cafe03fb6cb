#pragma once

#include "views/chain/FaceShape.h"
#include "views/chain/ModuleFace.h"

// The Saturation: the "Heavy" switch, the drive knob and the slot's meters.
class SaturationFace final : public ModuleFace
{
public:
    SaturationFace (ChainPanel&, TapeEngine&, int slot);

    // Its width in the strip and where its controls stand in a face's body.
    static constexpr int width = 140;
    static void placeControls (FaceShape::Placer&, const FaceShape::Body&) noexcept;

    SaturationModeButton& getModeButton() noexcept { return modeButton; }
    juce::Slider& getDriveKnob() noexcept { return driveKnob; }

    void refreshValues() override;
    void setAccentColour (juce::Colour accent) override;

private:
    void paintPicture (juce::Graphics&, juce::Colour accent, Rect face) override;
    LiveValues readLiveValues() const override { return meterValues(); }
    Rect liveArea (Rect face) const override { return meterArea (face, FaceGeometry::MeterTop::fixed); }

    SaturationModeButton modeButton;
    juce::Slider driveKnob;
};
