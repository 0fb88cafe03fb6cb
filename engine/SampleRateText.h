#pragma once

#include <juce_core/juce_core.h>

// A sample rate as every view shows it: "44.1 kHz", "48 kHz", "22.1 kHz" (tenths of a kHz,
// halves away from zero); within 10 Hz of a whole kHz the whole number, "48 kHz" for 47990 Hz
// too; below 1000 Hz whole hertz, "800 Hz". Worked out in hertz, so no binary fraction of a
// kHz moves a rate across either edge.
juce::String formatSampleRate (double hz);
