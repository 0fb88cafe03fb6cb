#include "views/chain/ChainAnimation.h"

#include "views/chain/ChainRanges.h"

#include <algorithm>
#include <cmath>

namespace ChainAnimation
{
namespace
{
constexpr double firstFrameSeconds = 1.0 / 60.0;
constexpr double maxFrameSeconds = 0.05;
// Hz, the modules' own range (the Chorus's; the Phaser's is the same)
constexpr auto slowestRate = (float) ChainRanges::ChorusRate.low, fastestRate = (float) ChainRanges::ChorusRate.high;
static_assert (ChainRanges::PhaserRate.low == ChainRanges::ChorusRate.low && ChainRanges::PhaserRate.high == ChainRanges::ChorusRate.high);
constexpr float slowestSpeed = 0.12f, speedRange = 0.58f; // cycles per second
constexpr float glide = 0.16f;                            // of the way to the target, per tick
} // namespace

double frameSeconds (double previousTickMs, double nowMs) noexcept
{
    if (! (previousTickMs > 0.0))
        return firstFrameSeconds;
    return std::clamp ((nowMs - previousTickMs) * 0.001, 0.0, maxFrameSeconds);
}

float targetSpeed (float rateHz) noexcept
{
    // A rate that is not a number animates as the slowest one.
    const auto rate = std::clamp (std::isfinite (rateHz) ? rateHz : 0.0f, slowestRate, fastestRate);
    const auto position = std::log ((double) rate / (double) slowestRate) / std::log ((double) fastestRate / (double) slowestRate);
    return slowestSpeed + speedRange * std::clamp ((float) position, 0.0f, 1.0f);
}

Motion advance (Motion motion, float rateHz, double frameSeconds) noexcept
{
    motion.speed += (targetSpeed (rateHz) - motion.speed) * glide;
    motion.phase += (float) (frameSeconds * (double) twoPi * (double) motion.speed);
    motion.phase = std::fmod (motion.phase, twoPi); // exact, and below 2 pi
    if (! (motion.phase >= 0.0f))
        motion.phase = 0.0f; // never negative, never NaN
    return motion;
}
} // namespace ChainAnimation
