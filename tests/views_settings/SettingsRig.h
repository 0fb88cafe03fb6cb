#pragma once

// The settings dialog's sections off screen: the store in the test's own home folder, an
// engine started on a test device, and the message loop run by hand so the store's change
// messages arrive when a test says.
#include "device/TestAudioDevice.h"
#include "device_controller/DeviceTestSupport.h"
#include "engine/AppSettings.h"
#include "engine/TapeEngine.h"

#include <gtest/gtest.h>

#include <memory>

// Counts the change messages of a broadcaster while it lives.
struct ChangeCounter final : juce::ChangeListener
{
    explicit ChangeCounter (juce::ChangeBroadcaster& source) : broadcaster (source) { broadcaster.addChangeListener (this); }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};

struct SettingsRig : ::testing::Test
{
    SettingsRig()
    {
        AppSettings::getInstance().configureStorage();
        engine = std::make_unique<TapeEngine>();
        engine->audioDeviceAboutToStart (&device);
    }

    // A change message still waiting when the message loop goes would keep the store's
    // next ones from ever being posted in the following test.
    ~SettingsRig() override
    {
        engine->audioDeviceStopped();
        deliverMessages();
    }

    static AppSettings& settings() { return AppSettings::getInstance(); }

    // What the store wrote, as a hand-edited file would hold it: no normalising.
    static void storeRaw (const char* key, const juce::var& value)
    {
        auto* file = settings().getPropertiesFile();
        ASSERT_NE (file, nullptr);
        file->setValue (key, value);
    }

    // Every message already posted, the store's change messages among them.
    static void deliverMessages() { devicetest::dispatchPendingMessages(); }

    juce::ScopedJuceInitialiser_GUI gui;
    TestAudioDevice device { 48000.0, 512 };
    std::unique_ptr<TapeEngine> engine;
};
