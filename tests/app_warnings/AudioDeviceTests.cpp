// The real program where audio fails: started where no device opens, and running on a
// JACK server of the test's own that is killed under it (the harness's server stays for
// the other tests). Each says so in an alert, answered with the keyboard; once the server
// is back, the device is chosen in the settings as the alert says, and a tone fed by a
// JACK client of the test records and exports.
#include "app_warnings/TakeRig.h"

#include "support/ToneHearing.h"
#include "views/settings/AppSettingsComponent.h"
#include "views/settings/SettingsSection.h"

#include <cstdlib>
#include <unistd.h>

namespace
{
// Points the program (and jack_lsp) at a server of this name while it lives.
class JackServerChoice
{
public:
    explicit JackServerChoice (const juce::String& name)
    {
        if (const auto* current = std::getenv ("JACK_DEFAULT_SERVER"))
            previous = current;
        ::setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
    }

    ~JackServerChoice()
    {
        if (previous.has_value())
            ::setenv ("JACK_DEFAULT_SERVER", previous->c_str(), 1);
        else
            ::unsetenv ("JACK_DEFAULT_SERVER");
    }

private:
    std::optional<std::string> previous;
};

juce::String uniqueServerName (const char* what)
{
    return juce::String ("velloran-") + what + "-" + juce::String ((int) ::getpid()) + "-" + juce::String (juce::Random::getSystemRandom().nextInt (100000));
}

// A JACK dummy server of the test's own under one name, started and stopped by the test.
// However the test ends, it is stopped, not killed: JACK keeps a killed server's
// registration, and a machine has room for only eight.
class OwnJackServer
{
public:
    explicit OwnJackServer (const char* what) : name (uniqueServerName (what)), choice (name) {}
    ~OwnJackServer() { stop(); }

    // Starts it at a rate and waits until it lists its own ports.
    ::testing::AssertionResult start (double rate)
    {
        stop();
        server = std::make_unique<testenv::BackgroundProgram> (juce::StringArray {
            "/usr/bin/jackd", "--no-realtime", "-n", name, "-d", "dummy", "-r", juce::String ((int) rate), "-p", "256", "-C", "16", "-P", "2" });
        if (! server->started())
            return ::testing::AssertionFailure() << "jackd did not start";
        // JACK allows only a few servers at once on a machine: up once it lists its ports.
        if (! testenv::pumpUntil ([]
            {
                juce::String ports;
                return testenv::run ({ "jack_lsp" }, &ports) == 0 && ports.contains ("system:");
            }, 20000.0))
            return ::testing::AssertionFailure() << "the test's JACK server did not start\n" << server->output();
        return ::testing::AssertionSuccess();
    }

    // The server goes away as a server that is shut down does.
    void stop()
    {
        if (server != nullptr)
            server->terminate (10000.0);
        server.reset();
    }

    const juce::String name;

private:
    const JackServerChoice choice; // the program and jack_lsp find it under its name
    std::unique_ptr<testenv::BackgroundProgram> server;
};
} // namespace

struct AudioDeviceAlerts : TakeRig
{
    AudioDeviceAlerts() : TakeRig (440.0, "velloran-way-back", "device-way-back") {}

    // An alert of this title is shown; Return closes it.
    void answerAlert (const juce::String& title, const juce::String& screenshot = {})
    {
        ASSERT_TRUE (testenv::waitForWindows (title, 1, patienceMs).has_value()) << "no \"" << title << "\" was shown";
        if (screenshot.isNotEmpty())
            saveWindowScreenshot (title, screenshot);
        ASSERT_NO_FATAL_FAILURE (key ("Return"));
        ASSERT_TRUE (testenv::waitForWindows (title, 0, patienceMs).has_value()) << "Return does not close \"" << title << "\"";
    }

