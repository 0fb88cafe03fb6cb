#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

// The analyser has no settings; the record keeps its call shaped like the other modules'.
struct AnalyserParams
{
};

// Collects the mono average of each left/right frame into a 512-sample buffer and, each time it
// is full, turns it into 48 log-spaced band levels (0..1, peak hold with decay) between
// lowestFrequency and min(fs / 2, highestFrequency). The audio passes unchanged.
//
// The FFT engine and the window table are made here, once, on the thread that builds the chain;
// nothing after construction allocates.
class AnalyserState
{
public:
    static constexpr int fftOrder = 9;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int numBands = 48;
    // The span the bands cover (the top also stops at half the rate); a face that draws
    // them puts its frequency scale across the same span.
    static constexpr double lowestFrequency = 30.0, highestFrequency = 20000.0;

    AnalyserState();

    // Audio-safe: buffers, bands, write index and the pending left sample cleared.
    void reset() noexcept;

    // Audio thread. Channel 0 (or below) holds the sample until its channel 1 partner arrives.
    float process (int channel, float x, const AnalyserParams& p, double sampleRate) noexcept;
    float process (int channel, float x, double sampleRate) noexcept;
    // Both channels of a block, frame by frame; the audio is left as it is.
    void processBlock (const float* left, const float* right, int count, double sampleRate) noexcept;

    // One analysis of the full buffer (audio thread).
    void analyse (double sampleRate) noexcept;

    // Any thread; one atomic load per band, so a copy may mix two successive analyses.
    void copyBands (float* out48) const noexcept;
    float getBand (int index) const noexcept;

private:
    juce::dsp::FFT fft { fftOrder };
    juce::dsp::WindowingFunction<float> window { (size_t) fftSize, juce::dsp::WindowingFunction<float>::hann, true };

    std::array<float, fftSize> samples {};
    std::array<float, 2 * fftSize> work {};
    std::array<std::atomic<float>, numBands> bands {};
    int writeIndex = 0;
    float pendingLeft = 0.0f;
    bool hasPendingLeft = false;

    JUCE_DECLARE_NON_COPYABLE (AnalyserState)
};
