#pragma once

#include "views/chain/FaceShape.h"
#include "views/chain/ModuleFace.h"

#include <array>

// The Delay: time (the division while synced), feedback and mix knobs, the sync button that
// shows the time, and a trail of echoes.
class DelayFace final : public ModuleFace
{
public:
    DelayFace (ChainPanel&, TapeEngine&, int slot);

    // Its width in the strip and where its controls stand in a face's body.
    static constexpr int width = 214;
    static void placeControls (FaceShape::Placer&, const FaceShape::Body&) noexcept;

    // Time, feedback, mix.
    juce::Slider& getKnob (int index) noexcept { return knobs[(size_t) index]; }
    juce::TextButton& getSyncButton() noexcept { return syncButton; }

private:
    void paintPicture (juce::Graphics&, juce::Colour accent, Rect face) override;
    // The echo trail follows the tempo while synced.
    LiveValues readLiveValues() const override;
    Rect liveArea (Rect face) const override { return face; }

    std::array<juce::Slider, 3> knobs;
    juce::TextButton syncButton;
};
