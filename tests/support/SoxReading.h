#pragma once

// An exported file as sox reads it: its header through `sox --i`, its samples as raw 32-bit
// floats. A reading independent of the framework that wrote the file.
#include "support/BoundedWaits.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace testenv
{
struct Audio
{
    double rate = 0.0;
    int channels = 0;
    int bits = 0;
    std::vector<std::vector<float>> samples; // [channel][frame]

    int64_t frames() const { return samples.empty() ? 0 : (int64_t) samples[0].size(); }
};

// Runs a program to its end and hands back what it wrote to its standard output; a program
// still running after a minute is killed, and the test fails.
inline juce::MemoryBlock runProgram (const juce::StringArray& arguments)
{
    return runBounded (arguments, 60000.0, false).output;
}

inline juce::String soxInfo (const juce::File& file, const char* option)
{
    return runProgram ({ "sox", "--i", option, file.getFullPathName() }).toString().trim();
}

inline std::optional<Audio> readWithSox (const juce::File& file)
{
    Audio audio;
    audio.rate = soxInfo (file, "-r").getDoubleValue();
    audio.channels = soxInfo (file, "-c").getIntValue();
    audio.bits = soxInfo (file, "-b").getIntValue();
    const auto frames = soxInfo (file, "-s").getLargeIntValue();
    if (audio.channels <= 0 || audio.rate <= 0.0)
        return std::nullopt;

    const auto raw = runProgram ({ "sox", file.getFullPathName(), "-t", "f32", "-e", "floating-point", "-" });
    const auto count = raw.getSize() / sizeof (float) / (size_t) audio.channels;
    if ((int64_t) count != frames)
        return std::nullopt;

    const auto* values = static_cast<const float*> (raw.getData());
    audio.samples.assign ((size_t) audio.channels, std::vector<float> (count));
    for (size_t i = 0; i < count; ++i)
        for (int c = 0; c < audio.channels; ++c)
            audio.samples[(size_t) c][i] = values[i * (size_t) audio.channels + (size_t) c];
    return audio;
}
} // namespace testenv
