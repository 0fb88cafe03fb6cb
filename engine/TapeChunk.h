#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>

// A block of two channels of tape. Built and zeroed on the message thread, then only
// read and written sample by sample; each access is an untorn 32-bit atomic, because
// the tape view and the mix export read while the audio thread records.
class TapeChunk
{
public:
    static constexpr int numChannels = 2;
    static constexpr int lengthBits = 14;
    static constexpr int length = 1 << lengthBits; // 16384
    static constexpr int indexMask = length - 1;

    TapeChunk() : buffer (numChannels, length) { buffer.clear(); }

    // Null when the memory is not there: the caller leaves the chunk unpublished.
    static std::unique_ptr<TapeChunk> tryCreate() noexcept
    {
        try
        {
            return std::make_unique<TapeChunk>();
        }
        catch (const std::bad_alloc&)
        {
            return nullptr;
        }
    }

    float read (int channel, int index) const noexcept
    {
        auto* data = const_cast<float*> (buffer.getReadPointer (channel));
        return std::atomic_ref<float> (data[index]).load (std::memory_order_relaxed);
    }

    // count samples from index on, each read as read() reads it.
    void readRange (int channel, int index, int count, float* out) const noexcept
    {
        auto* data = const_cast<float*> (buffer.getReadPointer (channel)) + index;
        for (int i = 0; i < count; ++i)
            out[i] = std::atomic_ref<float> (data[i]).load (std::memory_order_relaxed);
    }

    void write (int channel, int index, float value) noexcept
    {
        std::atomic_ref<float> (buffer.getWritePointer (channel)[index]).store (value, std::memory_order_relaxed);
    }

    bool hasBeenCleared() const noexcept { return buffer.hasBeenCleared(); }

private:
    juce::AudioBuffer<float> buffer;

    JUCE_DECLARE_NON_COPYABLE (TapeChunk)
};