    // With no device, Space leaves the transport stopped: the play button stays dark.
    void expectSpaceLeavesTheTransportStopped()
    {
        ASSERT_NO_FATAL_FAILURE (waitForKeyboard (mainWindow));
        ASSERT_NO_FATAL_FAILURE (key ("space"));
        testenv::pumpFor (1000);
        EXPECT_EQ (pixelAt (mainWindow, playFace()), juce::Colours::black.getARGB()) << "the transport starts without a device";
        ASSERT_NO_FATAL_FAILURE (key ("space")); // and, had it started, stops it again
    }

    // The gear opens the settings; the device boxes' lists are opened with a click and the
    // device taken with the keys, as a person does: in a list where nothing is chosen the
    // first Down goes to the first device, after "None" to the one below it ("system", the
    // server's own, comes first). Escape closes the settings.
    void chooseTheServerInTheSettings (bool inputToo, const juce::String& alertOverTheSettings = {})
    {
        testenv::clickIn (mainWindow, mainLayout().settingsButton.getCentre());
        const auto settings = testenv::waitForWindows ("Settings", 1, patienceMs);
        ASSERT_TRUE (settings.has_value()) << "the gear does not open the settings";
        const auto settingsWindow = settings->front();
        ASSERT_TRUE (testenv::waitUntilSettled (settingsWindow));
        ASSERT_NO_FATAL_FAILURE (waitForKeyboard (settingsWindow));

        // The window draws its own frame round the content: as much on each side and below.
        const auto area = testenv::clientArea (settingsWindow);
        const auto border = (area.getWidth() - AppSettingsComponent::width) / 2;
        const auto content = area.getPosition() + juce::Point<int> (border, area.getHeight() - AppSettingsComponent::height - border);
        const juce::Point<int> technicalSection { 28, 540 };
        const auto boxes = SettingsSection::layoutBoxGrid (AppSettingsComponent::width - 56).boxes;
        const auto choose = [&] (juce::Rectangle<int> box)
        {
            const auto at = content + technicalSection + box.getCentre();
            testenv::run ({ "xdotool", "mousemove", juce::String (at.x), juce::String (at.y), "click", "1" });
            ASSERT_TRUE (testenv::waitForWindows ("menu", 1, patienceMs).has_value()) << "the box opens no list";
            ASSERT_NO_FATAL_FAILURE (key ("Down"));
            ASSERT_NO_FATAL_FAILURE (key ("Return"));
            ASSERT_TRUE (testenv::waitForWindows ("menu", 0, patienceMs).has_value()) << "the list stays open";
        };
        ASSERT_NO_FATAL_FAILURE (choose (boxes[1])); // Output Device
        if (inputToo)
        {
            testenv::pumpFor (500); // the device opens, and the boxes are filled again
            ASSERT_NO_FATAL_FAILURE (choose (boxes[0])); // Input Device
        }
        testenv::pumpFor (300);
        saveWindowScreenshot ("Settings", inputToo ? "settings-server-started-later" : "settings-server-back");
        // What the program says of the device it now runs comes over the settings.
        if (alertOverTheSettings.isNotEmpty())
        {
            ASSERT_NO_FATAL_FAILURE (answerAlert (alertOverTheSettings, "alert-over-settings"));
            ASSERT_NO_FATAL_FAILURE (waitForKeyboard (settingsWindow));
        }
        ASSERT_NO_FATAL_FAILURE (key ("Escape"));
        ASSERT_TRUE (testenv::waitForWindows ("Settings", 0, patienceMs).has_value()) << "Escape does not close the settings";
        ASSERT_NO_FATAL_FAILURE (waitForProgramPorts());
    }
};

