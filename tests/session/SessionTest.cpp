// A whole session with the real program, the way a musician works: start it, set the tempo,
// record a tone, record a second signal through a chain on another track, loop and punch
// in, mix through a send with a Reverb, export the mix, change the settings, and close it.
// The program is driven only from outside (xdotool keys and clicks at the places its layout
// gives), fed and heard through a JACK client of the test (the musician's interface), looked
// at through screenshots compared with the views drawn by the same code, and its exported
// file read with sox. The steps run in order, each on what the one before left; the first
// that fails ends the session. A failure prints the program's output and where the
// screenshots of every step were saved.
#include "app_program/ProgramRig.h"
#include "session/SessionClient.h"

#include "theme/AppColours.h"
#include "theme/AppTypeface.h"
#include "views/chain/ChainGeometry.h"
#include "views/chain/ChainPanel.h"
#include "engine/AppSettings.h"
#include "engine/AudioDeviceController.h"
#include "engine/MixerLaw.h"
#include "engine/TapeEngine.h"
#include "support/FakeZenity.h"
#include "support/FolderContents.h"
#include "support/RenderFolder.h"
#include "support/SoxReading.h"
#include "views/TapeView.h"
#include "views/TrackMixerLayout.h"
#include "views/TrackMixerPanel.h"
#include "views/settings/AppSettingsComponent.h"
#include "views/settings/SettingsSection.h"
#include "views/settings/UserSettingsSection.h"
#include "views_main_jack/ProgramOnJack.h"

#include <array>
#include <cmath>
#include <complex>
#include <functional>
#include <iostream>

namespace
{
constexpr double twoPi = 6.283185307179586;

// How long a step waits for what it expects to see: generous, for a loaded machine and for
// the program built with the sanitizers.
constexpr double patienceMs = 10000.0;

// What the musician plays and sets.
constexpr float sessionBpm = 150.0f;                // typed into the tempo field
constexpr double firstToneHz = 997.0, firstToneLevel = 0.5;   // track 1, on inputs 1 and 2
constexpr double punchToneHz = 1499.0, punchToneLevel = 0.25; // the punch-in, on inputs 1 and 2
constexpr double burstHz = 600.0, burstLevel = 0.5;           // track 2, on inputs 3 and 4
constexpr double burstSeconds = 0.1, burstPeriodSeconds = 2.0;
constexpr int secondTrackSource = InputSource::stereoPair + 1; // "Stereo 3/4"
constexpr int loopMarkerBeat = 8;

// Where the tape view draws its counter (minutes:seconds:hundredths).
const juce::Rectangle<int> counterArea { 42, 38, 250, 52 };

// Magnitude of a one-pole low-pass y = (1 - k) x + k y' and of the high-pass
// y = k (x - x' + y') at a frequency, k = exp(-2 pi fc / rate): the Filter module at its
// middle setting is the high-pass at 450 Hz into the low-pass at 2800 Hz.
double onePoleLowPassGain (double cutoffHz, double hz, double rate)
{
    const auto k = std::exp (-twoPi * cutoffHz / rate);
    const auto z = std::polar (1.0, -twoPi * hz / rate);
    return std::abs ((1.0 - k) / (1.0 - k * z));
}

double onePoleHighPassGain (double cutoffHz, double hz, double rate)
{
    const auto k = std::exp (-twoPi * cutoffHz / rate);
    const auto z = std::polar (1.0, -twoPi * hz / rate);
    return std::abs (k * (1.0 - z) / (1.0 - k * z));
}

double bandFilterGain (double hz, double rate)
{
    return onePoleHighPassGain (450.0, hz, rate) * onePoleLowPassGain (2800.0, hz, rate);
}

juce::String hex (juce::uint32 argb)
{
    return juce::String::toHexString ((juce::int64) argb);
}
} // namespace

struct Session : ProgramRig
{
    void SetUp() override
    {
        ProgramRig::SetUp();
        shots.deleteRecursively();
        shots.createDirectory();
    }

    void TearDown() override
    {
        if (HasFailure())
        {
            if (window != 0)
                saveScreenshot ("failure");
            std::cout << "\n--- the program's output ---\n" << outputs() << "--- end of the program's output ---\n"
                      << "JACK xruns seen by the test's client: " << client.xrunCount() << "\n"
                      << "screenshots of the session: " << shots.getFullPathName() << "\n";
            auto files = shots.findChildFiles (juce::File::findFiles, false, "*.png");
            files.sort();
            for (const auto& file : files)
                std::cout << "  " << file.getFileName() << "\n";
        }
        client.close();
        ProgramRig::TearDown();
    }

    // --- the steps ----------------------------------------------------------------------
    void startsWithAudio();
    void recordsATone();
    void recordsThroughAChain();
    void loopsAndPunchesIn();
    void mixesThroughASend();
    void exportsTheMix();
    void changesTheSettings();
    void closesPolitely();

    // --- looking ------------------------------------------------------------------------
    void saveScreenshot (const juce::String& name)
    {
        const auto area = testenv::clientArea (window);
        const auto image = testenv::grabScreen (area);
        if (! image.isValid())
            return;
        juce::FileOutputStream out (shots.getChildFile (juce::String (++shotCount).paddedLeft ('0', 2) + "-" + name + ".png"));
        if (out.openedOk())
            juce::PNGImageFormat().writeImageToStream (image, out);
    }

    juce::Image grabWindowArea (juce::Rectangle<int> area)
    {
        return testenv::grabScreen (area + testenv::clientArea (window).getPosition());
    }

    // Waits until a pixel of the window shows a colour; what it showed last when it never did.
    std::optional<juce::uint32> waitForPixel (juce::Point<int> point, juce::Colour colour, double timeoutMs = patienceMs)
    {
        juce::uint32 shown = 0;
        if (testenv::pumpUntil ([&] { return (shown = pixelAt (window, point)) == colour.getARGB(); }, timeoutMs))
            return std::nullopt;
        return shown;
    }

    // A record-mode button's face (0 overdub, 1 replace, 2 erase): its fill below the top edge.
    static juce::Point<int> recordButtonFace (int track, int mode)
    {
        const auto button = tapeLayout().lanes[(size_t) track].recordButtons[(size_t) mode];
        return inTapeView ({ button.getCentreX(), button.getY() + 3 });
    }

