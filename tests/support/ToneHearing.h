#pragma once

// What a listener hears of a recorded sine: when it first and last reaches a level, and
// its frequency from the rising zero crossings between (away from both ends). A take
// played or exported at the wrong speed shows in both: a longer take, a lower tone.
#include <cmath>
#include <cstdint>
#include <vector>

namespace testenv
{
struct ToneHeard
{
    double startSeconds = 0.0, endSeconds = 0.0, frequency = 0.0;
    double seconds() const { return endSeconds - startSeconds; }
};

inline ToneHeard hearTone (const std::vector<float>& samples, double rate, float level)
{
    ToneHeard heard;
    int64_t first = -1, last = -1;
    for (size_t n = 0; n < samples.size(); ++n)
        if (std::abs (samples[n]) >= level)
        {
            if (first < 0)
                first = (int64_t) n;
            last = (int64_t) n;
        }
    if (first < 0)
        return heard;
    heard.startSeconds = (double) first / rate;
    heard.endSeconds = (double) (last + 1) / rate;

    const auto margin = (int64_t) (0.1 * rate);
    double firstCrossing = -1.0, lastCrossing = -1.0;
    int crossings = 0;
    for (auto n = first + margin; n + 1 < last - margin; ++n)
        if (samples[(size_t) n] < 0.0f && samples[(size_t) n + 1] >= 0.0f)
        {
            const auto before = (double) samples[(size_t) n], after = (double) samples[(size_t) n + 1];
            const auto at = (double) n + before / (before - after);
            if (firstCrossing < 0.0)
                firstCrossing = at;
            lastCrossing = at;
            ++crossings;
        }
    if (crossings > 1)
        heard.frequency = (double) (crossings - 1) * rate / (lastCrossing - firstCrossing);
    return heard;
}
} // namespace testenv
