#pragma once

// A started engine whose callback the test runs block by block, with track 0 monitoring
// stereo input pair 0, so that what the device plays is track 0's processed input (plus
// the send returns the test switches on).
#include "engine/TapeEngine.h"
#include "device/TestAudioDevice.h"

#include <functional>
#include <memory>
#include <vector>

struct Played
{
    std::vector<float> left, right;
};

class ChainRig
{
public:
    using Input = std::function<float (int64_t frame, int channel)>;

    explicit ChainRig (double rate = 48000.0, int block = 256) : blockSize (block)
    {
        engine = std::make_unique<TapeEngine>();
        engine->setCountInEnabled (false);
        start (rate);
        engine->setMonitorMode (0, MonitorMode::in);
        engine->setInputSource (0, 0);
    }

    ~ChainRig() { engine->audioDeviceStopped(); }

    // Stops the device and starts it again at another rate, as a settings change would.
    void restart (double rate)
    {
        engine->audioDeviceStopped();
        start (rate);
    }

    // Runs whole blocks; frames count on from the rig's first block.
    Played run (int blocks, const Input& input = {})
    {
        Played out;
        CallbackBuffers buffers (2, 2, blockSize);
        std::vector<float> l ((size_t) blockSize), r ((size_t) blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                l[(size_t) i] = input ? input (frame + i, 0) : 0.0f;
                r[(size_t) i] = input ? input (frame + i, 1) : 0.0f;
            }
            buffers.setInputSamples (0, l);
            buffers.setInputSamples (1, r);
            buffers.run (*engine);
            out.left.insert (out.left.end(), buffers.outputChannel (0).begin(), buffers.outputChannel (0).end());
            out.right.insert (out.right.end(), buffers.outputChannel (1).begin(), buffers.outputChannel (1).end());
            frame += blockSize;
        }
        return out;
    }

    static Input constant (float left, float right)
    {
        return [=] (int64_t, int channel) { return channel == 0 ? left : right; };
    }

    // Zero before `at`, then the given values for good.
    static Input stepAt (int64_t at, float left, float right)
    {
        return [=] (int64_t f, int channel) { return f < at ? 0.0f : (channel == 0 ? left : right); };
    }

    static Input impulseAt (int64_t at, float left, float right)
    {
        return [=] (int64_t f, int channel) { return f != at ? 0.0f : (channel == 0 ? left : right); };
    }

    TapeEngine* operator->() { return engine.get(); }
    TapeEngine& operator*() { return *engine; }

    int64_t frame = 0;
    const int blockSize;

private:
    void start (double rate)
    {
        device = std::make_unique<TestAudioDevice> (rate, blockSize);
        engine->audioDeviceAboutToStart (device.get());
    }

    std::unique_ptr<TapeEngine> engine;
    std::unique_ptr<TestAudioDevice> device;
};

inline float maxAbs (const std::vector<float>& v, size_t from = 0, size_t to = SIZE_MAX)
{
    float m = 0.0f;
    for (size_t i = from; i < std::min (to, v.size()); ++i)
        m = std::max (m, std::abs (v[i]));
    return m;
}

inline float decibelsToGain (float db) { return std::pow (10.0f, db / 20.0f); }