    static juce::Point<int> playButtonFace()
    {
        return inTapeView (tapeLayout().playButton.getPosition() + juce::Point<int> (10, 32));
    }

    // The whole seconds the counter shows, read by comparing "0:ss" with the counter drawn
    // at each whole second of the first minute (a stop a loaded machine delivers late can
    // leave more than ten); nothing when it shows none of them.
    std::optional<int> counterSeconds()
    {
        const auto shown = grabWindowArea (counterArea.translated (mainLayout().tapeView.getX(), mainLayout().tapeView.getY()));
        if (! shown.isValid())
            return std::nullopt;
        for (int seconds = 0; seconds < 60; ++seconds)
        {
            auto& drawn = drawnCounters[(size_t) seconds];
            if (! drawn.isValid())
                drawn = renderTapeView ([seconds] (TapeEngine& engine) { engine.locate (seconds * engine.getSampleRate()); },
                                        counterArea);
            const auto prefix = "0:" + juce::String (seconds).paddedLeft ('0', 2);
            const auto width = (int) std::floor (juce::GlyphArrangement::getStringWidth (makeAppFont (60.0f), prefix));
            const auto part = juce::Rectangle<int> (0, 0, width, counterArea.getHeight());
            if (differingPixels (shown.getClippedImage (part), drawn.getClippedImage (part)) == 0)
                return seconds;
        }
        return std::nullopt;
    }
    std::array<juce::Image, 60> drawnCounters; // the counter drawn at each whole second

    // A panel as the program draws it at the panels' size, on an engine set up as the
    // program's should be; for a chain panel, `show` picks and edits its chain.
    static juce::Image renderChainPanel (TapeEngine& model, const std::function<void (ChainPanel&)>& show)
    {
        ChainPanel panel (model);
        show (panel);
        panel.refreshFromEngine();
        panel.setSize (mainLayout().panels.getWidth(), mainLayout().panels.getHeight());
        return panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
    }

    // The mixer as the session leaves it: track 2's fader and track 1's pan at the ends of
    // their ranges, track 2 sent fully to SEND 1.
    static juce::Image renderMixedMixer()
    {
        TapeEngine model;
        model.setVolumeDb (1, mixerLaw::lowestFaderDb);
        model.setPan (0, -1.0f);
        model.setSendLevel (1, 0, 1.0f);
        TrackMixerPanel panel (model);
        panel.setSize (mainLayout().panels.getWidth(), mainLayout().panels.getHeight());
        return panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
    }

    // Waits until the panel area shows an image (a few pixels may differ: meters, a caret);
    // the pixels that differ at the end.
    int waitForPanels (const juce::Image& expected)
    {
        int differences = -1;
        testenv::pumpUntil ([&] { return (differences = differingPixels (grabWindowArea (mainLayout().panels), expected)) < 40; },
                            patienceMs);
        return differences;
    }

    // A value the settings file holds, as a person reading it finds it.
    static juce::String storedValue (const juce::String& key)
    {
        const auto settings = juce::parseXML (AppSettings::getSettingsFile());
        const auto* entry = settings != nullptr ? settings->getChildByAttribute ("name", key) : nullptr;
        return entry != nullptr ? entry->getStringAttribute ("val") : juce::String();
    }

    // The middle of a lane's AUTO segment, above its text: the track's colour while it shows.
    static juce::Point<int> autoSegmentFace (int track)
    {
        const auto segment = tapeLayout().lanes[(size_t) track].monitorSegments[1];
        return inTapeView ({ segment.getCentreX(), segment.getY() + 3 });
    }

    // --- doing --------------------------------------------------------------------------
    static void key (const juce::String& keys)
    {
        ASSERT_EQ (testenv::xdotool ({ "key", "--delay", "60", keys }), 0) << keys;
    }

    void click (juce::Point<int> point) { testenv::clickIn (window, point); }

    // Presses keys and waits until a pixel shows a colour; a failure says what went wrong.
    void pressAndSee (const juce::String& keys, juce::Point<int> point, juce::Colour colour, const char* failure)
    {
        ASSERT_NO_FATAL_FAILURE (key (keys));
        if (const auto shown = waitForPixel (point, colour))
            FAIL() << failure << ": " << hex (*shown);
    }

    // Once the menu a click opened shows, goes down it with the arrow keys and takes the item
    // there: in the menus of the chain panels the first Down highlights the first item, in a
    // combo box's list the next after the current one.
    void chooseFromMenu (int downs)
    {
        ASSERT_TRUE (testenv::waitForWindows ("menu", 1, patienceMs).has_value()) << "no menu opened";
        for (int i = 0; i < downs; ++i)
            ASSERT_NO_FATAL_FAILURE (key ("Down"));
        ASSERT_NO_FATAL_FAILURE (key ("Return"));
        ASSERT_TRUE (testenv::waitForWindows ("menu", 0, patienceMs).has_value()) << "the menu stays open";
    }

    // --- listening ----------------------------------------------------------------------
    double serverRate() const { return (double) client.sampleRate; }
    int64_t framesFor (double seconds) const { return (int64_t) std::llround (seconds * serverRate()); }

    // Lets the server's clock run on by a number of frames (the dummy server is not real
    // time: it can run slower than the wall clock on a loaded machine).
    void letRun (int64_t frames)
    {
        const auto until = client.framesDone() + frames;
        ASSERT_TRUE (testenv::pumpUntil ([&] { return client.framesDone() >= until; }, 5000.0 + 4000.0 * (double) frames / serverRate()))
            << "the JACK server stalled";
    }

    // The level of one frequency in the program's output over a stretch of the server's
    // frames, under a Hann window: a sine of amplitude a gives a.
    double levelAt (int side, int64_t from, int64_t count, double hz) const
    {
        return programjack::toneLevel ([this, side] (int64_t frame) { return client.returnedSample (side, frame); }, from, count, hz,
                                   serverRate());
    }

    // Of the 50 ms stretches from..to, how many hold a frequency at the level (within 3 %
    // of it, or below 0.002 for a level of 0), on both sides. A stretch that does not, where
    // the server dropped a period, is not judged: what came back there says nothing about
    // the program. Some must be judged.
    struct Count
    {
        int matching = 0, stretches = 0, excused = 0; // stretches: those judged

