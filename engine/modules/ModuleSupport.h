#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>
#include <cstddef>

// Pieces every effect module shares. All of it is audio-thread safe except
// FrameworkPair::prepare(), which belongs to the message thread.
namespace moduleSupport
{
// A channel below 0 counts as 0, above 1 as 1.
constexpr size_t channelIndex (int channel) noexcept { return channel <= 0 ? 0 : 1; }

// A state prepared for `prepared` (0 = unprepared) can run at `rate` within a hundredth of a hertz.
inline bool sameRate (double prepared, double rate) noexcept
{
    return prepared > 0.0 && std::abs (prepared - rate) < 0.01;
}

// Remembered parameters are pushed to a processor again only after moving this far, so a steady
// knob costs no recalculation per sample.
inline bool moved (float value, float remembered, float tolerance = 0.0001f) noexcept
{
    return std::abs (value - remembered) >= tolerance;
}

// No parameter takes this value, so a remembered parameter holding it forces the next push.
inline constexpr float unsetParameter = -1.0e9f;

// -100 dB or less is silence.
inline float decibelsToGain (float dB) noexcept
{
    return juce::Decibels::decibelsToGain (dB);
}

// Each framework processor here serves one channel and is fed one sample per call.
inline juce::dsp::ProcessSpec oneSampleSpec (double rate) noexcept
{
    return { rate, 1, 1 };
}

// A framework block processor run on a block of one sample, so its smoothing and modulation
// advance by one sample per call.
template <typename Processor>
float processOneSample (Processor& processor, float x) noexcept
{
    float* channels[] = { &x };
    juce::dsp::AudioBlock<float> block (channels, 1, 1);
    processor.process (juce::dsp::ProcessContextReplacing<float> (block));
    return x;
}

//==============================================================================
// Two framework processors, one per channel, and the rate they are prepared for.
//
// Derived must provide invalidateParameters() (forget what was pushed, so the next sample pushes
// again). It may hide acceptsRate() and prepareProcessor() when its processor is prepared
// differently from the dsp-module way below.
template <typename Derived, typename Processor>
struct FrameworkPair
{
    static constexpr float unsetParameter = moduleSupport::unsetParameter;

    std::array<Processor, 2> processors;
    double preparedRate = 0.0; // 0 = unprepared

    bool isPreparedFor (double rate) const noexcept { return sameRate (preparedRate, rate); }

    // Message thread only: preparing allocates inside the framework and, for a new rate,
    // rewrites the processors, so no audio thread may be running this state meanwhile. For the
    // rate it already has it does nothing, so a running state is never disturbed.
    void prepare (double rate)
    {
        if (! Derived::acceptsRate (rate) || isPreparedFor (rate))
            return;

        for (auto& processor : processors)
            Derived::prepareProcessor (processor, rate);

        preparedRate = rate;
        static_cast<Derived&> (*this).invalidateParameters();
    }

    // Audio-safe: clears the processors' memories and keeps the prepared rate, since the audio
    // thread cannot prepare again.
    void reset() noexcept
    {
        for (auto& processor : processors)
            processor.reset();

        static_cast<Derived&> (*this).invalidateParameters();
    }

    Processor& forChannel (int channel) noexcept { return processors[channelIndex (channel)]; }

    static bool acceptsRate (double rate) noexcept { return rate > 0.0; }

    static void prepareProcessor (Processor& processor, double rate)
    {
        processor.reset();
        processor.prepare (oneSampleSpec (rate));
    }
};
} // namespace moduleSupport
