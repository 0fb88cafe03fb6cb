#pragma once

#include <juce_core/juce_core.h>

// The value texts the module faces draw around their controls. A value that is not a finite
// number reads as 0; a value that rounds to zero reads without a minus sign ("0.0 dB", not
// "-0.0 dB").
namespace FaceText
{
juce::String formatDecibels (float value);     // "-18.0 dB"
juce::String formatRatio (float value);        // "4.0:1"
juce::String formatMilliseconds (float value); // one decimal below 10 ("9.9 ms"), the shortest form from 10 ("10 ms", "12.5 ms")
juce::String formatGainFactor (float value);   // "1.00x"
juce::String formatDrive (float value);        // "0.35"
juce::String formatPercent (float value);      // clamped to 0..1: "35%"
juce::String formatPanText (float value);      // "C", "L0.50", "R1.00"
juce::String formatSpectrumLabel (float hz);   // "30", "1.0k", "10k"

// The Filter's mode for its amount: "LP" below the middle, "HP" above it, "BP" within 0.02 of it.
juce::String filterModeLabel (float amount);
} // namespace FaceText