        bool judgedEnough() const { return stretches >= (stretches + excused) / 4 && stretches > 0; }
        juce::String excuses() const { return " (" + juce::String (excused) + " more not judged: the server dropped periods there)"; }
    };
    Count stretchesAt (int64_t from, int64_t to, double hz, double left, double right) const
    {
        Count count;
        const auto stretch = framesFor (0.05);
        for (auto start = from; start + stretch <= to; start += stretch)
        {
            bool ok = true;
            for (int side = 0; side < 2; ++side)
            {
                const auto expected = side == 0 ? left : right;
                const auto level = levelAt (side, start, stretch, hz);
                ok = ok && (expected == 0.0 ? level < 0.002 : std::abs (level - expected) < 0.03 * expected);
            }
            if (! ok && client.droppedAround (start, start + stretch, dropReportDelay()))
            {
                ++count.excused;
                continue;
            }
            ++count.stretches;
            count.matching += ok ? 1 : 0;
        }
        EXPECT_TRUE (count.judgedEnough()) << hz << " Hz: the server dropped periods in " << count.excused << " of "
                                           << count.stretches + count.excused << " stretches; too few are left to judge";
        return count;
    }

    // How long after a dropped period the server's report of it may reach the client.
    int64_t dropReportDelay() const { return framesFor (0.1); }

    testenv::FakeZenity zenity; // on PATH before the program starts: its save dialog
    SessionClient client;
    testenv::WindowId window = 0;
    testenv::BackgroundProgram* program = nullptr;
    juce::String programClient;
    const juce::File shots = juce::File (VELLORAN_RENDER_DIR).getChildFile ("session");
    int shotCount = 0;

    int64_t firstRecordingStart = 0; // the server's frame at which track 1 began to record
    juce::Image secondTrackChain;    // the PRE-TAPE panel as it shows track 2's chain
    int firstTrackSeconds = 0, secondTrackSeconds = 0; // whole seconds on tape, read from the counter
    juce::Colour chosenColour;                          // track 3's, from the settings
};

// The window "Velloran" appears, audio starts (the program's ports appear on the server), the
// musician's interface is wired to it, and the counter stands at zero.
void Session::startsWithAudio()
{
    program = &startProgram();
    const auto windows = waitForMainWindows (1);
    ASSERT_EQ (windows.size(), 1u);
    window = windows[0];

    static constexpr int ports = AudioDeviceController::numInputChannelsWanted + AudioDeviceController::numOutputChannelsWanted;
    ASSERT_TRUE (testenv::pumpUntil ([] { return programPorts().size() == ports; }, 20000.0))
        << "the program's ports: " << programPorts().joinIntoString (" ");
    programClient = programPorts()[0].upToFirstOccurrenceOf (":", false, false);

    ASSERT_TRUE (client.open ("velloran-session")) << client.error;
    ASSERT_EQ (client.connectTo (programClient.toStdString()),
               SessionClient::numFeeds + SessionClient::numReturns) << "could not wire up " << programClient;

    ASSERT_TRUE (testenv::pumpUntil ([&] { return testenv::focusedWindow() == window; }, patienceMs))
        << "the window manager did not give the window the keyboard";
    EXPECT_TRUE (testenv::pumpUntil ([this] { return counterSeconds() == std::optional<int> (0); }, patienceMs))
        << "the counter does not show 0:00";
    saveScreenshot ("started");
}

// The tempo typed into its field; track 1 armed for overdub with R, a tone recorded for
// three bars while it is heard, then played back from the start and heard from the tape.
void Session::recordsATone()
{
    // A click opens the field's editor (the field then looks different), which takes the digits.
    const auto closedField = renderTapeView ([] (TapeEngine&) {}, tapeLayout().bpmLabel);
    const auto fieldOnScreen = tapeLayout().bpmLabel + mainLayout().tapeView.getPosition();
    click (fieldOnScreen.getCentre());
    ASSERT_TRUE (testenv::pumpUntil ([&] { return differingPixels (grabWindowArea (fieldOnScreen), closedField) > 0; }, patienceMs))
        << "a click on the tempo field opens no editor";
    ASSERT_EQ (testenv::xdotool ({ "type", "--delay", "60", juce::String ((int) sessionBpm) }), 0);
    ASSERT_NO_FATAL_FAILURE (key ("Return"));
    const auto tempoField = renderTapeView ([] (TapeEngine& engine) { engine.setBpm (sessionBpm); }, tapeLayout().bpmLabel);
    int differences = -1;
    testenv::pumpUntil ([&]
    {
        const auto shown = grabWindowArea (fieldOnScreen);
        return (differences = differingPixels (shown, tempoField)) == 0;
    }, patienceMs);
    EXPECT_EQ (differences, 0) << "the tempo field does not show " << sessionBpm;

    const auto track1 = AppColours::getTrackColour (0);
    ASSERT_NO_FATAL_FAILURE (pressAndSee ("r", recordButtonFace (0, 0), track1, "R did not light track 1's overdub button"));

    for (const int feed : { 0, 1 })
        client.play (feed, { firstToneHz, (float) firstToneLevel });
    ASSERT_NO_FATAL_FAILURE (key ("space"));
    firstRecordingStart = client.framesDone();
    if (const auto shown = waitForPixel (playButtonFace(), track1))
        FAIL() << "Space did not light the play button: " << hex (*shown);

    const auto samplesPerBar = 4 * 60.0 / sessionBpm * serverRate();
    ASSERT_NO_FATAL_FAILURE (letRun ((int64_t) (3 * samplesPerBar)));
    saveScreenshot ("recording-track-1");

    // What is recorded is heard as it goes down: the tone at its level on both sides, through
    // a fader at 0 dB in the middle.
    const auto heard = mixerLaw::stripOutput ({ (float) firstToneLevel, (float) firstToneLevel }, mixerLaw::faderGain (0.0f), 0.0f);
    const auto recording = stretchesAt (firstRecordingStart + framesFor (0.3), client.framesDone() - framesFor (0.1), firstToneHz,
                                        heard.left, heard.right);
    EXPECT_GE (recording.matching, recording.stretches * 8 / 10)
        << recording.matching << " of " << recording.stretches << " stretches are heard while recording" << recording.excuses();

    ASSERT_NO_FATAL_FAILURE (pressAndSee ("space", playButtonFace(), juce::Colours::black, "Space did not stop the transport"));
    // The counter may still be catching up with the stop when the play button goes dark.
    std::optional<int> stoppedAt;
    ASSERT_TRUE (testenv::pumpUntil ([&] { return (stoppedAt = counterSeconds()).has_value(); }, patienceMs))
        << "the counter shows no time in the first minute";
    EXPECT_GE (*stoppedAt, 3) << "three bars at " << sessionBpm << " BPM last 4.8 s";
    firstTrackSeconds = *stoppedAt;

    // Disarmed again, and back to the start: the tape plays what was recorded.
    ASSERT_NO_FATAL_FAILURE (pressAndSee ("r", recordButtonFace (0, 0), juce::Colours::black, "R did not disarm track 1"));
    client.silenceAll();
    ASSERT_NO_FATAL_FAILURE (key ("shift+Left"));
    EXPECT_TRUE (testenv::pumpUntil ([this] { return counterSeconds() == std::optional<int> (0); }, patienceMs))
        << "Shift+Left with no loop marker does not locate to the start";

    ASSERT_NO_FATAL_FAILURE (key ("space"));
    const auto playbackStart = client.framesDone();
    ASSERT_NO_FATAL_FAILURE (letRun ((int64_t) samplesPerBar));
    const auto playback = stretchesAt (playbackStart + framesFor (0.3), client.framesDone() - framesFor (0.1), firstToneHz,
                                       heard.left, heard.right);
    ASSERT_NO_FATAL_FAILURE (key ("space"));
    EXPECT_GE (playback.matching, playback.stretches * 8 / 10)
        << playback.matching << " of " << playback.stretches << " stretches play the tone back from the tape" << playback.excuses();
    saveScreenshot ("track-1-recorded");
}

