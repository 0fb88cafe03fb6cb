#pragma once

// A mixer panel at the main window's start size on an engine started at 48 kHz on a test
// device, with the settings store in the test's own home folder.
#include "theme/AppColours.h"
#include "engine/AppSettings.h"
#include "engine/TapeEngine.h"
#include "support/RenderFolder.h"
#include "device/TestAudioDevice.h"
#include "views/TrackMixerPanel.h"

#include <gtest/gtest.h>

#include <memory>

struct MixerRig : ::testing::Test
{
    // The panel's size in a main window of 1100 x 920: its viewport is 1044 x 208.
    static constexpr int startWidth = 1072, startHeight = 236;

    juce::ScopedJuceInitialiser_GUI gui;
    TestAudioDevice device { 48000.0, 512 };
    std::unique_ptr<TapeEngine> engine = std::make_unique<TapeEngine>();
    std::unique_ptr<TrackMixerPanel> panel;

    MixerRig()
    {
        AppSettings::getInstance().configureStorage();
        engine->audioDeviceAboutToStart (&device);
    }

    ~MixerRig() override
    {
        panel.reset();
        engine->audioDeviceStopped();
    }

    TrackMixerPanel& makePanel (int width = startWidth, int height = startHeight)
    {
        panel = std::make_unique<TrackMixerPanel> (*engine);
        panel->setSize (width, height);
        return *panel;
    }

    // What the settings store's change message does, delivered now.
    static void deliverSettingsChange() { AppSettings::getInstance().sendSynchronousChangeMessage(); }

    // What the viewport shows, in content coordinates while it is not scrolled (the content
    // draws no background of its own: the panel's black shows through).
    juce::Image snapshotContent() const
    {
        return panel->createComponentSnapshot (panel->getViewport().getBounds(), true, 1.0f);
    }
};
