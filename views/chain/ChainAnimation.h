#pragma once

// The moving pictures of the Chorus and Phaser faces, as pure steps: the panel's timer reads
// its clock and each module's effective rate and hands them in. No component, no clock.
namespace ChainAnimation
{
// 2 pi as a float, the constant the phase advances by per cycle and wraps at.
inline constexpr float twoPi = 6.2831854820251465f;

// Seconds since the previous tick of the panel's timer, from its clock in milliseconds:
// 1/60 s on the first tick (no previous time yet), never negative (a clock going back) and
// never more than 0.05 s, so a stalled message thread does not make the pictures jump.
double frameSeconds (double previousTickMs, double nowMs) noexcept;

// The speed a picture glides toward, in cycles per second: the module's rate on a
// logarithmic scale from 0.05 Hz to 10 Hz, pressed into 0.12 to 0.70 so that the slowest and
// the fastest settings both still read as motion.
float targetSpeed (float rateHz) noexcept;

struct Motion
{
    float phase = 0.0f; // radians, 0..2 pi
    float speed = 0.0f; // cycles per second, smoothed
};

// One tick: the speed moves 16 % of the way to the rate's target (per tick, whatever the
// frame time), the phase on by the frame time at that speed. The phase is wrapped into
// [0, 2 pi): a float that grew for days would first move in jerks and then stand still.
Motion advance (Motion motion, float rateHz, double frameSeconds) noexcept;
} // namespace ChainAnimation
