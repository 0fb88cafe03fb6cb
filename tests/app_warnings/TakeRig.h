#pragma once

// The real program and a take of a tone, as a person makes and keeps one: a JACK client of
// the test plays the tone into the program's inputs 1 and 2, the keys record it onto
// track 1 (the buttons on screen show it), and the MIXER tab's Export writes the mix
// through the save dialog (a fake zenity) for sox to read back.
#include "app_program/ProgramRig.h"
#include "session/SessionClient.h"

#include "theme/AppColours.h"
#include "engine/AudioDeviceController.h"
#include "engine/MixerLaw.h"
#include "support/FakeZenity.h"
#include "support/FolderContents.h"
#include "support/RenderFolder.h"
#include "support/SoxReading.h"
#include "views/TrackMixerLayout.h"
#include "views_main_jack/ProgramOnJack.h"

#include <iostream>
#include <optional>

struct TakeRig : ProgramRig
{
    static constexpr double patienceMs = 15000.0;
    static constexpr double toneLevel = 0.5;
    static constexpr int programPortCount = AudioDeviceController::numInputChannelsWanted + AudioDeviceController::numOutputChannelsWanted;

    // The tone the client plays, the client's name, and the folder of the renders that
    // exports go to.
    TakeRig (double frequency, const char* nameOfClient, const char* folderName)
        : toneHz (frequency), clientName (nameOfClient), exportFolder (juce::File (VELLORAN_RENDER_DIR).getChildFile (folderName))
    {
    }

    void TearDown() override
    {
        if (HasFailure())
            std::cout << "\n--- the program's output ---\n" << outputs() << "--- end ---\n";
        client.close();
        ProgramRig::TearDown();
    }

    void key (const juce::String& keys) { ASSERT_EQ (testenv::xdotool ({ "key", keys }), 0) << keys; }

    void waitForKeyboard (testenv::WindowId expected)
    {
        ASSERT_TRUE (testenv::pumpUntil ([&] { return testenv::focusedWindow() == expected; }, patienceMs))
            << "the window does not have the keyboard";
    }

    void saveWindowScreenshot (const juce::String& title, const juce::String& name)
    {
        if (const auto shown = testenv::findWindows (title); ! shown.empty())
            testenv::saveRender (testenv::grabScreen (testenv::clientArea (shown.front())), name);
    }

    static juce::Point<int> playFace() { return inTapeView (tapeLayout().playButton.getPosition() + juce::Point<int> (10, 32)); }
    static juce::Point<int> overdubFace()
    {
        const auto b = tapeLayout().lanes[0].recordButtons[0];
        return inTapeView ({ b.getCentreX(), b.getY() + 3 });
    }

    void expectPixel (juce::Point<int> point, juce::Colour colour, const char* failure)
    {
        juce::uint32 shown = 0;
        EXPECT_TRUE (testenv::pumpUntil ([&] { return (shown = pixelAt (mainWindow, point)) == colour.getARGB(); }, patienceMs))
            << failure << ": " << juce::String::toHexString ((juce::int64) shown);
    }

    // The program started on whatever server the test named, and its window.
    void startTheProgram()
    {
        mainProgram = &startProgram();
        const auto windows = waitForMainWindows (1);
        ASSERT_EQ (windows.size(), 1u);
        mainWindow = windows[0];
    }

    void waitForProgramPorts()
    {
        ASSERT_TRUE (testenv::pumpUntil ([] { return programPorts().size() == programPortCount; }, 20000.0))
            << "the program's ports on the server: " << programPorts().joinIntoString (" ");
    }

    // The test's client on the server the program runs on, playing the tone into its
    // inputs 1 and 2.
    void playTheTone()
    {
        const auto programClient = programPorts()[0].upToFirstOccurrenceOf (":", false, false);
        ASSERT_TRUE (client.open (clientName)) << client.error;
        ASSERT_EQ (client.connectTo (programClient.toStdString()), SessionClient::numFeeds + SessionClient::numReturns);
        for (const int feed : { 0, 1 })
            client.play (feed, { toneHz, (float) toneLevel });
    }

