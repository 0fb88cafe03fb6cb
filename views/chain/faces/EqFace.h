#pragma once

#include "views/chain/FaceShape.h"
#include "views/chain/ModuleFace.h"

#include <array>

// The EQ: per band a gain slider, a Q knob and a field the frequency is typed into.
class EqFace final : public ModuleFace
{
public:
    EqFace (ChainPanel&, TapeEngine&, int slot);

    // Its width in the strip and where its controls stand in a face's body.
    static constexpr int width = 280;
    static void placeControls (FaceShape::Placer&, const FaceShape::Body&) noexcept;

    juce::Slider& getGainSlider (int band) noexcept { return gainSliders[(size_t) band]; }
    juce::Slider& getQKnob (int band) noexcept { return qKnobs[(size_t) band]; }
    juce::TextEditor& getFrequencyField (int band) noexcept { return frequencyFields[(size_t) band]; }

    void refreshValues() override;

    // A typed frequency in Hz: " 1,2 kHz " is 1200, "25k" 20000 (clamped to 20..20000).
    // False for text that holds no positive, finite number; `hz` is then left alone.
    static bool parseFrequency (const juce::String& text, float& hz);
    // The text an EQ frequency field shows for a frequency in Hz.
    static juce::String formatFrequency (float hz);

private:
    void paintPicture (juce::Graphics&, juce::Colour accent, Rect face) override;
    void frequencyEntered (int band);
    void showFrequency (int band);

    std::array<juce::Slider, numEqBands> gainSliders, qKnobs;
    std::array<juce::TextEditor, numEqBands> frequencyFields;
    std::array<juce::String, numEqBands> frequencyTextsShown; // what the face last wrote into each field
};
