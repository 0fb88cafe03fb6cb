#pragma once

// A tape view on an engine started at 48 kHz on a test device, a clock the test moves by
// hand, real mouse events, and snapshots of what the view paints.
#include "theme/AppColours.h"
#include "engine/TapeEngine.h"
#include "support/RecordedTape.h"
#include "support/RenderFolder.h"
#include "device/TestAudioDevice.h"
#include "views/TapeView.h"

#include <gtest/gtest.h>

#include <memory>

struct TapeViewRig : ::testing::Test
{
    static constexpr double rate = 48000.0;
    static constexpr int startWidth = 1072, startHeight = 630;

    juce::ScopedJuceInitialiser_GUI gui;
    TestAudioDevice device { rate, 512 };
    std::unique_ptr<TapeEngine> engine = std::make_unique<TapeEngine>();
    double now = 100.0; // seconds, the view's clock
    std::unique_ptr<TapeView> view;

    TapeViewRig() { engine->audioDeviceAboutToStart (&device); }
    ~TapeViewRig() override
    {
        view.reset();
        engine->audioDeviceStopped();
    }

    TapeView& makeView (int width = startWidth, int height = startHeight)
    {
        view = std::make_unique<TapeView> (*engine, [this] { return now; });
        view->setSize (width, height);
        return *view;
    }

    // One block of the audio callback (the playhead takes a locate, the transport moves).
    void runBlock (int samples = 512)
    {
        CallbackBuffers buffers (2, 2, samples);
        buffers.run (*engine);
    }

    // Moves the playhead as a stopped engine does: the next block takes the request.
    void moveTo (double position)
    {
        engine->locate (position);
        runBlock (1);
    }

    double samplesPerBeat() const { return rate * 60.0 / engine->getBpm(); }

    juce::MouseEvent mouseAt (juce::Point<float> position, juce::ModifierKeys mods = {}) const
    {
        const auto time = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, view.get(), view.get(), time, position, time, 1,
                                 false);
    }

    void click (juce::Point<float> position)
    {
        view->mouseDown (mouseAt (position));
        view->mouseUp (mouseAt (position));
    }

    void click (juce::Rectangle<int> area) { click (area.getCentre().toFloat()); }

    juce::Image snapshot() const { return view->createComponentSnapshot (view->getLocalBounds(), true, 1.0f); }

    // Four recorded lanes at 120 BPM, the tape at 8 s, markers at beats 12 and 20, and a
    // lane for each state the lanes can show.
    void buildRecordedScene()
    {
        for (int track = 0; track < numTracks; ++track)
            testenv::recordTestTape (*engine, track, 20.0, track == 2 ? 1.4f : 0.8f);

        for (const auto beat : { 12, 20 })
        {
            moveTo (beat * samplesPerBeat());
            engine->toggleMarkerAtPlayhead();
        }
        moveTo (8.0 * rate);

        engine->tracks[0].recordMode.store (toInt (RecordMode::overdub));
        engine->tracks[1].recordMode.store (toInt (RecordMode::overdub));
        engine->tracks[1].pendingRecordMode.store (toInt (RecordMode::replace));
        engine->tracks[2].clipped.store (true);
        engine->tracks[2].monitorMode.store (toInt (MonitorMode::off));
        engine->tracks[3].monitorMode.store (toInt (MonitorMode::in));
        engine->setSolo (1, true);
        engine->setMuted (3, true);
        const float meters[] = { 0.7f, 0.45f, 1.0f, 0.25f };
        for (int track = 0; track < numTracks; ++track)
            engine->tracks[(size_t) track].tapeMeter.store (meters[track]);
    }
};