    // R arms track 1, Space records until the server's clock has run `seconds`, Space stops.
    void recordATake (double seconds)
    {
        ASSERT_NO_FATAL_FAILURE (waitForKeyboard (mainWindow));
        const auto track1 = AppColours::getTrackColour (0);
        ASSERT_NO_FATAL_FAILURE (key ("r"));
        expectPixel (overdubFace(), track1, "R did not arm track 1");
        ASSERT_NO_FATAL_FAILURE (key ("space"));
        expectPixel (playFace(), track1, "Space did not start the transport");
        const auto until = client.framesDone() + (int64_t) (seconds * client.sampleRate);
        ASSERT_TRUE (testenv::pumpUntil ([&] { return client.framesDone() >= until; }, 10000.0 + 4000.0 * seconds)) << "the server stalled";
        ASSERT_NO_FATAL_FAILURE (key ("space"));
        expectPixel (playFace(), juce::Colours::black, "Space did not stop the transport");
        ASSERT_NO_FATAL_FAILURE (key ("r"));
        expectPixel (overdubFace(), juce::Colours::black, "R did not disarm track 1");
    }

    // Export in the MIXER tab into `name`.wav in the export folder, Return on "Export
    // Complete", and the file as sox reads it; nothing when that did not go as it should.
    std::optional<testenv::Audio> exportTheMix (testenv::FakeZenity& zenity, const juce::String& name)
    {
        if (! exportFolder.createDirectory())
        {
            ADD_FAILURE() << "could not make " << exportFolder.getFullPathName();
            return std::nullopt;
        }
        const auto file = exportFolder.getChildFile (name + ".wav");
        file.deleteFile();
        zenity.choose (exportFolder.getChildFile (name));
        testenv::clickIn (mainWindow, mainLayout().tabs[1].getCentre()); // MIXER
        const auto panels = mainLayout().panels;
        const auto viewport = mixerViewportBounds (panels.getWidth(), panels.getHeight()) + panels.getPosition();
        const auto mixer = layoutTrackMixer (viewport.getWidth(), viewport.getHeight());
        testenv::pumpFor (300);
        testenv::clickIn (mainWindow, (mixer.exportBlock.exportButton + viewport.getPosition()).getCentre());
        if (! testenv::waitForWindows ("Export Complete", 1, 60000.0).has_value())
        {
            ADD_FAILURE() << "no \"Export Complete\"; the folder holds: " << testenv::namesIn (exportFolder);
            return std::nullopt;
        }
        if (testenv::xdotool ({ "key", "Return" }) != 0 || ! testenv::waitForWindows ("Export Complete", 0).has_value())
        {
            ADD_FAILURE() << "Return does not close \"Export Complete\"";
            return std::nullopt;
        }
        return testenv::readWithSox (file);
    }

    // The tone as the mix holds it: the level fed, through a fader at 0 dB and the centre.
    void expectTheTone (const testenv::Audio& audio) const
    {
        const auto heard = mixerLaw::stripOutput ({ (float) toneLevel, (float) toneLevel }, mixerLaw::faderGain (0.0f), 0.0f);
        const auto rate = (double) audio.rate;
        const auto& left = audio.samples[0];
        const auto level = programjack::medianToneLevel ([&left] (int64_t n)
        {
            return n >= 0 && n < (int64_t) left.size() ? left[(size_t) n] : 0.0f;
        }, (int64_t) (0.05 * rate), (int64_t) (0.55 * rate), (int64_t) (0.04 * rate), toneHz, rate);
        EXPECT_NEAR (level, heard.left, 0.03 * heard.left) << "the exported take does not hold the tone";
    }

    const double toneHz;
    const char* const clientName;
    const juce::File exportFolder;
    SessionClient client;
    testenv::BackgroundProgram* mainProgram = nullptr;
    testenv::WindowId mainWindow = 0;
};