TEST_F (AudioDeviceAlerts, NoDeviceAtStartIsToldAndTheProgramStillClosesCleanly)
{
    // No server of this name runs, and this machine has no sound card: no device type opens.
    const JackServerChoice nowhere (uniqueServerName ("nowhere"));
    auto& program = startProgram();
    const auto windows = waitForMainWindows (1);
    ASSERT_EQ (windows.size(), 1u);

    ASSERT_TRUE (testenv::waitForWindows ("No Audio Device", 1, patienceMs).has_value()) << "the program said nothing";
    saveWindowScreenshot ("No Audio Device", "no-audio-device");
    ASSERT_NO_FATAL_FAILURE (key ("Return"));
    ASSERT_TRUE (testenv::waitForWindows ("No Audio Device", 0, patienceMs).has_value()) << "Return does not close it";

    closeAndExpectCleanExit (windows[0], program);
}

TEST_F (AudioDeviceAlerts, AServerKilledWhileRecordingIsToldOnceAndTheTransportStops)
{
    OwnJackServer server ("killed");
    ASSERT_TRUE (server.start (48000.0));

    auto& program = startProgram();
    const auto windows = waitForMainWindows (1);
    ASSERT_EQ (windows.size(), 1u);
    const auto window = windows[0];
    ASSERT_NO_FATAL_FAILURE (waitForProgramPorts());

    // Recording on track 1 when the server goes.
    const auto track1 = AppColours::getTrackColour (0);
    ASSERT_TRUE (testenv::pumpUntil ([&] { return testenv::focusedWindow() == window; }, patienceMs));
    ASSERT_NO_FATAL_FAILURE (key ("r"));
    ASSERT_NO_FATAL_FAILURE (key ("space"));
    ASSERT_TRUE (testenv::pumpUntil ([&] { return pixelAt (window, playFace()) == track1.getARGB(); }, patienceMs)) << "Space did not play";
    testenv::pumpFor (500);
    server.stop(); // the server goes away under the running program

    ASSERT_TRUE (testenv::waitForWindows ("Audio Device Stopped", 1, patienceMs).has_value()) << "the program said nothing";
    saveWindowScreenshot ("Audio Device Stopped", "audio-device-stopped");
    EXPECT_TRUE (testenv::pumpUntil ([&] { return pixelAt (window, playFace()) != track1.getARGB(); }, patienceMs))
        << "the play button stays lit";
    ASSERT_NO_FATAL_FAILURE (key ("Return"));
    ASSERT_TRUE (testenv::waitForWindows ("Audio Device Stopped", 0, patienceMs).has_value()) << "Return does not close it";

    // Play again: with no device the transport does not stay lit, and nothing new is said.
    testenv::clickIn (window, inTapeView (tapeLayout().playButton.getCentre()));
    testenv::pumpFor (1000);
    EXPECT_NE (pixelAt (window, playFace()), track1.getARGB()) << "the transport pretends to play";
    EXPECT_TRUE (testenv::findWindows ("Audio Device Stopped").empty()) << "told twice";

    // What was recorded before the server went is silence (nothing played into the server),
    // which no export would write: the close ends the program without a question.
    closeAndExpectCleanExit (window, program);
    EXPECT_TRUE (testenv::findWindows ("Quit Without Exporting\\?").empty());
}

// The server goes away and comes back: with no device Space leaves the transport stopped,
// and the same device chosen again in the settings, as the alert says, records and exports.
TEST_F (AudioDeviceAlerts, AServerBackIsChosenAgainInTheSettingsAndATakeRecordsAndExports)
{
    testenv::FakeZenity zenity; // before the program starts: its save dialog
    OwnJackServer server ("back");
    ASSERT_TRUE (server.start (48000.0));
    ASSERT_NO_FATAL_FAILURE (startTheProgram());
    ASSERT_NO_FATAL_FAILURE (waitForProgramPorts());

    server.stop();
    ASSERT_NO_FATAL_FAILURE (answerAlert ("Audio Device Stopped"));
    ASSERT_NO_FATAL_FAILURE (expectSpaceLeavesTheTransportStopped());

    ASSERT_TRUE (server.start (48000.0));
    ASSERT_NO_FATAL_FAILURE (chooseTheServerInTheSettings (false));
    ASSERT_NO_FATAL_FAILURE (playTheTone());
    ASSERT_NO_FATAL_FAILURE (recordATake (0.8));

    const auto audio = exportTheMix (zenity, "after-the-server-came-back");
    ASSERT_TRUE (audio.has_value());
    expectTheTone (*audio);
    client.close();
    closeAndExpectCleanExit (mainWindow, *mainProgram);
}

