#pragma once

// An engine started on a test device, its callback run by hand block after block with
// constant inputs, and the click shape the metronome is expected to render.
#include "engine/TapeEngine.h"
#include "device/TestAudioDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

class EngineRig
{
public:
    explicit EngineRig (double rate = 48000.0, int bufferSize = 512, int inputs = 2, int outputs = 2)
        : device (rate, bufferSize, inputs, outputs),
          inputLevels ((size_t) inputs, 0.0f),
          numOutputs (outputs)
    {
        engine->audioDeviceAboutToStart (&device);
    }

    TapeEngine& operator*() const { return *engine; }
    TapeEngine* operator->() const { return engine.get(); }

    void setInput (int channel, float value) { inputLevels[(size_t) channel] = value; }

    // The tape view's timer grows the tape between blocks; tests near the end of the
    // tape turn it off rather than allocate a gigabyte.
    bool growTape = true;

    // Runs `total` samples in blocks of at most `blockSize` and returns what the device
    // got, channel by channel.
    std::vector<std::vector<float>> run (int total, int blockSize = 512)
    {
        std::vector<std::vector<float>> out ((size_t) numOutputs);
        for (int done = 0; done < total;)
        {
            const auto n = std::min (blockSize, total - done);
            CallbackBuffers buffers ((int) inputLevels.size(), numOutputs, n);
            for (size_t c = 0; c < inputLevels.size(); ++c)
                buffers.setInput ((int) c, inputLevels[c]);
            buffers.run (*engine);
            for (int c = 0; c < numOutputs; ++c)
                out[(size_t) c].insert (out[(size_t) c].end(), buffers.outputChannel (c).begin(), buffers.outputChannel (c).end());
            if (growTape)
                engine->ensureTapeChunks();
            done += n;
        }
        return out;
    }

    // Moves the playhead as the user would and lets one stopped block take the request.
    void moveTo (double position)
    {
        engine->locate (position);
        if (! engine->isPlaying())
            run (1);
    }

    // Puts a constant stretch on a track's tape and extends the tape over it.
    void putOnTape (int track, int64_t from, int64_t count, float left, float right)
    {
        auto& t = engine->tracks[(size_t) track];
        bool written = true;
        for (auto p = from; p < from + count; ++p)
            written = t.writeSample (0, p, left) && t.writeSample (1, p, right) && written;
        EXPECT_TRUE (written) << "the stretch reaches past the built tape";
        t.tapeLength.store (std::max (t.tapeLength.load(), (int32_t) (from + count)));
    }

    // A bypassed module in slot 0: it passes the input unchanged, and its input meter
    // shows whether the PRE-TAPE chain ran.
    void putBypassedSlot (int track)
    {
        auto& chain = engine->tracks[(size_t) track].chain;
        chain.slotTypes[0].store (toInt (ModuleType::utility));
        chain.bypass[0].store (true);
    }

    float slotInputMeter (int track) const { return engine->tracks[(size_t) track].chain.slotInputMeter[0].load(); }

    double samplesPerBeat() const { return engine->getSampleRate() * 60.0 / (double) engine->getBpm(); }

    std::unique_ptr<TapeEngine> engine = std::make_unique<TapeEngine>();
    TestAudioDevice device;

private:
    std::vector<float> inputLevels;
    int numOutputs;
};

// The metronome's click: a sine from phase 0 whose amplitude falls linearly from full
// to 1/length of it.
struct ClickKind
{
    int length;
    double frequency;
    float amplitude;

    static ClickKind accent (int length) { return { length, 1760.0, 0.24f }; }
    static ClickKind beat (int length) { return { length, 1320.0, 0.16f }; }

    double valueAt (int j, double rate) const
    {
        if (j < 0 || j >= length)
            return 0.0;
        return std::sin (2.0 * juce::MathConstants<double>::pi * frequency / rate * j) * amplitude * ((double) (length - j) / length);
    }
};

struct ClickStart
{
    int64_t index;
    ClickKind kind;
};

// What a click voice plays over `total` samples for the given starts (a new click cuts
// the one sounding).
inline std::vector<double> renderClicks (int64_t total, double rate, const std::vector<ClickStart>& starts)
{
    std::vector<double> out ((size_t) total, 0.0);
    for (size_t s = 0; s < starts.size(); ++s)
    {
        const auto end = s + 1 < starts.size() ? std::min (starts[s + 1].index, total) : total;
        for (auto i = starts[s].index; i < end; ++i)
            out[(size_t) i] = starts[s].kind.valueAt ((int) (i - starts[s].index), rate);
    }
    return out;
}
