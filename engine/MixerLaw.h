#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// How a track's mixer strip turns what it plays into what reaches the mix and the sends.
// The audio callback and the mix export both mix through these, so that the exported file
// is the mix that was heard. Any thread; no allocation.
namespace mixerLaw
{
struct StereoSample
{
    float left = 0.0f;
    float right = 0.0f;
};

// The controls' ranges: the accessors clamp to these and the views show them.
inline constexpr float lowestFaderDb = -24.0f;
inline constexpr float highestFaderDb = 12.0f;
inline constexpr float highestInputGain = 2.0f; // +6 dB into the PRE-TAPE chain
inline constexpr float farLeftPan = -1.0f, farRightPan = 1.0f;
inline constexpr float highestSendLevel = 1.0f; // a send takes at most all of a track's output

// Where a track's strip starts, and where a double-click puts a control back: unity gain,
// centred, sending nothing.
inline constexpr float unityFaderDb = 0.0f;
inline constexpr float centrePan = 0.0f;
inline constexpr float noSendLevel = 0.0f;

// A fader at or below this is off rather than a very small gain.
inline constexpr float silentFaderDb = -100.0f;

inline float faderGain (float volumeDb) noexcept
{
    return volumeDb > silentFaderDb ? std::pow (10.0f, volumeDb * 0.05f) : 0.0f;
}

// A balance control, not a pan law: turning towards one side lowers the other side and
// leaves the near side as it is. Values beyond the ends count as the ends.
inline StereoSample applyBalance (StereoSample in, float balance) noexcept
{
    const auto towards = std::clamp (balance, farLeftPan, farRightPan);
    if (towards < 0.0f)
        in.right *= 1.0f + towards;
    else if (towards > 0.0f)
        in.left *= 1.0f - towards;
    return in;
}

// What a strip passes on: its fader gain, then its balance.
inline StereoSample stripOutput (StereoSample preFader, float gain, float balance) noexcept
{
    return applyBalance ({ gain * preFader.left, gain * preFader.right }, balance);
}

// A track is in the mix unless it is muted or another track is soloed (soloTrack -1: none).
inline bool isAudible (int track, int32_t soloTrack, bool muted) noexcept
{
    return (soloTrack < 0 || soloTrack == track) && ! muted;
}

// A send takes a track's output at the track's send level; a level of 0 takes nothing.
inline void feedSend (StereoSample& send, StereoSample trackOutput, float level) noexcept
{
    if (level > 0.0f)
    {
        send.left += level * trackOutput.left;
        send.right += level * trackOutput.right;
    }
}

// A sample that is not a number counts as silence: one NaN or infinity would otherwise
// stay in every sum, filter and meter after it.
inline float finiteOrZero (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}
} // namespace mixerLaw