// Track 2 selected with Down; in the PRE-TAPE panel its input set to "Stereo 3/4" from the
// box's menu, a Delay and a Filter added from the "+" menu; tone bursts on inputs 3 and 4
// recorded through them while inputs 1 and 2 play something else.
void Session::recordsThroughAChain()
{
    ASSERT_NO_FATAL_FAILURE (key ("Down"));

    const auto panelArea = mainLayout().panels;
    const auto viewport = panelArea.reduced (ChainGeometry::panelMargin);
    const auto inViewport = [viewport] (juce::Rectangle<int> r) { return (r + viewport.getPosition()).getCentre(); };
    const auto inputBox = ChainGeometry::layoutInputStrip (ChainGeometry::layoutStrip (true, {}, viewport.getWidth(), viewport.getHeight()).height).sourceBox;

    click (inViewport (inputBox));
    ASSERT_NO_FATAL_FAILURE (chooseFromMenu (2)); // Stereo 1/2, Stereo 3/4, ...

    std::vector<int> types;
    for (const auto& [type, item] : { std::pair { ModuleType::delay, 7 }, std::pair { ModuleType::filter, 1 } })
    {
        const auto strip = ChainGeometry::layoutStrip (true, { types.data(), types.size() }, viewport.getWidth(), viewport.getHeight());
        click (inViewport (strip.addButton));
        ASSERT_NO_FATAL_FAILURE (chooseFromMenu (item));
        types.push_back ((int) type);
    }

    // The panel as it should look: track 2's chain with the Delay and the Filter, fed from
    // inputs 3 and 4 of a device with the program's input names.
    TapeEngine model;
    model.setBpm (sessionBpm);
    auto& expected = secondTrackChain;
    expected = renderChainPanel (model, [&model] (ChainPanel& panel)
    {
        panel.setTrackIndex (1);
        juce::StringArray names;
        for (int c = 1; c <= AudioDeviceController::numInputChannelsWanted; ++c)
            names.add ("capture_" + juce::String (c));
        panel.setInputSources (TapeEngine::buildInputSourceList (names));
        model.setInputSource (1, secondTrackSource);
        model.addModule (panel.getShownChain(), ModuleType::delay);
        model.addModule (panel.getShownChain(), ModuleType::filter);
    });
    const auto differences = waitForPanels (expected);
    saveScreenshot ("track-2-chain");
    EXPECT_LT (differences, 40) << "the PRE-TAPE panel does not show track 2 with Stereo 3/4, a Delay and a Filter";
    testenv::saveRender (expected, "session-expected-pre-tape");

    // Record: the bursts on inputs 3 and 4, another tone on 1 and 2 that must stay out.
    ASSERT_NO_FATAL_FAILURE (pressAndSee ("r", recordButtonFace (1, 0), AppColours::getTrackColour (1), "R did not arm track 2"));
    for (const int feed : { 0, 1 })
        client.play (feed, { punchToneHz, (float) punchToneLevel });
    const auto burstPeriod = framesFor (burstPeriodSeconds);
    for (const int feed : { 2, 3 })
        client.play (feed, { burstHz, (float) burstLevel, framesFor (burstSeconds), burstPeriod });

    ASSERT_NO_FATAL_FAILURE (key ("shift+Left"));
    ASSERT_NO_FATAL_FAILURE (key ("space"));
    const auto start = client.framesDone();
    ASSERT_NO_FATAL_FAILURE (letRun (framesFor (3.5 * burstPeriodSeconds)));
    ASSERT_NO_FATAL_FAILURE (key ("space"));
    const auto end = client.framesDone();
    if (const auto shown = waitForPixel (playButtonFace(), juce::Colours::black))
        FAIL() << "Space did not stop the transport: " << hex (*shown);
    std::optional<int> stoppedAt;
    ASSERT_TRUE (testenv::pumpUntil ([&] { return (stoppedAt = counterSeconds()).has_value(); }, patienceMs))
        << "the counter shows no time in the first minute";
    secondTrackSeconds = *stoppedAt;
    ASSERT_NO_FATAL_FAILURE (pressAndSee ("r", recordButtonFace (1, 0), juce::Colours::black, "R did not disarm track 2"));
    client.silenceAll();
    saveScreenshot ("track-2-recorded");

    // What was heard while recording: each burst through the Filter at the Delay's dry share,
    // its echo one Delay time later at the wet share, nothing in between, and the tone of
    // inputs 1 and 2 nowhere.
    const auto delaySeconds = model.getEffectiveDelayTime (ChainHandle::track (1), 0) / 1000.0;
    const auto mix = model.getDelayMix (ChainHandle::track (1), 0);
    const auto filtered = burstLevel * bandFilterGain (burstHz, serverRate());
    const auto stretch = framesFor (0.06), lead = framesFor (0.02);
    int bursts = 0, right = 0;
    for (auto onset = (start / burstPeriod + 1) * burstPeriod; onset + framesFor (delaySeconds + 0.2) < end; onset += burstPeriod, ++bursts)
    {
        bool ok = true;
        for (int side = 0; side < 2; ++side)
        {
            const auto dry = levelAt (side, onset + lead, stretch, burstHz);
            const auto between = levelAt (side, onset + framesFor (burstSeconds + 0.1), stretch, burstHz);
            const auto echo = levelAt (side, onset + framesFor (delaySeconds) + lead, stretch, burstHz);
            ok = ok && std::abs (dry - filtered * (1.0 - mix)) < 0.05 * filtered && between < 0.02 * filtered
                 && std::abs (echo - filtered * mix) < 0.05 * filtered;
            if (! ok)
                std::cout << "burst at " << onset << " side " << side << ": " << dry << " then " << between << " then echo "
                          << echo << " (expected " << filtered * (1.0 - mix) << ", 0, " << filtered * mix << ")\n";
        }
        right += ok ? 1 : 0;
    }
    EXPECT_GE (bursts, 2);
    EXPECT_GE (right, bursts - 1) << right << " of " << bursts << " bursts heard filtered with their echo";
    const auto stray = stretchesAt (start + framesFor (0.3), end - framesFor (0.1), punchToneHz, 0.0, 0.0);
    EXPECT_GE (stray.matching, stray.stretches * 9 / 10) << "inputs 1 and 2 are heard on track 2: " << stray.matching << " of "
                                                        << stray.stretches << " stretches are free of them" << stray.excuses();
}

