/*
 * Sets up and refreshes the knobs and sliders of one module slot in the chain panel from two
 * static tables. The first has one row per parameter family: how to find the control for a slot
 * and index, how to read and write its parameter in the engine, its range, step and follow-up. The
 * second has one row per tempo-syncable module (delay, chorus, phaser), whose time or rate knob
 * switches meaning with the engine's sync flag. configureSlotSliders walks both tables to set
 * ranges and bind callbacks, and refreshSlotValues walks them again to pull engine values into the
 * controls without notifications.
 */
#include "chain/TrackControlChain.h"

#include "chain/ChainColours.h"
#include "chain/ChainRanges.h"

#include <algorithm>
#include <cmath>

namespace
{
using ChainRanges::ParameterRange;
namespace ranges = ChainRanges;

// Synced knobs move in whole steps, so their values are always integer division indices; the write
// still rounds with roundToInt.
constexpr double divisionStep = 1.0;

// One wheel movement does one thing: over the strip it scrolls the strip, whatever lies under
// the pointer. JUCE then hands the wheel up to the viewport. A value is set by dragging,
// typing or a double-click.
void leaveTheWheelToTheStrip (juce::Slider& slider)
{
    slider.setScrollWheelEnabled (false);
}
} // namespace

// Holds plain function pointers, not std::function: the macros' lambdas capture nothing and get
// the panel as an argument, so they convert to pointers and the table can be one static array.
struct TrackControlChain::SliderRow
{
    enum class Kind
    {
        knob,  // rotary
        linear // vertical slider
    };

    Kind kind;
    int perSlot; // controls of the family in one slot: the EQ's six bands, otherwise 1
    // Returns the slider for a slot; index is the EQ band for band rows and 0 for every other row.
    juce::Slider& (*control) (TrackControlChain&, int slot, int index);
    double (*value) (const TrackControlChain&, int slot, int index);
    void (*write) (TrackControlChain&, int slot, int index, double value); // the setter clamps
    ParameterRange range; // the control's range and double-click value
    // The interval given to setRange, e.g. 0.01 for mixes and amounts, 1.0 for release times.
    double step;
    // Passed to afterWrite once the value is written: repaint, full refresh, or nothing (the EQ Q
    // knobs).
    AfterWrite after;
};

// A knob whose meaning depends on the engine's sync flag, with member-function pointers into
// TapeEngine called as (engine.*pointer) (chain, slot, ...).
struct TrackControlChain::TempoSyncedRow
{
    juce::Slider& (*knob) (TrackControlChain&, int slot);
    juce::TextButton& (*button) (TrackControlChain&, int slot);
    bool (TapeEngine::*isSynced) (ChainHandle, int slot) const noexcept;
    void (TapeEngine::*setSynced) (ChainHandle, int slot, bool) noexcept;
    int (TapeEngine::*division) (ChainHandle, int slot) const noexcept;
    void (TapeEngine::*setDivision) (ChainHandle, int slot, int) noexcept;
    float (TapeEngine::*freeValue) (ChainHandle, int slot) const noexcept;
    void (TapeEngine::*setFreeValue) (ChainHandle, int slot, float) noexcept;
    // Used as the knob's range while synced; freeRange is used otherwise. refreshSlotValues swaps
    // between them.
    ParameterRange divisionRange;
    ParameterRange freeRange;
    double freeStep;
    // Formats the free value for the sync button's text when the module is not synced.
    juce::String (*freeText) (float value);
};

// The lambdas live in member functions, so they reach the panel's controls. A parameter
// gives a row what the control shows, how it writes and, from the engine's table, its range
// and default.
#define VELLORAN_PANEL_SLIDER(member) \
    [] (TrackControlChain& p, int s, int b) -> juce::Slider& { juce::ignoreUnused (s, b); return p.member; }
