/*
 * Averages each left/right frame to mono into a fixed buffer and, when it fills, runs one windowed
 * FFT and folds the magnitudes into log-spaced band levels that other threads read atomically. A
 * channel-0 call only parks the left sample; the matching channel-1 call writes the average and
 * may call analyse(), so analysis runs inside the audio call once every fftSize frames. Each band
 * keeps the higher of its decayed old value and the new level, giving a peak hold that falls
 * between analyses.
 */
#include "engine/modules/SpectrumAnalyser.h"

#include <algorithm>
#include <cmath>

AnalyserState::AnalyserState()
{
    reset();
}

void AnalyserState::reset() noexcept
{
    samples.fill (0.0f);
    work.fill (0.0f);

    for (auto& band : bands)
        band.store (0.0f, std::memory_order_release);

    writeIndex = 0;
    pendingLeft = 0.0f;
    hasPendingLeft = false;
}

float AnalyserState::process (int channel, float x, const AnalyserParams&, double sampleRate) noexcept
{
    return process (channel, x, sampleRate);
}

float AnalyserState::process (int channel, float x, double sampleRate) noexcept
{
    if (channel <= 0)
    {
        // A second left sample arriving before its right partner overwrites the first one.
        pendingLeft = x;
        hasPendingLeft = true;
        return x;
    }

    // A right sample without its left partner is dropped, so frames always pair correctly.
    if (hasPendingLeft)
    {
        // Mono average of the pair: left 0.4 and right 0.2 store 0.3.
        samples[(size_t) writeIndex] = (x + pendingLeft) * 0.5f;

        if (++writeIndex >= fftSize)
        {
            // The buffer restarts at 0 after each analysis, so successive analyses never share
            // samples.
            analyse (sampleRate);
            writeIndex = 0;
        }
    }

    hasPendingLeft = false;
    return x;
}

void AnalyserState::processBlock (const float* left, const float* right, int count, double sampleRate) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        process (0, left[i], sampleRate);
        process (1, right[i], sampleRate);
    }
}

void AnalyserState::analyse (double sampleRate) noexcept
{
    // A zero, negative or NaN rate skips the analysis; the caller still restarts the buffer, and
    // the bands keep their last values without decaying.
    if (! (sampleRate > 0.0))
        return;

    std::copy (samples.begin(), samples.end(), work.begin());
    // work holds twice fftSize floats, the room the frequency-only transform uses; the upper half
    // is zeroed before each run.
    std::fill (work.begin() + fftSize, work.end(), 0.0f);

    window.multiplyWithWindowingTable (work.data(), (size_t) fftSize);
    fft.performFrequencyOnlyForwardTransform (work.data(), false);

    const double top = std::min (sampleRate * 0.5, highestFrequency);
    // At 48 kHz the top is 20000 Hz and the ratio 20000 / 30 ≈ 666.7; the max keeps the ratio at
    // least 2 when half the rate falls below 60 Hz.
    const double ratio = std::max (top, 2.0 * lowestFrequency) / lowestFrequency;
    constexpr int lastBin = fftSize / 2 - 1;

    for (int j = 0; j < numBands; ++j)
    {
        const double lo = lowestFrequency * std::pow (ratio, (double) j / numBands);
        const double hi = lowestFrequency * std::pow (ratio, (double) (j + 1) / numBands);

        // Bins are frequency × fftSize / rate; at 48 kHz a bin is 93.75 Hz wide, so band 0 (30 to
        // about 34.4 Hz) lands on bin 0 and is moved to bin 1, skipping DC.
        int first = (int) std::floor (lo * fftSize / sampleRate);
        first = first <= 0 ? 1 : std::min (first, lastBin);

        int last = (int) std::ceil (hi * fftSize / sampleRate);
        // Clamping last to at least first makes every band read one bin or more.
        last = std::clamp (last, first, lastBin);

        float peak = 0.0f;

        for (int k = first; k <= last; ++k)
            peak = std::max (peak, work[(size_t) k]);

        const float level = peak / (float) fftSize;
        const float dB = std::max (20.0f * std::log10 (std::max (level, 0.00001f)), -72.0f);
        // The magnitude scaled by fftSize goes to dB with a floor of -72, then linearly to 0..1: a
        // level of 0.01 (-40 dB) gives 32 / 72 ≈ 0.44.
        const float v = std::clamp ((dB + 72.0f) / 72.0f, 0.0f, 1.0f);

        auto& band = bands[(size_t) j];
        // The old value falls to 86% per analysis, about every 10.7 ms at 48 kHz, unless the new
        // level is higher.
        band.store (std::max (band.load (std::memory_order_relaxed) * 0.86f, v), std::memory_order_release);
    }
}

// out48 must hold numBands floats.
void AnalyserState::copyBands (float* out48) const noexcept
{
    for (int j = 0; j < numBands; ++j)
        out48[j] = bands[(size_t) j].load (std::memory_order_acquire);
}

float AnalyserState::getBand (int index) const noexcept
{
    // An index outside the bands reads as 0.
    if (index < 0 || index >= numBands)
        return 0.0f;

    return bands[(size_t) index].load (std::memory_order_acquire);
}
