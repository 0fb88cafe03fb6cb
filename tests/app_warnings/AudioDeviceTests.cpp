// The real program where audio fails: started where no device opens, and running on a
// JACK server of the test's own that is killed under it (the harness's server stays for
// the other tests). Each says so in an alert, answered with the keyboard.
#include "app_program/ProgramRig.h"

#include "theme/AppColours.h"
#include "engine/AudioDeviceController.h"
#include "support/RenderFolder.h"

#include <cstdlib>
#include <unistd.h>

namespace
{
constexpr double patienceMs = 15000.0;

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
} // namespace

struct AudioDeviceAlerts : ProgramRig
{
    void TearDown() override
    {
        if (HasFailure())
            std::cout << "\n--- the program's output ---\n" << outputs() << "--- end ---\n";
        ProgramRig::TearDown();
    }

    void key (const juce::String& keys) { ASSERT_EQ (testenv::xdotool ({ "key", keys }), 0) << keys; }

    void saveWindowScreenshot (const juce::String& title, const juce::String& name)
    {
        if (const auto shown = testenv::findWindows (title); ! shown.empty())
            testenv::saveRender (testenv::grabScreen (testenv::clientArea (shown.front())), name);
    }

    static juce::Point<int> playFace() { return inTapeView (tapeLayout().playButton.getPosition() + juce::Point<int> (10, 32)); }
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
    const auto name = uniqueServerName ("killed");
    auto server = std::make_unique<testenv::BackgroundProgram> (juce::StringArray {
        "/usr/bin/jackd", "--no-realtime", "-n", name, "-d", "dummy", "-r", "48000", "-p", "256", "-C", "16", "-P", "2" });
    ASSERT_TRUE (server->started());
    // However the test ends, the server is stopped, not killed: JACK keeps a killed server's
    // registration, and a machine has room for only eight.
    const auto stopServer = juce::ScopeGuard { [&server] { if (server != nullptr) server->terminate (10000.0); } };
    const JackServerChoice ours (name);
    // Up once it lists its own ports (JACK allows only a few servers at once on a machine).
    ASSERT_TRUE (testenv::pumpUntil ([]
    {
        juce::String ports;
        return testenv::run ({ "jack_lsp" }, &ports) == 0 && ports.contains ("system:");
    }, 20000.0)) << "the test's JACK server did not start\n" << server->output();

    auto& program = startProgram();
    const auto windows = waitForMainWindows (1);
    ASSERT_EQ (windows.size(), 1u);
    const auto window = windows[0];
    static constexpr int ports = AudioDeviceController::numInputChannelsWanted + AudioDeviceController::numOutputChannelsWanted;
    ASSERT_TRUE (testenv::pumpUntil ([] { return programPorts().size() == ports; }, 20000.0))
        << "the program's ports on the test's server: " << programPorts().joinIntoString (" ");

    // Recording on track 1 when the server goes.
    const auto track1 = AppColours::getTrackColour (0);
    ASSERT_TRUE (testenv::pumpUntil ([&] { return testenv::focusedWindow() == window; }, patienceMs));
    ASSERT_NO_FATAL_FAILURE (key ("r"));
    ASSERT_NO_FATAL_FAILURE (key ("space"));
    ASSERT_TRUE (testenv::pumpUntil ([&] { return pixelAt (window, playFace()) == track1.getARGB(); }, patienceMs)) << "Space did not play";
    testenv::pumpFor (500);
    server->terminate (10000.0); // the server goes away under the running program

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
