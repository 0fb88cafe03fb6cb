#include "chain/TrackControlChain.h"

#include "chain/ChainColours.h"

#include <algorithm>
#include <cmath>

namespace
{
// A control's range and double-click value are the parameter's clamp and default, taken from
// the engine's parameter table so that the two cannot drift apart.
struct ParameterRange
{
    double low, high, byDefault;
};

namespace ranges
{
#define VELLORAN_PARAMETER_RANGE(Name, field, Type, low, high, byDefault, ...) \
    constexpr ParameterRange Name { (double) (low), (double) (high), (double) (byDefault) };
VELLORAN_SLOT_PARAMETERS (VELLORAN_PARAMETER_RANGE)
#undef VELLORAN_PARAMETER_RANGE

// The EQ's gain and Q have the same default in every band.
#define VELLORAN_BAND_RANGE(Name, field, low, high, fallback) \
    constexpr ParameterRange Name { (double) (low), (double) (high), (double) (fallback) };
VELLORAN_EQ_PARAMETERS (VELLORAN_BAND_RANGE)
#undef VELLORAN_BAND_RANGE
} // namespace ranges

constexpr double divisionStep = 1.0;
} // namespace

struct TrackControlChain::SliderRow
{
    enum class Kind
    {
        knob,  // rotary
        linear // vertical slider
    };

    Kind kind;
    int perSlot; // controls of the family in one slot: the EQ's six bands, otherwise 1
    juce::Slider& (*control) (TrackControlChain&, int slot, int index);
    double (*value) (const TrackControlChain&, int slot, int index);
    ParameterRange range;
    double step;
};

struct TrackControlChain::TempoSyncedRow
{
    juce::Slider& (*knob) (TrackControlChain&, int slot);
    juce::TextButton& (*button) (TrackControlChain&, int slot);
    bool (TrackControlChain::*isSynced) (int slot) const noexcept;
    int (TrackControlChain::*division) (int slot) const noexcept;
    float (TrackControlChain::*freeValue) (int slot) const noexcept;
    ParameterRange divisionRange;
    ParameterRange freeRange;
    double freeStep;
    juce::String (*freeText) (float value);
};

// The lambdas live in member functions, so they reach the panel's controls.
#define VELLORAN_PANEL_SLIDER(member) \
    [] (TrackControlChain& p, int s, int b) -> juce::Slider& { juce::ignoreUnused (s, b); return p.member; }
#define VELLORAN_PANEL_VALUE(getter) \
    [] (const TrackControlChain& p, int s, int b) -> double { juce::ignoreUnused (s, b); return (double) p.getter; }

