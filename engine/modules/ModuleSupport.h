#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>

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

// The longest block a module takes in one call. The chains run blocks of at most this
// many frames; longer runs are taken in pieces.
inline constexpr int maxBlockFrames = 256;

// Each framework processor here serves one channel and takes blocks of up to maxBlockFrames.
// Its output does not depend on how a run is cut into blocks: every module keeps its own
// state from sample to sample, so one sample at a time gives what a block gives.
inline juce::dsp::ProcessSpec channelSpec (double rate) noexcept
{
    return { rate, (juce::uint32) maxBlockFrames, 1 };
}

// A framework block processor run in place on `count` samples of one channel (at most
// maxBlockFrames); a count of 1 advances its smoothing and modulation by one sample.
template <typename Processor>
void processInPlace (Processor& processor, float* samples, int count) noexcept
{
    float* channels[] = { samples };
    juce::dsp::AudioBlock<float> block (channels, 1, (size_t) count);
    processor.process (juce::dsp::ProcessContextReplacing<float> (block));
}

template <typename Processor>
float processOneSample (Processor& processor, float x) noexcept
{
    processInPlace (processor, &x, 1);
    return x;
}

//==============================================================================
// Two framework processors, one per channel, and the rate they are prepared for. They exist
// only while the state is prepared: a slot that does not hold this module holds none of
// their memory.
//
// Derived must provide invalidateParameters() (forget what was pushed, so the next sample pushes
// again). It may hide acceptsRate() and prepareProcessor() when its processor is prepared
// differently from the dsp-module way below.
template <typename Derived, typename Processor>
struct FrameworkPair
{
    static constexpr float unsetParameter = moduleSupport::unsetParameter;

    std::optional<std::array<Processor, 2>> processors;
    double preparedRate = 0.0; // 0 = unprepared

    bool isPreparedFor (double rate) const noexcept { return sameRate (preparedRate, rate); }

    // Message thread only: preparing makes the processors and allocates inside the framework,
    // and for a new rate rewrites them, so no audio thread may be running this state
    // meanwhile. For the rate it already has it does nothing, so a running state is never
    // disturbed.
    void prepare (double rate)
    {
        if (! Derived::acceptsRate (rate) || isPreparedFor (rate))
            return;

        if (! processors.has_value())
            processors.emplace();
        for (auto& processor : *processors)
            Derived::prepareProcessor (processor, rate);

        preparedRate = rate;
        static_cast<Derived&> (*this).invalidateParameters();
    }

    // Message thread only, while no audio thread can run this state: gives the processors and
    // all they allocated back. The state is unprepared then, and passes audio unchanged.
    void release()
    {
        processors.reset();
        preparedRate = 0.0;
        static_cast<Derived&> (*this).invalidateParameters();
    }

    // Audio-safe: clears the processors' memories and keeps the prepared rate, since the audio
    // thread cannot prepare again.
    void reset() noexcept
    {
        if (processors.has_value())
            for (auto& processor : *processors)
                processor.reset();

        static_cast<Derived&> (*this).invalidateParameters();
    }

    // Only while prepared.
    Processor& forChannel (int channel) noexcept { return (*processors)[channelIndex (channel)]; }

    static bool acceptsRate (double rate) noexcept { return rate > 0.0; }

    static void prepareProcessor (Processor& processor, double rate)
    {
        processor.reset();
        processor.prepare (channelSpec (rate));
    }
};
} // namespace moduleSupport