// A loop marker set at beat 8; played from the start with track 1 armed for replace while
// the tape runs: the replace starts on the next bar line, the playhead jumps back at the
// marker (the counter never gets past it), and the jump ends the punch-in.
void Session::loopsAndPunchesIn()
{
    ASSERT_NO_FATAL_FAILURE (key ("Up"));
    ASSERT_NO_FATAL_FAILURE (key ("shift+Left"));
    // Each Right steps from where the tape is, which the audio thread sets once it takes
    // the step before: pressed at a hand's pace, as the server's clock runs on.
    for (int beat = 0; beat < loopMarkerBeat; ++beat)
    {
        ASSERT_NO_FATAL_FAILURE (key ("Right"));
        ASSERT_NO_FATAL_FAILURE (letRun (framesFor (0.1)));
    }
    const auto markerButton = inTapeView (juce::Point<int> (tapeLayout().markerButton.getCentreX(), tapeLayout().markerButton.getY() + 4));
    const auto track1 = AppColours::getTrackColour (0);
    ASSERT_NO_FATAL_FAILURE (pressAndSee ("l", markerButton, track1, "L did not set a loop marker at the playhead"));
    saveScreenshot ("loop-marker");

    ASSERT_NO_FATAL_FAILURE (key ("shift+Left"));
    EXPECT_TRUE (testenv::pumpUntil ([this] { return counterSeconds() == std::optional<int> (0); }, patienceMs))
        << "Shift+Left does not go back to the start before the only marker";
    for (const int feed : { 0, 1 })
        client.play (feed, { punchToneHz, (float) punchToneLevel });
    ASSERT_NO_FATAL_FAILURE (key ("space"));
    const auto start = client.framesDone();
    ASSERT_NO_FATAL_FAILURE (key ("shift+r"));
    if (const auto shown = waitForPixel (recordButtonFace (0, 1), track1, 3000.0))
        ADD_FAILURE() << "Shift+R did not light track 1's replace button: " << hex (*shown);

    const auto samplesPerBeat = 60.0 / sessionBpm * serverRate();
    const auto loopFrames = (int64_t) (loopMarkerBeat * samplesPerBeat);
    ASSERT_NO_FATAL_FAILURE (letRun (2 * loopFrames + framesFor (0.8)));
    ASSERT_NO_FATAL_FAILURE (key ("space"));
    const auto end = client.framesDone();
    client.silenceAll();
    saveScreenshot ("looped");

    const auto loopSeconds = loopMarkerBeat * 60.0 / sessionBpm;
    // The counter may still be catching up with the stop when the play button goes dark.
    std::optional<int> stoppedAt;
    ASSERT_TRUE (testenv::pumpUntil ([&] { return (stoppedAt = counterSeconds()).has_value(); }, patienceMs))
        << "the counter shows no time in the first minute";
    EXPECT_LE (*stoppedAt, (int) loopSeconds) << "played " << (double) (end - start) / serverRate() << " s from the start, the loop is "
                                              << loopSeconds << " s long";
    if (const auto shown = waitForPixel (recordButtonFace (0, 1), juce::Colours::black))
        ADD_FAILURE() << "the loop jump did not end the replace pass: " << hex (*shown);

    // Heard: the first bar from the tape, the second replaced by what inputs 1 and 2 play,
    // and so on round the loop: the punch tone and the first tone take turns, a bar each.
    const auto heardFirst = mixerLaw::stripOutput ({ (float) firstToneLevel, (float) firstToneLevel }, mixerLaw::faderGain (0.0f), 0.0f);
    const auto heardPunch = mixerLaw::stripOutput ({ (float) punchToneLevel, (float) punchToneLevel }, mixerLaw::faderGain (0.0f), 0.0f);
    const auto first = stretchesAt (start + framesFor (0.3), end - framesFor (0.1), firstToneHz, heardFirst.left, heardFirst.right);
    const auto punch = stretchesAt (start + framesFor (0.3), end - framesFor (0.1), punchToneHz, heardPunch.left, heardPunch.right);
    // Without the jump the first tone would fill all but one bar of the pass.
    EXPECT_GE (punch.matching, punch.stretches * 35 / 100) << punch.matching << " of " << punch.stretches << " stretches hold the punch-in" << punch.excuses();
    EXPECT_GE (first.matching, first.stretches * 35 / 100) << first.matching << " of " << first.stretches << " stretches hold the first tone" << first.excuses();

    // Back on track 2, whose chain the PRE-TAPE panel shows again, and on to the loop marker
    // (Shift + Right; from its own beat there is none further and the tape stays there): the
    // picture of the session so far (scripts/screenshot.sh takes it for the README).
    ASSERT_NO_FATAL_FAILURE (key ("Down"));
    EXPECT_LT (waitForPanels (secondTrackChain), 40) << "Down does not bring back track 2's chain";
    ASSERT_NO_FATAL_FAILURE (pressAndSee ("shift+Right", markerButton, AppColours::getTrackColour (1),
                                          "Shift+Right does not go to the loop marker"));
    EXPECT_EQ (counterSeconds(), std::optional<int> ((int) loopSeconds));
    saveScreenshot ("recorded-lanes-and-chain");
}