std::span<const TrackControlChain::SliderRow> TrackControlChain::sliderRows()
{
    using enum SliderRow::Kind;
    static const SliderRow rows[] = {
        { knob, 1, VELLORAN_PANEL_SLIDER (filterKnobs[s]), VELLORAN_PANEL_VALUE (getFilterAmount (s)), ranges::FilterAmount, 0.01 },
        { linear, numEqBands, VELLORAN_PANEL_SLIDER (eqGainSliders[s][b]), VELLORAN_PANEL_VALUE (getEqGain (s, b)), ranges::EqGain, 0.1 },
        { knob, numEqBands, VELLORAN_PANEL_SLIDER (eqQKnobs[s][b]), VELLORAN_PANEL_VALUE (getEqQ (s, b)), ranges::EqQ, 0.01 },
        { knob, 1, VELLORAN_PANEL_SLIDER (compressorControls[s][0]), VELLORAN_PANEL_VALUE (getCompressorThreshold (s)), ranges::CompressorThreshold, 0.1 },
        { knob, 1, VELLORAN_PANEL_SLIDER (compressorControls[s][1]), VELLORAN_PANEL_VALUE (getCompressorRatio (s)), ranges::CompressorRatio, 0.1 },
        { knob, 1, VELLORAN_PANEL_SLIDER (compressorControls[s][2]), VELLORAN_PANEL_VALUE (getCompressorAttack (s)), ranges::CompressorAttack, 0.1 },
        { knob, 1, VELLORAN_PANEL_SLIDER (compressorControls[s][3]), VELLORAN_PANEL_VALUE (getCompressorRelease (s)), ranges::CompressorRelease, 1.0 },
        { linear, 1, VELLORAN_PANEL_SLIDER (compressorControls[s][4]), VELLORAN_PANEL_VALUE (getCompressorMakeup (s)), ranges::CompressorMakeup, 0.1 },
        { knob, 1, VELLORAN_PANEL_SLIDER (noiseGateKnobs[s][0]), VELLORAN_PANEL_VALUE (getNoiseGateThreshold (s)), ranges::NoiseGateThreshold, 0.1 },
        { knob, 1, VELLORAN_PANEL_SLIDER (noiseGateKnobs[s][1]), VELLORAN_PANEL_VALUE (getNoiseGateRatio (s)), ranges::NoiseGateRatio, 0.1 },
        { knob, 1, VELLORAN_PANEL_SLIDER (noiseGateKnobs[s][2]), VELLORAN_PANEL_VALUE (getNoiseGateAttack (s)), ranges::NoiseGateAttack, 0.1 },
        { knob, 1, VELLORAN_PANEL_SLIDER (noiseGateKnobs[s][3]), VELLORAN_PANEL_VALUE (getNoiseGateRelease (s)), ranges::NoiseGateRelease, 1.0 },
        { knob, 1, VELLORAN_PANEL_SLIDER (limiterKnobs[s][0]), VELLORAN_PANEL_VALUE (getLimiterThreshold (s)), ranges::LimiterThreshold, 0.1 },
        { knob, 1, VELLORAN_PANEL_SLIDER (limiterKnobs[s][1]), VELLORAN_PANEL_VALUE (getLimiterRelease (s)), ranges::LimiterRelease, 1.0 },
        { knob, 1, VELLORAN_PANEL_SLIDER (saturationDriveKnobs[s]), VELLORAN_PANEL_VALUE (getSaturationDrive (s)), ranges::SaturationDrive, 0.01 },
        { knob, 1, VELLORAN_PANEL_SLIDER (delayKnobs[s][1]), VELLORAN_PANEL_VALUE (getDelayFeedback (s)), ranges::DelayFeedback, 0.01 },
        { knob, 1, VELLORAN_PANEL_SLIDER (delayKnobs[s][2]), VELLORAN_PANEL_VALUE (getDelayMix (s)), ranges::DelayMix, 0.01 },
        { knob, 1, VELLORAN_PANEL_SLIDER (reverbKnobs[s][0]), VELLORAN_PANEL_VALUE (getReverbSize (s)), ranges::ReverbSize, 0.01 },
        { knob, 1, VELLORAN_PANEL_SLIDER (reverbKnobs[s][1]), VELLORAN_PANEL_VALUE (getReverbDamping (s)), ranges::ReverbDamping, 0.01 },
        { knob, 1, VELLORAN_PANEL_SLIDER (reverbKnobs[s][2]), VELLORAN_PANEL_VALUE (getReverbMix (s)), ranges::ReverbMix, 0.01 },
        { knob, 1, VELLORAN_PANEL_SLIDER (chorusKnobs[s][1]), VELLORAN_PANEL_VALUE (getChorusDepth (s)), ranges::ChorusDepth, 0.01 },
        { knob, 1, VELLORAN_PANEL_SLIDER (chorusKnobs[s][2]), VELLORAN_PANEL_VALUE (getChorusCentre (s)), ranges::ChorusCentre, 1.0 },
        { knob, 1, VELLORAN_PANEL_SLIDER (chorusKnobs[s][3]), VELLORAN_PANEL_VALUE (getChorusFeedback (s)), ranges::ChorusFeedback, 0.01 },
        { knob, 1, VELLORAN_PANEL_SLIDER (chorusKnobs[s][4]), VELLORAN_PANEL_VALUE (getChorusMix (s)), ranges::ChorusMix, 0.01 },
        { knob, 1, VELLORAN_PANEL_SLIDER (phaserKnobs[s][1]), VELLORAN_PANEL_VALUE (getPhaserDepth (s)), ranges::PhaserDepth, 0.01 },
        { knob, 1, VELLORAN_PANEL_SLIDER (phaserKnobs[s][2]), VELLORAN_PANEL_VALUE (getPhaserCentre (s)), ranges::PhaserCentre, 1.0 },
        { knob, 1, VELLORAN_PANEL_SLIDER (phaserKnobs[s][3]), VELLORAN_PANEL_VALUE (getPhaserFeedback (s)), ranges::PhaserFeedback, 0.01 },
        { knob, 1, VELLORAN_PANEL_SLIDER (phaserKnobs[s][4]), VELLORAN_PANEL_VALUE (getPhaserMix (s)), ranges::PhaserMix, 0.01 },
        { knob, 1, VELLORAN_PANEL_SLIDER (utilityKnobs[s][0]), VELLORAN_PANEL_VALUE (getUtilityGain (s)), ranges::UtilityGain, 0.1 },
        { knob, 1, VELLORAN_PANEL_SLIDER (utilityKnobs[s][1]), VELLORAN_PANEL_VALUE (getUtilityBalance (s)), ranges::UtilityBalance, 0.01 },
    };
    return rows;
}

#undef VELLORAN_PANEL_SLIDER
#undef VELLORAN_PANEL_VALUE

