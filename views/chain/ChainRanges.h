#pragma once

#include "engine/ChainParameters.h"
#include "engine/MixerLaw.h"

// A control's range and double-click value are its parameter's clamp and default, taken from
// the engine's parameter table so that the two cannot drift apart. Message thread code of
// the chain panels only.
namespace ChainRanges
{
struct ParameterRange
{
    double low, high, byDefault;
};

#define VELLORAN_PARAMETER_RANGE(Name, field, Type, low, high, byDefault, ...) \
    inline constexpr ParameterRange Name { (double) (low), (double) (high), (double) (byDefault) };
VELLORAN_SLOT_PARAMETERS (VELLORAN_PARAMETER_RANGE)
#undef VELLORAN_PARAMETER_RANGE

// The EQ's gain and Q have the same default in every band; the frequency's is per band.
#define VELLORAN_BAND_RANGE(Name, field, low, high, fallback) \
    inline constexpr ParameterRange Name { (double) (low), (double) (high), (double) (fallback) };
VELLORAN_EQ_PARAMETERS (VELLORAN_BAND_RANGE)
#undef VELLORAN_BAND_RANGE

// The PRE-TAPE input gain: silent to the engine's highest, at unity by default.
inline constexpr ParameterRange InputGain { 0.0, (double) mixerLaw::highestInputGain, 1.0 };
} // namespace ChainRanges
