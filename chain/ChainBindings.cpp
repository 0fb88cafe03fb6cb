#include "chain/TrackControlChain.h"

#include "chain/ChainRanges.h"

#include <algorithm>
#include <cmath>

// Every control writes one parameter of the shown chain, or does one edit of it, through the
// engine's setters, whose clamps and index checks are the only ones.
// Then it repaints (the faces draw the value), refreshes (a range, a text or the modules
// changed) or does nothing more. Message thread only.

void TrackControlChain::afterWrite (AfterWrite what)
{
    if (what == AfterWrite::repaint)
        repaint();
    else if (what == AfterWrite::refresh)
        refreshFromEngine();
}

void TrackControlChain::bindInputStrip()
{
    inputSourceBox.onChange = [this] { inputSourceChosen(); };

    // A send panel has no input strip: the knob is hidden there and writes nothing.
    inputGainKnob.onValueChange = [this]
    {
        if (isTrackChain())
            engine.setInputGain (trackIndex, (float) inputGainKnob.getValue());
        repaint();
    };
}

// The buttons and text fields of a slot; its knobs and sliders are bound from their table
// (configureSlotSliders).
void TrackControlChain::bindSlotControls (int slot)
{
    bypassButtons[slot].onClick = [this, slot]
    {
        engine.setModuleBypass (getShownChain(), slot, bypassButtons[slot].getToggleState());
        repaint();
    };
    saturationModeButtons[slot].onClick = [this, slot]
    {
        engine.setSaturationMode (getShownChain(), slot, saturationModeButtons[slot].getToggleState() ? 1 : 0);
        repaint();
    };
    // The other modules keep their slots: the chain is not compacted.
    closeButtons[slot].onClick = [this, slot]
    {
        engine.removeModule (getShownChain(), slot);
        refreshFromEngine();
    };

    for (int band = 0; band < numEqBands; ++band)
    {
        auto& editor = eqFrequencyEditors[slot][band];
        editor.onReturnKey = [this, slot, band] { frequencyEntered (slot, band); };
        editor.onFocusLost = editor.onReturnKey;
        // Escape drops the entry: the stored frequency shows again before the field loses
        // the keyboard, so the loss stores nothing.
        editor.onEscapeKey = [this, slot, band] { showFrequency (slot, band); };
    }
}

// Return, or leaving the field. The field shows the stored frequency rounded (1234 Hz as
// "1.2k"): text the panel wrote itself is no entry, or leaving the field would store the
// rounding. Text that is no frequency is replaced by the stored one.
void TrackControlChain::frequencyEntered (int slot, int band)
{
    const auto text = eqFrequencyEditors[slot][band].getText();
    if (float hz = 0.0f; text != frequencyTextsShown[slot][band] && parseFrequency (text, hz))
        engine.setEqFrequency (getShownChain(), slot, band, hz);
    showFrequency (slot, band);
}

void TrackControlChain::showFrequency (int slot, int band)
{
    auto& shown = frequencyTextsShown[slot][band];
    shown = formatFrequency (engine.getEqFrequency (getShownChain(), slot, band));
    eqFrequencyEditors[slot][band].setText (shown, false);
}

//==============================================================================
bool TrackControlChain::parseFrequency (const juce::String& text, float& hz)
{
    auto entry = text.trim().toLowerCase().removeCharacters (" ").replaceCharacter (',', '.');
    if (entry.endsWith ("hz"))
        entry = entry.dropLastCharacters (2);

    auto multiplier = 1.0;
    if (entry.endsWith ("k"))
    {
        entry = entry.dropLastCharacters (1);
        multiplier = 1000.0;
    }
    if (entry.isEmpty())
        return false;

    // JUCE's number reader takes "nan" and "inf" as numbers; neither is a frequency, and a NaN
    // would pass every clamp.
    const auto value = entry.getFloatValue();
    if (! std::isfinite (value) || value <= 0.0f)
        return false;

    const auto& range = ChainRanges::EqFrequency;
    hz = (float) std::clamp (value * multiplier, range.low, range.high);
    return true;
}

// Whole hertz below 1 kHz. Above, kilohertz: with one decimal (1.2k), but in the shortest
// form within 50 Hz of a whole number of kilohertz (1k, 20k, 1.02k), there to whole hertz
// below 10 kHz and to 10 Hz above, so that the text fits its 38 px field (19999 Hz is "20k",
// not "19.999k").
juce::String TrackControlChain::formatFrequency (float hz)
{
    const auto& range = ChainRanges::EqFrequency;
    const auto shown = hz < (float) range.low ? (float) range.low : std::min (hz, (float) range.high);
    if (shown < 1000.0f)
        return juce::String (std::lround (shown));

    const auto kilohertz = shown / 1000.0f;
    if (std::abs (kilohertz - std::round (kilohertz)) < 0.05f)
    {
        const auto scale = kilohertz < 10.0f ? 1000.0f : 100.0f;
        return juce::String (std::round (kilohertz * scale) / scale) + "k";
    }
    return juce::String (kilohertz, 1) + "k";
}