// Fills the value, write and range fields of a row in that order. Name is pasted into the getter,
// the setter and the range, so all three must share it: FilterAmount gives getFilterAmount,
// setFilterAmount and ranges::FilterAmount. The band index is ignored.
#define VELLORAN_SLOT_PARAMETER(Name)                                                                          \
    [] (const TrackControlChain& p, int s, int) -> double { return (double) p.engine.get##Name (p.getShownChain(), s); }, \
    [] (TrackControlChain& p, int s, int, double v) { p.engine.set##Name (p.getShownChain(), s, (float) v); }, ranges::Name
// Same as the slot version, but the index is passed on as the EQ band.
#define VELLORAN_BAND_PARAMETER(Name)                                                                                 \
    [] (const TrackControlChain& p, int s, int b) -> double { return (double) p.engine.get##Name (p.getShownChain(), s, b); }, \
    [] (TrackControlChain& p, int s, int b, double v) { p.engine.set##Name (p.getShownChain(), s, b, (float) v); }, ranges::Name

// The array is a function-local static, built on the first call. Its rows outlive every panel,
// which is what lets the value-change lambdas capture a row by reference.
std::span<const TrackControlChain::SliderRow> TrackControlChain::sliderRows()
{
    using enum SliderRow::Kind;
    using enum AfterWrite;
    // Index 0 of the delay, chorus and phaser knob arrays is missing here. Those knobs are the
    // time and rate knobs, which the tempo-synced rows own.
    static const SliderRow rows[] = {
        { knob, 1, VELLORAN_PANEL_SLIDER (filterKnobs[s]), VELLORAN_SLOT_PARAMETER (FilterAmount), 0.01, repaint },
        { linear, numEqBands, VELLORAN_PANEL_SLIDER (eqGainSliders[s][b]), VELLORAN_BAND_PARAMETER (EqGain), 0.1, repaint },
        { knob, numEqBands, VELLORAN_PANEL_SLIDER (eqQKnobs[s][b]), VELLORAN_BAND_PARAMETER (EqQ), 0.01, nothing },
        { knob, 1, VELLORAN_PANEL_SLIDER (compressorControls[s][0]), VELLORAN_SLOT_PARAMETER (CompressorThreshold), 0.1, repaint },
        { knob, 1, VELLORAN_PANEL_SLIDER (compressorControls[s][1]), VELLORAN_SLOT_PARAMETER (CompressorRatio), 0.1, repaint },
        { knob, 1, VELLORAN_PANEL_SLIDER (compressorControls[s][2]), VELLORAN_SLOT_PARAMETER (CompressorAttack), 0.1, repaint },
        { knob, 1, VELLORAN_PANEL_SLIDER (compressorControls[s][3]), VELLORAN_SLOT_PARAMETER (CompressorRelease), 1.0, repaint },
        { linear, 1, VELLORAN_PANEL_SLIDER (compressorControls[s][4]), VELLORAN_SLOT_PARAMETER (CompressorMakeup), 0.1, repaint },
        { knob, 1, VELLORAN_PANEL_SLIDER (noiseGateKnobs[s][0]), VELLORAN_SLOT_PARAMETER (NoiseGateThreshold), 0.1, repaint },
        { knob, 1, VELLORAN_PANEL_SLIDER (noiseGateKnobs[s][1]), VELLORAN_SLOT_PARAMETER (NoiseGateRatio), 0.1, repaint },
        { knob, 1, VELLORAN_PANEL_SLIDER (noiseGateKnobs[s][2]), VELLORAN_SLOT_PARAMETER (NoiseGateAttack), 0.1, repaint },
        { knob, 1, VELLORAN_PANEL_SLIDER (noiseGateKnobs[s][3]), VELLORAN_SLOT_PARAMETER (NoiseGateRelease), 1.0, repaint },
        { knob, 1, VELLORAN_PANEL_SLIDER (limiterKnobs[s][0]), VELLORAN_SLOT_PARAMETER (LimiterThreshold), 0.1, repaint },
        { knob, 1, VELLORAN_PANEL_SLIDER (limiterKnobs[s][1]), VELLORAN_SLOT_PARAMETER (LimiterRelease), 1.0, repaint },
        { knob, 1, VELLORAN_PANEL_SLIDER (saturationDriveKnobs[s]), VELLORAN_SLOT_PARAMETER (SaturationDrive), 0.01, repaint },
        { knob, 1, VELLORAN_PANEL_SLIDER (delayKnobs[s][1]), VELLORAN_SLOT_PARAMETER (DelayFeedback), 0.01, repaint },
        { knob, 1, VELLORAN_PANEL_SLIDER (delayKnobs[s][2]), VELLORAN_SLOT_PARAMETER (DelayMix), 0.01, repaint },
        { knob, 1, VELLORAN_PANEL_SLIDER (reverbKnobs[s][0]), VELLORAN_SLOT_PARAMETER (ReverbSize), 0.01, repaint },
        { knob, 1, VELLORAN_PANEL_SLIDER (reverbKnobs[s][1]), VELLORAN_SLOT_PARAMETER (ReverbDamping), 0.01, repaint },
        { knob, 1, VELLORAN_PANEL_SLIDER (reverbKnobs[s][2]), VELLORAN_SLOT_PARAMETER (ReverbMix), 0.01, repaint },
        { knob, 1, VELLORAN_PANEL_SLIDER (chorusKnobs[s][1]), VELLORAN_SLOT_PARAMETER (ChorusDepth), 0.01, repaint },
        { knob, 1, VELLORAN_PANEL_SLIDER (chorusKnobs[s][2]), VELLORAN_SLOT_PARAMETER (ChorusCentre), 1.0, repaint },
        { knob, 1, VELLORAN_PANEL_SLIDER (chorusKnobs[s][3]), VELLORAN_SLOT_PARAMETER (ChorusFeedback), 0.01, repaint },
        { knob, 1, VELLORAN_PANEL_SLIDER (chorusKnobs[s][4]), VELLORAN_SLOT_PARAMETER (ChorusMix), 0.01, repaint },
        { knob, 1, VELLORAN_PANEL_SLIDER (phaserKnobs[s][1]), VELLORAN_SLOT_PARAMETER (PhaserDepth), 0.01, repaint },
        { knob, 1, VELLORAN_PANEL_SLIDER (phaserKnobs[s][2]), VELLORAN_SLOT_PARAMETER (PhaserCentre), 1.0, repaint },
        { knob, 1, VELLORAN_PANEL_SLIDER (phaserKnobs[s][3]), VELLORAN_SLOT_PARAMETER (PhaserFeedback), 0.01, repaint },
        { knob, 1, VELLORAN_PANEL_SLIDER (phaserKnobs[s][4]), VELLORAN_SLOT_PARAMETER (PhaserMix), 0.01, repaint },
        { knob, 1, VELLORAN_PANEL_SLIDER (utilityKnobs[s][0]), VELLORAN_SLOT_PARAMETER (UtilityGain), 0.1, repaint },
        { knob, 1, VELLORAN_PANEL_SLIDER (utilityKnobs[s][1]), VELLORAN_SLOT_PARAMETER (UtilityBalance), 0.01, repaint },
    };
    return rows;
}

#undef VELLORAN_PANEL_SLIDER
#undef VELLORAN_SLOT_PARAMETER
#undef VELLORAN_BAND_PARAMETER

// Each knob and button of a row is bound once (ChainBindings.cpp); the parameters come in
// threes: the sync flag, the division while synced, the free time or rate otherwise.
#define VELLORAN_TEMPO_PARAMETERS(Module, Free)                                                   \
    &TapeEngine::get##Module##Sync, &TapeEngine::set##Module##Sync,                               \
        &TapeEngine::get##Module##Division, &TapeEngine::set##Module##Division,                   \
        &TapeEngine::get##Module##Free, &TapeEngine::set##Module##Free,                           \
        ranges::Module##Division, ranges::Module##Free

std::span<const TrackControlChain::TempoSyncedRow> TrackControlChain::tempoSyncedRows()
{
    // The macro fills the six member pointers and the two ranges in the struct's field order. For
    // example, Delay gives getDelaySync through setDelayFree, then ranges::DelayDivision and
    // ranges::DelayFree.
    static const TempoSyncedRow rows[] = {
        { [] (TrackControlChain& p, int s) -> juce::Slider& { return p.delayKnobs[s][0]; },
          [] (TrackControlChain& p, int s) -> juce::TextButton& { return p.delaySyncButtons[s]; },
          VELLORAN_TEMPO_PARAMETERS (Delay, Time), 1.0, &TrackControlChain::freeDelayText },
        { [] (TrackControlChain& p, int s) -> juce::Slider& { return p.chorusKnobs[s][0]; },
          [] (TrackControlChain& p, int s) -> juce::TextButton& { return p.chorusSyncButtons[s]; },
          VELLORAN_TEMPO_PARAMETERS (Chorus, Rate), 0.01, &TrackControlChain::freeRateText },
        { [] (TrackControlChain& p, int s) -> juce::Slider& { return p.phaserKnobs[s][0]; },
          [] (TrackControlChain& p, int s) -> juce::TextButton& { return p.phaserSyncButtons[s]; },
          VELLORAN_TEMPO_PARAMETERS (Phaser, Rate), 0.01, &TrackControlChain::freeRateText },
    };
    return rows;
}

#undef VELLORAN_TEMPO_PARAMETERS

juce::String TrackControlChain::freeDelayText (float ms)
{
    // For example, 249.6 ms shows as "250ms".
    return juce::String (std::lround (ms)) + "ms"; // half away from zero
}

juce::String TrackControlChain::freeRateText (float hz)
{
    // Two decimals, so a rate of 1.234 Hz shows as "1.23Hz".
    return juce::String (hz, 2) + "Hz";
}

//==============================================================================
void TrackControlChain::configureSlider (Slider& slider, double min, double max, double step, double doubleClickValue)
{
    // No text box: the values are drawn by the panel's own faces.
    slider.setSliderStyle (Slider::LinearVertical);
    slider.setTextBoxStyle (Slider::NoTextBox, false, 0, 0);
    slider.setRange (min, max, step);
    slider.setDoubleClickReturnValue (true, doubleClickValue);
    leaveTheWheelToTheStrip (slider);
    slider.setColour (Slider::trackColourId, ChainColours::sliderTrack);
    slider.setColour (Slider::thumbColourId, AppColours::white);
    // No black groove: the face draws the slider's rail behind it (its guide line), which a
    // black groove would hide but for its two ends.
    slider.setColour (Slider::backgroundColourId, juce::Colours::transparentBlack);
}

void TrackControlChain::configureKnob (Slider& slider, double min, double max, double step, double doubleClickValue)
{
    slider.setSliderStyle (Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (Slider::NoTextBox, false, 0, 0);
    slider.setRange (min, max, step);
    // The arc runs clockwise from 1.2π to 2.8π, a 1.6π sweep with a 0.4π gap centred at the
    // bottom. stopAtEnd is true, so dragging past either end does not wrap to the other.
    slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.2f, juce::MathConstants<float>::pi * 2.8f, true);
    slider.setDoubleClickReturnValue (true, doubleClickValue);
    leaveTheWheelToTheStrip (slider);
    slider.setColour (Slider::rotarySliderOutlineColourId, ChainColours::knobOutline);
    slider.setColour (Slider::thumbColourId, AppColours::white);
}

// Each knob and slider gets its range and double-click value, and writes its parameter
// through the shown chain's setter, which clamps.
void TrackControlChain::configureSlotSliders (int slot)
{
    // Each row is bound perSlot times: once per EQ band for band rows, otherwise once.
    for (const auto& row : sliderRows())
        for (int index = 0; index < row.perSlot; ++index)
        {
            auto& slider = row.control (*this, slot, index);
            const auto& r = row.range;
            if (row.kind == SliderRow::Kind::knob)
                configureKnob (slider, r.low, r.high, row.step, r.byDefault);
            else
                configureSlider (slider, r.low, r.high, row.step, r.byDefault);

            // Captures the static row and a member slider by reference; both stay valid while the
            // panel exists. Calling this again for a slot replaces the callback.
            slider.onValueChange = [this, &row, &slider, slot, index]
            {
                // The value goes through the row's setter, which clamps it; the row's follow-up
                // runs afterwards.
                row.write (*this, slot, index, slider.getValue());
                afterWrite (row.after);
            };
        }

    // The time and rate knobs select a division while synced; the refresh after each step
    // keeps the button's text with the knob. The button flips the engine's flag, not its own.
    for (const auto& row : tempoSyncedRows())
    {
        auto& knob = row.knob (*this, slot);
        const auto& r = row.freeRange;
        configureKnob (knob, r.low, r.high, row.freeStep, r.byDefault);

        // The sync flag is read from the engine at the moment of the change, not inferred from the
        // knob's current range.
        knob.onValueChange = [this, &row, &knob, slot]
        {
            // While synced, the knob's value is rounded to a division index, e.g. 3.4 becomes
            // division 3.
            if ((engine.*row.isSynced) (getShownChain(), slot))
                (engine.*row.setDivision) (getShownChain(), slot, juce::roundToInt (knob.getValue()));
            else
                (engine.*row.setFreeValue) (getShownChain(), slot, (float) knob.getValue());
            // A full refresh, because the button's text shows the division label or the free value
            // and must change with the knob.
            refreshFromEngine();
        };
        // Toggles by reading the engine's flag back, so the button's own toggle state never has to
        // match the flag.
        row.button (*this, slot).onClick = [this, &row, slot]
        {
            (engine.*row.setSynced) (getShownChain(), slot, ! (engine.*row.isSynced) (getShownChain(), slot));
            // The refresh swaps the knob's range and double-click value between division and free,
            // and resets its value and the button's text.
            refreshFromEngine();
        };
    }
}

void TrackControlChain::refreshSlotValues (int slot)
{
    // No notifications while refreshing, so no onValueChange fires and a refresh never writes the
    // engine values back.
    constexpr auto quietly = juce::dontSendNotification;

    bypassButtons[slot].setToggleState (engine.getModuleBypass (getShownChain(), slot), quietly);
    saturationModeButtons[slot].setToggleState (engine.getSaturationMode (getShownChain(), slot) == 1, quietly);

    // Sets every control of every row for this slot, including the controls of modules the slot
    // does not hold.
    for (const auto& row : sliderRows())
        for (int index = 0; index < row.perSlot; ++index)
            row.control (*this, slot, index).setValue (row.value (*this, slot, index), quietly);

    // A new range clamps the knob's value without a notification; the value follows.
    for (const auto& row : tempoSyncedRows())
    {
        auto& knob = row.knob (*this, slot);
        auto& button = row.button (*this, slot);

        if ((engine.*row.isSynced) (getShownChain(), slot))
        {
            const auto division = (engine.*row.division) (getShownChain(), slot);
            // The range is set before the value, so setValue is not clamped to the previous free
            // range.
            knob.setRange (row.divisionRange.low, row.divisionRange.high, divisionStep);
            knob.setDoubleClickReturnValue (true, row.divisionRange.byDefault);
            knob.setValue (division, quietly);
            // While synced, the button shows the engine's label for the division instead of a time
            // or rate.
            button.setButtonText (TapeEngine::getTempoDivisionLabel (division));
        }
        else
        {
            // The free time or rate comes from the engine. It is shown through freeText and placed
            // on the knob within freeRange.
            const auto value = (engine.*row.freeValue) (getShownChain(), slot);
            knob.setRange (row.freeRange.low, row.freeRange.high, row.freeStep);
            knob.setDoubleClickReturnValue (true, row.freeRange.byDefault);
            knob.setValue (value, quietly);
            button.setButtonText (row.freeText (value));
        }
    }
}
