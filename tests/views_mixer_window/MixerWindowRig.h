#pragma once

// The mixer panel in a window on the harness's desktop, on an engine started at 48 kHz on a
// test device, with a recorder in place of its alerts, a folder for the exported files and
// a tone to put on tape. The Export button is clicked with xdotool, as a person would.
#include "theme/AppColours.h"
#include "theme/AppLookAndFeel.h"
#include "app/BackBufferKeeper.h"
#include "app/StrandedInputWatch.h"
#include "engine/AppSettings.h"
#include "engine/TapeEngine.h"
#include "support/DesktopSession.h"
#include "support/FolderContents.h"
#include "support/RecordedTape.h"
#include "support/RenderFolder.h"
#include "support/SoxReading.h"
#include "device/TestAudioDevice.h"
#include "support/TestEnvironment.h"
#include "views/TrackMixerPanel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mixerwindow
{
constexpr double deviceRate = 48000.0;
constexpr double toneHz = 1000.0;
constexpr float toneLevel = 0.5f;
constexpr double twoPi = 6.283185307179586;

struct ShownAlert
{
    juce::MessageBoxIconType icon;
    juce::String title, message;
};

struct AskedQuestion
{
    juce::String title, message, confirmText;
    Alerts::ReturnKey returnKey;
    std::function<void (bool)> answer;
};

// A fresh folder of its own for each test's files.
struct Folder
{
    Folder() { folder.createDirectory(); }
    ~Folder() { folder.deleteRecursively(); }
    Folder (const Folder&) = delete;
    Folder& operator= (const Folder&) = delete;

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    const juce::File folder = juce::File::createTempFile ("-mixer-export");
};

inline juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

struct MixerWindowRig : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (testenv::hasDisplay()) << "needs the harness's display";
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        AppSettings::getInstance().configureStorage();
        AppSettings::getInstance().setExportSettings ({});
        engine->setCountInEnabled (false);
        engine->audioDeviceAboutToStart (&device);

        panel = std::make_unique<TrackMixerPanel> (*engine);
        panel->alerts.show = [this] (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)
        {
            shown.push_back ({ icon, title, message });
        };
        panel->alerts.ask = [this] (const juce::String& title, const juce::String& message, const juce::String& confirm,
                                    Alerts::ReturnKey returnKey, std::function<void (bool)> answer)
        {
            asked.push_back ({ title, message, confirm, returnKey, std::move (answer) });
        };

        window = std::make_unique<juce::DocumentWindow> ("Mixer Test", juce::Colours::black, juce::DocumentWindow::closeButton);
        window->setUsingNativeTitleBar (true);
        window->setContentNonOwned (panel.get(), true);
        strandedInput.emplace (*window); // as the program's main window has
        backBuffers.emplace (*window);
        window->centreWithSize (1072, 236);
        window->setVisible (true);
        window->toFront (true);
        ASSERT_TRUE (testenv::waitForWindowOnScreen (*window, "Mixer Test"));

        // A click on the panel's frame makes it the active window, as a person would.
        bool active = false;
        for (int attempt = 0; attempt < 5 && ! active; ++attempt)
        {
            clickAt (*panel, { 4, 4 });
            active = testenv::pumpUntil ([this] { return window->isActiveWindow(); }, 2000.0);
        }
        ASSERT_TRUE (active);
    }

    void TearDown() override
    {
        backBuffers.reset();
        strandedInput.reset();
        window.reset();
        panel.reset();
        engine->audioDeviceStopped();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    static void clickAt (juce::Component& component, juce::Point<int> inComponent)
    {
        ASSERT_TRUE (testenv::movePointerOnto (component, inComponent));
        ASSERT_EQ (testenv::xdotool ({ "click", "1" }), 0);
    }

    void clickExport() { clickAt (panel->getExportButton(), panel->getExportButton().getLocalBounds().getCentre()); }

    // Clicks Export and waits until the panel shows or asks something.
    bool exportAndWait()
    {
        const auto before = shown.size() + asked.size();
        clickExport();
        return testenv::pumpUntil ([&] { return shown.size() + asked.size() > before; }, 20000.0);
    }

    // One second of a sine on track 1, the same on both sides.
    void recordTone()
    {
        const auto length = (int64_t) deviceRate;
        testenv::allocateTape (*engine, length);
        auto& track = engine->tracks[0];
        for (int64_t p = 0; p < length; ++p)
        {
            const auto value = toneLevel * (float) std::sin (twoPi * toneHz * (double) p / deviceRate);
            track.writeSample (0, p, value);
            track.writeSample (1, p, value);
        }
        track.tapeLength.store ((int32_t) length);
    }

    void chooseInBoxes (int format, int rate, int depth, int tail)
    {
        const auto boxes = panel->getExportBoxes();
        boxes.format.setSelectedId (format, juce::sendNotificationSync);
        boxes.rate.setSelectedId (rate, juce::sendNotificationSync);
        boxes.depth.setSelectedId (depth, juce::sendNotificationSync);
        boxes.tail.setSelectedId (tail, juce::sendNotificationSync);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    std::optional<StrandedInputWatch> strandedInput;
    std::optional<BackBufferKeeper> backBuffers;
    AppLookAndFeel lookAndFeel;
    TestAudioDevice device { deviceRate, 512 };
    std::unique_ptr<TapeEngine> engine = std::make_unique<TapeEngine>();
    std::unique_ptr<TrackMixerPanel> panel;
    std::unique_ptr<juce::DocumentWindow> window;
    std::vector<ShownAlert> shown;
    std::vector<AskedQuestion> asked;
    Folder folder;
};
} // namespace mixerwindow