// In MIXER, track 2's fader pulled all the way down and track 1's pan knob turned fully to
// the left, each end read from what the strip shows; in SEND 1, a Reverb added from the "+"
// menu, and back in MIXER track 2's SEND 1 knob turned all the way up.
void Session::mixesThroughASend()
{
    ASSERT_NO_FATAL_FAILURE (key ("2"));
    const auto panelArea = mainLayout().panels;
    const auto viewport = mixerViewportBounds (panelArea.getWidth(), panelArea.getHeight()) + panelArea.getPosition();
    const auto mixer = layoutTrackMixer (viewport.getWidth(), viewport.getHeight());
    const auto onScreen = [this, viewport] (juce::Point<int> inContent)
    {
        return testenv::clientArea (window).getPosition() + viewport.getPosition() + inContent;
    };
    // Pressed, moved in a few steps as a hand moves, released. Beyond a control's end its
    // value stays at the end.
    const auto drag = [&] (juce::Point<int> from, juce::Point<int> by)
    {
        juce::StringArray steps;
        const auto start = onScreen (from);
        steps.addArray ({ "mousemove", juce::String (start.x), juce::String (start.y), "mousedown", "1" });
        for (int step = 1; step <= 6; ++step)
        {
            const auto at = start + by * step / 6;
            steps.addArray ({ "sleep", "0.03", "mousemove", juce::String (at.x), juce::String (at.y) });
        }
        steps.addArray ({ "mouseup", "1" });
        ASSERT_EQ (testenv::xdotool (steps), 0);
    };

    testenv::pumpFor (300);
    saveScreenshot ("mixer");
    const auto& fader = mixer.tracks[1].fader;
    ASSERT_NO_FATAL_FAILURE (drag (fader.getCentre(), { 0, 400 }));
    ASSERT_NO_FATAL_FAILURE (drag (mixer.tracks[0].panKnob.getCentre(), { -150, 150 }));

    ASSERT_NO_FATAL_FAILURE (key ("3"));
    const auto sendViewport = panelArea.reduced (ChainGeometry::panelMargin);
    const auto addButton = ChainGeometry::layoutStrip (false, {}, sendViewport.getWidth(), sendViewport.getHeight()).addButton;
    click ((addButton + sendViewport.getPosition()).getCentre());
    ASSERT_NO_FATAL_FAILURE (chooseFromMenu (8)); // Filter, EQ, ..., Delay, Reverb

    TapeEngine model;
    const auto expectedSend = renderChainPanel (model, [&model] (ChainPanel& panel)
    {
        panel.setSendIndex (0);
        model.addModule (panel.getShownChain(), ModuleType::reverb);
    });
    auto differences = waitForPanels (expectedSend);
    saveScreenshot ("send-1-reverb");
    EXPECT_LT (differences, 40) << "SEND 1 does not show a Reverb";

    ASSERT_NO_FATAL_FAILURE (key ("2"));
    testenv::pumpFor (300);
    ASSERT_NO_FATAL_FAILURE (drag (mixer.sends[0].knobs[1].getCentre(), { 0, -400 }));

    const auto expectedMixer = renderMixedMixer();
    differences = waitForPanels (expectedMixer);
    saveScreenshot ("mixed");
    testenv::saveRender (expectedMixer, "session-expected-mixer");
    EXPECT_LT (differences, 40) << "the mixer does not show track 2 at " << mixerLaw::lowestFaderDb
                                << " dB, track 1 panned left and track 2 sent fully to SEND 1";
}