std::span<const TrackControlChain::TempoSyncedRow> TrackControlChain::tempoSyncedRows()
{
    static const TempoSyncedRow rows[] = {
        { [] (TrackControlChain& p, int s) -> juce::Slider& { return p.delayKnobs[s][0]; },
          [] (TrackControlChain& p, int s) -> juce::TextButton& { return p.delaySyncButtons[s]; },
          &TrackControlChain::getDelaySync, &TrackControlChain::getDelayDivision, &TrackControlChain::getDelayTime,
          ranges::DelayDivision, ranges::DelayTime, 1.0, &TrackControlChain::freeDelayText },
        { [] (TrackControlChain& p, int s) -> juce::Slider& { return p.chorusKnobs[s][0]; },
          [] (TrackControlChain& p, int s) -> juce::TextButton& { return p.chorusSyncButtons[s]; },
          &TrackControlChain::getChorusSync, &TrackControlChain::getChorusDivision, &TrackControlChain::getChorusRate,
          ranges::ChorusDivision, ranges::ChorusRate, 0.01, &TrackControlChain::freeRateText },
        { [] (TrackControlChain& p, int s) -> juce::Slider& { return p.phaserKnobs[s][0]; },
          [] (TrackControlChain& p, int s) -> juce::TextButton& { return p.phaserSyncButtons[s]; },
          &TrackControlChain::getPhaserSync, &TrackControlChain::getPhaserDivision, &TrackControlChain::getPhaserRate,
          ranges::PhaserDivision, ranges::PhaserRate, 0.01, &TrackControlChain::freeRateText },
    };
    return rows;
}

juce::String TrackControlChain::freeDelayText (float ms)
{
    return juce::String (std::lround (ms)) + "ms"; // half away from zero
}

juce::String TrackControlChain::freeRateText (float hz)
{
    return juce::String (hz, 2) + "Hz";
}

//==============================================================================
void TrackControlChain::configureSlider (Slider& slider, double min, double max, double step, double doubleClickValue)
{
    slider.setSliderStyle (Slider::LinearVertical);
    slider.setTextBoxStyle (Slider::NoTextBox, false, 0, 0);
    slider.setRange (min, max, step);
    slider.setDoubleClickReturnValue (true, doubleClickValue);
    slider.setColour (Slider::trackColourId, ChainColours::sliderTrack);
    slider.setColour (Slider::thumbColourId, AppColours::white);
    slider.setColour (Slider::backgroundColourId, AppColours::background);
}

void TrackControlChain::configureKnob (Slider& slider, double min, double max, double step, double doubleClickValue)
{
    slider.setSliderStyle (Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (Slider::NoTextBox, false, 0, 0);
    slider.setRange (min, max, step);
    slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.2f, juce::MathConstants<float>::pi * 2.8f, true);
    slider.setDoubleClickReturnValue (true, doubleClickValue);
    slider.setColour (Slider::rotarySliderOutlineColourId, ChainColours::knobOutline);
    slider.setColour (Slider::thumbColourId, AppColours::white);
}

void TrackControlChain::configureSlotSliders (int slot)
{
    for (const auto& row : sliderRows())
        for (int index = 0; index < row.perSlot; ++index)
        {
            auto& slider = row.control (*this, slot, index);
            const auto& r = row.range;
            if (row.kind == SliderRow::Kind::knob)
                configureKnob (slider, r.low, r.high, row.step, r.byDefault);
            else
                configureSlider (slider, r.low, r.high, row.step, r.byDefault);
        }

    for (const auto& row : tempoSyncedRows())
    {
        const auto& r = row.freeRange;
        configureKnob (row.knob (*this, slot), r.low, r.high, row.freeStep, r.byDefault);
    }
}

void TrackControlChain::refreshSlotValues (int slot)
{
    constexpr auto quietly = juce::dontSendNotification;

    bypassButtons[slot].setToggleState (getSlotBypass (slot), quietly);
    saturationModeButtons[slot].setToggleState (getSaturationMode (slot) == 1, quietly);

    for (const auto& row : sliderRows())
        for (int index = 0; index < row.perSlot; ++index)
            row.control (*this, slot, index).setValue (row.value (*this, slot, index), quietly);

    // A new range clamps the knob's value without a notification; the value follows.
    for (const auto& row : tempoSyncedRows())
    {
        auto& knob = row.knob (*this, slot);
        auto& button = row.button (*this, slot);

        if ((this->*row.isSynced) (slot))
        {
            const auto division = (this->*row.division) (slot);
            knob.setRange (row.divisionRange.low, row.divisionRange.high, divisionStep);
            knob.setDoubleClickReturnValue (true, row.divisionRange.byDefault);
            knob.setValue (division, quietly);
            button.setButtonText (TapeEngine::getTempoDivisionLabel (division));
        }
        else
        {
            const auto value = (this->*row.freeValue) (slot);
            knob.setRange (row.freeRange.low, row.freeRange.high, row.freeStep);
            knob.setDoubleClickReturnValue (true, row.freeRange.byDefault);
            knob.setValue (value, quietly);
            button.setButtonText (row.freeText (value));
        }
    }
}

// Whole hertz below 1 kHz. Above, kilohertz: in the shortest form within 50 Hz of a whole
// number of kilohertz (1k, 20k, 1.02k), otherwise with one decimal (1.2k).
juce::String TrackControlChain::formatFrequency (float hz)
{
    const auto shown = hz < 20.0f ? 20.0f : std::min (hz, 20000.0f);
    if (shown < 1000.0f)
        return juce::String (std::lround (shown));

    const auto kilohertz = shown / 1000.0f;
    if (std::abs (kilohertz - std::round (kilohertz)) < 0.05f)
        return juce::String (kilohertz) + "k";
    return juce::String (kilohertz, 1) + "k";
}
