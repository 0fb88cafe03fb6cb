// The program's one way to keep a take, end to end: a JACK client plays two tones into the
// program's first two inputs, R and Space record them onto track 1, the MIXER tab's fader
// and pan knob are dragged with the mouse, and its Export button writes the mix through
// the save dialog (a fake zenity). sox reads the file back: its format, length and levels
// must be what the stored export settings, the tape and the mixer's law make of the tones.
#include "engine/AppSettings.h"
#include "support/DesktopSession.h"
#include "support/FakeZenity.h"
#include "support/FolderContents.h"
#include "support/RenderFolder.h"
#include "support/SoxReading.h"
#include "views/MainComponent.h"
#include "views_main_jack/MainWindowOnJack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <typeinfo>
#include <vector>

namespace
{
using namespace programjack;

constexpr std::array<float, 2> amplitudes { 0.5f, 0.25f }; // fed on inputs 1 and 2

void xdotool (const juce::StringArray& arguments)
{
    ASSERT_EQ (testenv::xdotool (arguments), 0) << arguments.joinIntoString (" ");
}

juce::StringArray at (juce::Component& component, juce::Point<int> inComponent)
{
    const auto onScreen = component.localPointToGlobal (inComponent);
    return { "mousemove", juce::String (onScreen.x), juce::String (onScreen.y) };
}

// Presses once JUCE has the pointer over the control: on a busy machine a window that has
// just shown (an alert) may not be where it will be yet.
void click (juce::Component& component)
{
    ASSERT_TRUE (testenv::movePointerOnto (component, component.getLocalBounds().getCentre()));
    xdotool ({ "click", "1" });
}

// Counts the releases that reach a control while it lives.
struct ReleaseCounter final : juce::MouseListener
{
    explicit ReleaseCounter (juce::Component& c) : control (c) { control.addMouseListener (this, true); }
    ~ReleaseCounter() override { control.removeMouseListener (this); }

    void mouseUp (const juce::MouseEvent&) override { ++releases; }

    juce::Component& control;
    int releases = 0;
};

// Presses on a control and drags it by (dx, dy) in a few steps, as a hand would, and waits
// until the control has taken the release: xdotool is done once the server has the events,
// a loaded program may not have read them yet.
void drag (juce::Component& control, juce::Point<int> from, int dx, int dy)
{
    ReleaseCounter counter (control);
    juce::StringArray steps = at (control, from);
    steps.add ("mousedown");
    steps.add ("1");
    for (int step = 1; step <= 4; ++step)
    {
        steps.addArray ({ "sleep", "0.03" });
        steps.addArray (at (control, from + juce::Point<int> (dx * step / 4, dy * step / 4)));
    }
    steps.addArray ({ "mouseup", "1" });
    xdotool (steps);
    ASSERT_TRUE (testenv::pumpUntil ([&counter] { return counter.releases > 0; }))
        << "the drag's release never reached the " << typeid (control).name();
}

juce::AlertWindow* findAlert (const juce::String& title)
{
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
            if (alert->getName() == title)
                return alert;
    return nullptr;
}
} // namespace