// The Export button of the EXPORT block, a file named in the save dialog, "Export Complete";
// sox reads the file: WAV at the block's rate and depth, as long as the longest track and
// the tail; the first tone on the left only at its level, the punch-in on the bar lines,
// track 2's bursts at the fader's level with the Delay's echo, and the Reverb ringing after
// each burst.
void Session::exportsTheMix()
{
    const auto panelArea = mainLayout().panels;
    const auto viewport = mixerViewportBounds (panelArea.getWidth(), panelArea.getHeight()) + panelArea.getPosition();
    const auto mixer = layoutTrackMixer (viewport.getWidth(), viewport.getHeight());
    const auto folder = juce::File (VELLORAN_RENDER_DIR).getChildFile ("session-export");
    folder.deleteRecursively();
    ASSERT_TRUE (folder.createDirectory());
    zenity.choose (folder.getChildFile ("session mix"));

    click ((mixer.exportBlock.exportButton + viewport.getPosition()).getCentre());
    const auto alert = testenv::waitForWindows ("Export Complete", 1, 60000.0);
    saveScreenshot ("exported");
    ASSERT_TRUE (alert.has_value()) << "no \"Export Complete\"; the folder holds: " << testenv::namesIn (folder);
    ASSERT_NO_FATAL_FAILURE (key ("Return"));
    EXPECT_TRUE (testenv::waitForWindows ("Export Complete", 0).has_value()) << "Return does not close the alert";

    // What the EXPORT block shows on a fresh start.
    const ExportSettings shown;
    const auto file = folder.getChildFile ("session mix.wav");
    ASSERT_EQ (testenv::namesIn (folder), "session mix.wav");
    EXPECT_EQ (testenv::soxInfo (file, "-t"), "wav");
    const auto audio = testenv::readWithSox (file);
    ASSERT_TRUE (audio.has_value());
    const auto rate = shown.sampleRate;
    EXPECT_EQ (audio->rate, rate);
    EXPECT_EQ (audio->bits, shown.bitDepth);
    ASSERT_EQ (audio->channels, 2);
    // The mix lasts to the last sound on tape, then the tail: the first tone sounds to the
    // end of track 1, and no tape goes past the later of the two stops.
    const auto longest = std::max (firstTrackSeconds, secondTrackSeconds) + 1;
    EXPECT_GE (audio->frames(), (int64_t) ((firstTrackSeconds + shown.tailSeconds) * rate));
    EXPECT_LE (audio->frames(), (int64_t) std::ceil ((longest + shown.tailSeconds) * rate));

    const auto frame = [rate] (double seconds) { return (int64_t) std::llround (seconds * rate); };
    const auto level = [&] (int side, double from, double seconds, double hz)
    {
        const auto& samples = audio->samples[(size_t) side];
        return programjack::toneLevel ([&samples] (int64_t n) { return n >= 0 && n < (int64_t) samples.size() ? samples[(size_t) n] : 0.0f; },
                                   frame (from), frame (seconds), hz, rate);
    };

    // Track 1: the first tone in the first bar and after the loop marker, the punch-in in
    // between, all on the left: the balance turned fully left takes the right side away.
    const auto bar = 4 * 60.0 / sessionBpm;
    const auto first = mixerLaw::stripOutput ({ (float) firstToneLevel, (float) firstToneLevel }, mixerLaw::faderGain (0.0f), -1.0f);
    const auto punch = mixerLaw::stripOutput ({ (float) punchToneLevel, (float) punchToneLevel }, mixerLaw::faderGain (0.0f), -1.0f);
    struct Stretch
    {
        double from, to, hz;
        mixerLaw::StereoSample expected;
    };
    const Stretch stretches[] = {
        { 0.05, bar - 0.05, firstToneHz, first },     { 0.05, bar - 0.05, punchToneHz, {} },
        { bar + 0.05, 2 * bar - 0.05, punchToneHz, punch }, { bar + 0.05, 2 * bar - 0.05, firstToneHz, {} },
        { 2 * bar + 0.05, firstTrackSeconds - 0.05, firstToneHz, first },
    };
    for (const auto& stretch : stretches)
    {
        int count = 0, right = 0;
        juce::String firstWrong;
        for (auto from = stretch.from; from + 0.05 <= stretch.to; from += 0.05, ++count)
        {
            bool ok = true;
            for (int side = 0; side < 2; ++side)
            {
                const auto expected = (double) (side == 0 ? stretch.expected.left : stretch.expected.right);
                const auto measured = level (side, from, 0.05, stretch.hz);
                const auto sideOk = expected == 0.0 ? measured < 0.002 : std::abs (measured - expected) < 0.02 * expected;
                if (! sideOk && firstWrong.isEmpty())
                    firstWrong << from << " s, side " << side << ": " << measured << " where " << expected << " belongs";
                ok = ok && sideOk;
            }
            right += ok ? 1 : 0;
        }
        EXPECT_GE (right, count * 8 / 10) << stretch.hz << " Hz from " << stretch.from << " s to " << stretch.to << " s: " << right
                                          << " of " << count << " stretches right; first wrong at " << firstWrong;
    }

    // Track 2, heard on the right, where track 1 is not: each burst begins at its fader's
    // level through the Filter at the Delay's dry share, with as much again from SEND 1 at
    // the Reverb's dry share (its wet part has not begun yet); its echo comes a Delay time
    // later at the wet share (over what is left of the Reverb by then); and between the two
    // the Reverb rings, fading, where the tape holds nothing.
    TapeEngine model;
    model.setBpm (sessionBpm);
    model.addModule (ChainHandle::track (1), ModuleType::delay);
    model.addModule (ChainHandle::send (0), ModuleType::reverb);
    const auto delaySeconds = model.getEffectiveDelayTime (ChainHandle::track (1), 0) / 1000.0;
    const auto delayMix = (double) model.getDelayMix (ChainHandle::track (1), 0);
    const auto reverbMix = (double) model.getReverbMix (ChainHandle::send (0), 0);
    const auto trackGain = (double) mixerLaw::faderGain (mixerLaw::lowestFaderDb);
    const auto throughSend = 1.0 + 1.0 * (1.0 - reverbMix);
    const auto burstStart = burstLevel * bandFilterGain (burstHz, rate) * trackGain * throughSend * (1.0 - delayMix);
    const auto echoStart = burstLevel * bandFilterGain (burstHz, rate) * trackGain * throughSend * delayMix;

    const auto& right = audio->samples[1];
    const auto end = (int64_t) right.size() - frame (shown.tailSeconds);
    int bursts = 0, heard = 0;
    juce::String report;
    for (int64_t n = frame (0.05); n < end - frame (delaySeconds + 0.1); ++n)
    {
        // An onset: the first sample well above anything in the 50 ms before its first
        // cycle (the 2 ms before it).
        if (std::abs (right[(size_t) n]) < 0.5 * burstStart)
            continue;
        float before = 0.0f;
        for (auto m = n - frame (0.05); m < n - frame (0.002); ++m)
            before = std::max (before, std::abs (right[(size_t) m]));
        if (before > 0.3 * burstStart)
            continue;

        ++bursts;
        const auto onset = (double) n / rate;
        const auto dry = level (1, onset + 0.002, 0.02, burstHz);
        const auto ringing = level (1, onset + burstSeconds + 0.1, 0.1, burstHz);
        const auto laterRinging = level (1, onset + burstSeconds + 0.2, 0.1, burstHz);
        const auto beforeEcho = level (1, onset + delaySeconds - 0.022, 0.02, burstHz);
        const auto echo = level (1, onset + delaySeconds + 0.002, 0.02, burstHz);
        const bool ok = std::abs (dry - burstStart) < 0.03 * burstStart && ringing > 0.02 * burstStart
                        && laterRinging < ringing && std::abs (echo - echoStart) < 0.03 * echoStart + 2.0 * beforeEcho;
        heard += ok ? 1 : 0;
        report << "burst at " << onset << " s: " << dry << " (" << burstStart << "), ringing " << ringing << " then " << laterRinging
               << ", echo " << beforeEcho << " -> " << echo << " (+" << echoStart << ")\n";
        n += frame (burstPeriodSeconds / 2);
    }
    EXPECT_GE (bursts, 2) << report;
    EXPECT_GE (heard, bursts - 1) << report;
}

