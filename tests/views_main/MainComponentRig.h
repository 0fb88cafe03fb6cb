#pragma once

// A main component off screen, its engine started at 48 kHz on a test device whose
// callback the test runs by hand, so the playhead moves as it does on a device.
#include "device/TestAudioDevice.h"
#include "views/MainComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace juce
{
// Rectangles in failure messages as "x y width height".
inline void PrintTo (const Rectangle<int>& area, std::ostream* out) { *out << area.toString(); }
} // namespace juce

struct MainComponentRig : ::testing::Test
{
    static constexpr double rate = 48000.0;
    static constexpr double samplesPerBeat = rate / 2.0; // 120 BPM

    MainComponentRig() { engine().audioDeviceAboutToStart (&device); }
    ~MainComponentRig() override { stop(); }

    // A new main component in place of the old one, its engine started on the device.
    void startFresh()
    {
        stop();
        main = std::make_unique<MainComponent>();
        engine().audioDeviceAboutToStart (&device);
    }

    void stop()
    {
        main->prepareForShutdown();
        engine().audioDeviceStopped();
    }

    TapeEngine& engine() { return main->getEngine(); }

    void runBlock (int samples = 512)
    {
        CallbackBuffers buffers (2, 2, samples);
        buffers.run (engine());
    }

    // Moves the playhead as a stopped engine does: the next block takes the request.
    void moveTo (double position)
    {
        engine().locate (position);
        runBlock (1);
    }

    void putMarkerAt (double beat)
    {
        moveTo (beat * samplesPerBeat);
        engine().toggleMarkerAtPlayhead();
    }

    // What a key handled by the main component from wherever it was pressed returns.
    bool press (const juce::KeyPress& key) { return main->keyPressed (key, &main->getTapeView()); }

    juce::ScopedJuceInitialiser_GUI gui;
    TestAudioDevice device { rate, 512 };
    std::unique_ptr<MainComponent> main = std::make_unique<MainComponent>();
};
