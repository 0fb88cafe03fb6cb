#include "engine/SampleRateText.h"

#include <cmath>

namespace
{
// A rate this close to a whole kHz reads as that kHz: a device's 47999.5 Hz is 48 kHz.
constexpr double wholeKilohertzReach = 10.0;
} // namespace

juce::String formatSampleRate (double hz)
{
    if (hz < 1000.0)
        return juce::String (std::llround (hz)) + " Hz";

    const auto wholeKilohertz = std::llround (hz / 1000.0);
    if (std::abs (hz - 1000.0 * (double) wholeKilohertz) <= wholeKilohertzReach)
        return juce::String (wholeKilohertz) + " kHz";

    const auto tenths = std::llround (hz / 100.0);
    return juce::String (tenths / 10) + "." + juce::String (tenths % 10) + " kHz";
}