// The gear opens the settings; track 3's colour gets another green through the colour
// selector's fields, the export format becomes AIFF; Escape closes them. The settings file
// holds both at once, track 3's lane shows its new colour and the EXPORT block says AIFF.
void Session::changesTheSettings()
{
    const auto defaultColour = AppColours::getTrackColour (2);
    if (const auto shown = waitForPixel (autoSegmentFace (2), defaultColour))
        FAIL() << "track 3's AUTO segment does not show its colour: " << hex (*shown);

    click (mainLayout().settingsButton.getCentre());
    const auto settings = testenv::waitForWindows ("Settings", 1);
    ASSERT_TRUE (settings.has_value()) << "the gear does not open the settings";
    const auto settingsWindow = settings->front();
    ASSERT_TRUE (testenv::waitUntilSettled (settingsWindow));
    ASSERT_TRUE (testenv::pumpUntil ([&] { return testenv::focusedWindow() == settingsWindow; }, patienceMs));
    saveScreenshot ("settings");

    // The window draws its own frame round the content: as much on each side and below,
    // the title bar above.
    const auto area = testenv::clientArea (settingsWindow);
    const auto border = (area.getWidth() - AppSettingsComponent::width) / 2;
    const auto content = area.getPosition() + juce::Point<int> (border, area.getHeight() - AppSettingsComponent::height - border);
    const auto clickInSettings = [&content] (juce::Point<int> point)
    {
        const auto at = content + point;
        testenv::run ({ "xdotool", "mousemove", juce::String (at.x), juce::String (at.y), "click", "1" });
    };
    const auto sectionWidth = AppSettingsComponent::width - 56;
    const juce::Point<int> userSection { 28, 56 }, exportSection { 28, 326 };

    // The swatch opens the selector in a call-out that takes the keyboard; Tab goes to its
    // green field.
    clickInSettings (userSection + layoutUserSection (sectionWidth).colourButtons[2].getCentre());
    // Neither a focus query that gave no answer (0) nor the window manager's own hidden window,
    // which holds the focus between two windows, is the selector.
    testenv::WindowId selector = 0;
    ASSERT_TRUE (testenv::pumpUntil ([&]
    {
        selector = testenv::focusedWindow();
        return selector != 0 && selector != settingsWindow && selector != window && testenv::isViewable (selector);
    }, patienceMs)) << "the swatch opens no colour selector (the focus is on window " << (juce::int64) selector << ")";
    ASSERT_TRUE (testenv::waitUntilSettled (selector)) << "the colour selector does not settle";
    ASSERT_TRUE (testenv::pumpUntil ([&] { return testenv::focusedWindow() == selector; }, patienceMs))
        << "the colour selector does not keep the keyboard";
    ASSERT_NO_FATAL_FAILURE (key ("Tab"));
    ASSERT_NO_FATAL_FAILURE (key ("ctrl+a"));
    constexpr juce::uint8 newGreen = 0x20;
    ASSERT_EQ (testenv::xdotool ({ "type", "--delay", "60", juce::String::toHexString (newGreen) }), 0);
    ASSERT_NO_FATAL_FAILURE (key ("Return"));
    testenv::pumpFor (300);
    saveScreenshot ("colour-selector");
    ASSERT_NO_FATAL_FAILURE (key ("Escape"));
    ASSERT_TRUE (testenv::pumpUntil ([&] { return testenv::focusedWindow() == settingsWindow; }, patienceMs))
        << "Escape does not close the colour selector";

    // JUCE's own list of the box: the current format is highlighted, Down goes to the next.
    clickInSettings (exportSection + SettingsSection::layoutBoxGrid (sectionWidth).boxes[0].getCentre());
    ASSERT_NO_FATAL_FAILURE (chooseFromMenu (1));
    saveScreenshot ("settings-changed");
    ASSERT_NO_FATAL_FAILURE (key ("Escape"));
    ASSERT_TRUE (testenv::waitForWindows ("Settings", 0).has_value()) << "Escape does not close the settings";

    chosenColour = juce::Colour (defaultColour.getRed(), newGreen, defaultColour.getBlue(), defaultColour.getAlpha());
    EXPECT_EQ (storedValue ("exportFormatId"), juce::String (storedFormatId (ExportFormat::aiff)));
    EXPECT_EQ (storedValue ("trackColour2").getLargeIntValue(), (juce::int64) (juce::int32) chosenColour.getARGB())
        << "stored: " << hex ((juce::uint32) storedValue ("trackColour2").getLargeIntValue());

    if (const auto shown = waitForPixel (autoSegmentFace (2), chosenColour))
        ADD_FAILURE() << "track 3's lane does not show its new colour: " << hex (*shown);

    // The mixer as it should look with what the file now holds: track 3's strip in its new
    // colour, AIFF in the EXPORT block.
    AppSettings::getInstance().configureStorage();
    const auto differences = waitForPanels (renderMixedMixer());
    saveScreenshot ("settings-applied");
    EXPECT_LT (differences, 40) << "the mixer does not show AIFF and track 3's new colour";
}

// Closed with the title bar's close button: the program ends by itself with status 0, its
// client is gone from the server, and its settings file holds the audio device it used and
// what was set in the settings.
void Session::closesPolitely()
{
    ASSERT_TRUE (testenv::closePolitely (window));
    const auto status = program->waitForExit (30000.0);
    ASSERT_TRUE (status.has_value()) << "still running 30 s after the close";
    EXPECT_EQ (*status, 0);
    window = 0;
    EXPECT_TRUE (testenv::pumpUntil ([] { return programPorts().isEmpty(); }, patienceMs)) << "a client is left on the server";

    const auto settings = juce::parseXML (AppSettings::getSettingsFile());
    ASSERT_NE (settings, nullptr) << "no settings file was written";
    // The server's default device: the device manager's state of it, which may be empty.
    EXPECT_NE (settings->getChildByAttribute ("name", "audioDeviceState"), nullptr) << "the audio device is not stored";
    EXPECT_EQ (storedValue ("exportFormatId"), juce::String (storedFormatId (ExportFormat::aiff)));
    EXPECT_EQ (storedValue ("trackColour2").getLargeIntValue(), (juce::int64) (juce::int32) chosenColour.getARGB());
}

TEST_F (Session, AMusicianRecordsLoopsPunchesInMixesExportsSetsAndCloses)
{
    ASSERT_NO_FATAL_FAILURE (startsWithAudio());
    ASSERT_NO_FATAL_FAILURE (recordsATone());
    ASSERT_NO_FATAL_FAILURE (recordsThroughAChain());
    ASSERT_NO_FATAL_FAILURE (loopsAndPunchesIn());
    ASSERT_NO_FATAL_FAILURE (mixesThroughASend());
    ASSERT_NO_FATAL_FAILURE (exportsTheMix());
    ASSERT_NO_FATAL_FAILURE (changesTheSettings());
    ASSERT_NO_FATAL_FAILURE (closesPolitely());
}