// Started before the server: "No Audio Device", Space leaves the transport stopped; the
// server started afterwards is listed in the settings, chosen there, and records.
TEST_F (AudioDeviceAlerts, AServerStartedAfterTheProgramIsChosenInTheSettingsAndATakeRecords)
{
    testenv::FakeZenity zenity;
    OwnJackServer server ("later");
    ASSERT_NO_FATAL_FAILURE (startTheProgram());
    ASSERT_NO_FATAL_FAILURE (answerAlert ("No Audio Device"));
    ASSERT_NO_FATAL_FAILURE (expectSpaceLeavesTheTransportStopped());

    ASSERT_TRUE (server.start (48000.0));
    ASSERT_NO_FATAL_FAILURE (chooseTheServerInTheSettings (true));
    ASSERT_NO_FATAL_FAILURE (playTheTone());
    ASSERT_NO_FATAL_FAILURE (recordATake (0.8));

    const auto audio = exportTheMix (zenity, "server-started-later");
    ASSERT_TRUE (audio.has_value());
    expectTheTone (*audio);
    client.close();
    closeAndExpectCleanExit (mainWindow, *mainProgram);
}

// Recorded at 48 kHz, the server back at 44.1 kHz and chosen again: the program says the
// rates differ (over the settings), refuses to arm track 1 with the same word, and the
// export still holds the tone at 440 Hz, not 8 % flat, and no shorter than it was played.
// (The take's length on screen includes the keys' latency, so its pitch is the measure.)
TEST_F (AudioDeviceAlerts, ATakeRecordedAt48kHzExportsAtItsPitchWhenTheServerComesBackAt44_1kHz)
{
    testenv::FakeZenity zenity;
    OwnJackServer server ("rate");
    ASSERT_TRUE (server.start (48000.0));
    ASSERT_NO_FATAL_FAILURE (startTheProgram());
    ASSERT_NO_FATAL_FAILURE (waitForProgramPorts());
    ASSERT_NO_FATAL_FAILURE (playTheTone());
    constexpr double takeSeconds = 3.5;
    ASSERT_NO_FATAL_FAILURE (recordATake (takeSeconds));
    client.close();

    server.stop();
    ASSERT_NO_FATAL_FAILURE (answerAlert ("Audio Device Stopped"));
    ASSERT_TRUE (server.start (44100.0));
    ASSERT_NO_FATAL_FAILURE (chooseTheServerInTheSettings (false, "Sample Rate Changed"));

    ASSERT_NO_FATAL_FAILURE (waitForKeyboard (mainWindow));
    ASSERT_NO_FATAL_FAILURE (key ("r"));
    ASSERT_NO_FATAL_FAILURE (answerAlert ("Sample Rate Changed", "sample-rate-changed"));
    EXPECT_EQ (pixelAt (mainWindow, overdubFace()), juce::Colours::black.getARGB()) << "track 1 was armed at the other rate";

    const auto audio = exportTheMix (zenity, "take-at-48-exported-at-44");
    ASSERT_TRUE (audio.has_value());
    const auto heardLevel = mixerLaw::stripOutput ({ (float) toneLevel, (float) toneLevel }, mixerLaw::faderGain (0.0f), 0.0f).left;
    const auto heard = testenv::hearTone (audio->samples[0], (double) audio->rate, 0.5f * heardLevel);
    EXPECT_NEAR (heard.frequency, toneHz, 0.01 * toneHz) << "the take is exported at another speed";
    EXPECT_GE (heard.seconds(), takeSeconds - 0.05) << "the take is exported shorter than it was played";
    closeAndExpectCleanExit (mainWindow, *mainProgram);
}