TEST (MainWindowOnJack, ATakeRecordedFromTheInterfaceExportsThroughTheMixerTab)
{
    testenv::FakeZenity zenity; // before the first chooser: JUCE looks for a dialog program once per process
    MainWindowRig rig;
    ASSERT_NO_FATAL_FAILURE (rig.openClient ("velloran-export-test", { amplitudes[0], amplitudes[1] }));

    // Chosen in an earlier session: AIFF, 44.1 kHz (the tape runs at 48), 16 bits, 1 s tail.
    AppSettings::getInstance().setExportSettings ({ storedFormatId (ExportFormat::aiff), 44100.0, 16, 1.0 });
    const auto folder = juce::File::createTempFile ("-export-e2e");
    ASSERT_TRUE (folder.createDirectory());

    ASSERT_NO_FATAL_FAILURE (rig.openWindow());
    ASSERT_NO_FATAL_FAILURE (rig.waitUntilPlayable());
    auto& window = *rig.window;
    auto* main = rig.main;
    auto& client = rig.client;
    auto& engine = main->getEngine();

    // R arms track 1, Space plays; Space again stops.
    xdotool ({ "key", "r" });
    xdotool ({ "key", "space" });
    ASSERT_TRUE (testenv::pumpUntil ([&engine] { return engine.isPlaying(); }));
    ASSERT_EQ (engine.getRecordMode (0), RecordMode::overdub);
    ASSERT_TRUE (testenv::pumpUntil ([&engine] { return engine.getPlayhead() >= 1.5 * serverRate; }, 15000.0))
        << "the transport stalled at " << engine.getPlayhead();
    xdotool ({ "key", "space" });
    ASSERT_TRUE (testenv::pumpUntil ([&engine] { return ! engine.isPlaying(); }));
    testenv::pumpFor (100); // a block already running finishes its pass
    const auto tapeLength = engine.getTapeLength (0);
    ASSERT_GE (tapeLength, (int32_t) serverRate) << "nothing much was recorded";

    // The MIXER tab, then the first track's fader pulled down and its pan knob turned right.
    auto& tab = main->getTabButton (Panel::mixer);
    click (tab);
    auto& mixer = main->getMixerPanel();
    ASSERT_TRUE (testenv::pumpUntil ([&mixer] { return mixer.isVisible(); }));
    testenv::pumpFor (100);
    testenv::saveRender (testenv::grabScreen (window.getScreenBounds()), "main-mixer-tab");

    auto& fader = mixer.getLevelFader (0);
    const auto faderX = fader.getWidth() / 2;
    ASSERT_NO_FATAL_FAILURE (drag (fader, { faderX, (int) fader.getPositionOfValue (0.0) }, 0, 30));
    auto& pan = mixer.getPanKnob (0);
    ASSERT_NO_FATAL_FAILURE (drag (pan, pan.getLocalBounds().getCentre(), 0, -50));
    const auto faderDb = fader.getValue(), balance = pan.getValue();
    ASSERT_LT (faderDb, -1.0) << "the drag did not move the fader";
    ASSERT_GT (balance, 0.1) << "the drag did not turn the pan knob";
    ASSERT_EQ (engine.getVolumeDb (0), (float) faderDb);
    ASSERT_EQ (engine.getPan (0), (float) balance);

    // The fader's gain is 10^(dB/20); the balance lowers the far (left) side by the
    // knob's amount and keeps the near one.
    const auto gain = std::pow (10.0, faderDb / 20.0);

    // What the panel shows goes on to JUCE's own alert as well.
    juce::String shownTitle, shownMessage;
    mixer.alerts.show = [&, showWindow = mixer.alerts.show] (juce::MessageBoxIconType icon, const juce::String& title,
                                                              const juce::String& message)
    {
        shownTitle = title;
        shownMessage = message;
        showWindow (icon, title, message);
    };

    zenity.choose (folder.getChildFile ("first take"));
    click (mixer.getExportButton());
    juce::AlertWindow* alert = nullptr;
    ASSERT_TRUE (testenv::pumpUntil ([&alert] { return (alert = findAlert ("Export Complete")) != nullptr; }, 30000.0))
        << "shown: " << shownTitle << ": " << shownMessage;
    EXPECT_EQ (shownMessage, "Your mix was exported successfully.\n\nFile: first take.aiff\nFormat: AIFF\n"
                             "Sample rate: 44.1 kHz\nBit depth: 16-bit\nTail: 1 sec");
    testenv::pumpFor (200);
    testenv::saveRender (testenv::grabScreen (window.getScreenBounds().getUnion (alert->getScreenBounds())),
                         "main-mixer-tab-export-complete");
    // OK closes it, and the keyboard is the shortcuts' again: Space plays (what a
    // musician presses next), and Space stops.
    juce::Component::SafePointer<juce::AlertWindow> open (alert);
    for (auto* child : alert->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == "OK")
            click (*button);
    ASSERT_TRUE (testenv::pumpUntil ([&open] { return open == nullptr || ! open->isCurrentlyModal(); }))
        << "OK did not close the alert";
    // A key sent before the window manager has handed the keyboard back goes nowhere.
    EXPECT_TRUE (testenv::pumpUntil ([main] { return main->hasKeyboardFocus (true); }))
        << "the keyboard did not come back to the main window; it is with "
        << (juce::Component::getCurrentlyFocusedComponent() != nullptr
                ? typeid (*juce::Component::getCurrentlyFocusedComponent()).name() : "nobody");
    xdotool ({ "key", "space" });
    EXPECT_TRUE (testenv::pumpUntil ([&engine] { return engine.isPlaying(); })) << "Space did not reach the shortcuts";
    xdotool ({ "key", "space" });
    EXPECT_TRUE (testenv::pumpUntil ([&engine] { return ! engine.isPlaying(); }));

    const auto file = folder.getChildFile ("first take.aiff");
    EXPECT_EQ (testenv::namesIn (folder), "first take.aiff");
    EXPECT_EQ (testenv::soxInfo (file, "-t"), "aiff");
    const auto audio = testenv::readWithSox (file);
    ASSERT_TRUE (audio.has_value());
    constexpr double fileRate = 44100.0;
    EXPECT_EQ (audio->rate, fileRate);
    EXPECT_EQ (audio->bits, 16);
    ASSERT_EQ (audio->channels, 2);
    ASSERT_EQ (audio->frames(), (int64_t) std::ceil (((double) tapeLength / serverRate + 1.0) * fileRate));

    // Stretch by stretch, past the first and before the last blocks: each side its own
    // tone at the level the mixer's law makes of what the tape holds over the same time,
    // the other tone not there. What reached the tape is what the server actually played
    // into the program: a period it dropped on a loaded machine is missing there and in
    // the file alike, so each stretch is judged against its own part of the tape. A few
    // stretches where a break falls at another point of the window may still be off:
    // the typical one, the median, must be right.
    const auto recordedFrames = (int64_t) ((double) tapeLength * fileRate / serverRate);
    const auto margin = (int64_t) (4 * serverPeriod * fileRate / serverRate);
    constexpr int64_t stretch = 4410;
    const auto tapeStretch = (int64_t) std::llround ((double) stretch * serverRate / fileRate);
    const std::array<double, 2> lawGain { gain * (1.0 - balance), gain };
    std::array<std::vector<double>, 2> ownRatios, otherLevels;
    for (auto from = margin; from + stretch < recordedFrames - margin; from += stretch)
        for (size_t side = 0; side < 2; ++side)
        {
            const auto sampleAt = [&samples = audio->samples[side]] (int64_t n) { return samples[(size_t) n]; };
            const auto tapeAt = [&engine, side] (int64_t n) { return engine.readTapeSample (0, (int) side, (int32_t) n); };
            const auto tapeFrom = (int64_t) std::llround ((double) from * serverRate / fileRate);
            const auto frequency = LoopbackClient::toneFrequencies[side];
            const auto onTape = toneLevel (tapeAt, tapeFrom, tapeStretch, frequency, serverRate);
            if (onTape < 0.5 * amplitudes[side])
                continue; // a stretch the server left mostly unplayed says nothing of the mix
            ownRatios[side].push_back (toneLevel (sampleAt, from, stretch, frequency, fileRate) / (lawGain[side] * onTape));
            otherLevels[side].push_back (toneLevel (sampleAt, from, stretch, LoopbackClient::toneFrequencies[1 - side], fileRate));
        }
    for (size_t side = 0; side < 2; ++side)
    {
        SCOPED_TRACE ("side " + std::to_string (side) + ", " + std::to_string (client.xrunCount()) + " xruns");
        ASSERT_GE (ownRatios[side].size(), 8u) << "too few stretches of the tape hold the tone";
        EXPECT_NEAR (programjack::median (ownRatios[side]), 1.0, 0.01);
        EXPECT_LT (programjack::median (otherLevels[side]), 0.001);
    }

    // The tail is silence: nothing is sent, nothing rings on.
    float loudestInTail = 0.0f;
    for (auto n = recordedFrames + 2; n < audio->frames(); ++n)
        for (const auto& samples : audio->samples)
            loudestInTail = std::max (loudestInTail, std::abs (samples[(size_t) n]));
    EXPECT_LT (loudestInTail, 1.0e-4f);
    folder.deleteRecursively();
}
