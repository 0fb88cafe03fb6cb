/*
 * Drives the main component's keyboard shortcuts through its keyPressed handler and checks their
 * effect on the engine and the view. A snapshot of everything a shortcut may touch is taken before
 * and after each key. A table of cases gives a setup, the key, whether it is used and the change
 * expected to that snapshot, and each case runs on a fresh component. Further tables and tests
 * cover record arming with the transport playing or stopped, the suppression of held-key repeats
 * by KeyRepeatFilter, the help text, and beat steps that must land on the same sample where the
 * audio thread counts each beat.
 */
#include "MainComponentRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace
{
// Everything a shortcut may change, read after the key.
struct Fields
{
    // Counting in counts as running, so a start that begins with a count-in still passes.
    bool running = false;     // playing or counting in
    // Read straight from the engine's atomic, so a locate the audio thread has not yet taken is
    // still seen.
    double locatedTo = -1.0;  // the locate request posted to the audio thread, -1 for none
    bool metronome = false;
    int soloTrack = -1;
    std::array<bool, numTracks> muted {};
    // Stored as ints via toInt so they can be compared and printed.
    std::array<int, numTracks> recordModes {}, pendingModes {};
    int markerCount = 0;
    int panel = 0;
    int selectedTrack = 0;

    // Defaulted equality compares every field, so a change to any field the case does not expect
    // fails the case.
    bool operator== (const Fields&) const = default;
};

// Lets gtest print both snapshots when an equality check on them fails.
std::ostream& operator<< (std::ostream& out, const Fields& f)
{
    out << "running " << f.running << ", located to " << f.locatedTo << ", metronome " << f.metronome << ", solo "
        << f.soloTrack << ", muted";
    for (auto m : f.muted)
        out << ' ' << m;
    out << ", modes";
    // Each track's record mode and pending mode are printed as a pair.
    for (size_t t = 0; t < f.recordModes.size(); ++t)
        out << ' ' << f.recordModes[t] << '/' << f.pendingModes[t];
    return out << ", markers " << f.markerCount << ", panel " << f.panel << ", track " << f.selectedTrack;
}

// Reads every field of the snapshot in one place, so the before and after snapshots are taken the
// same way.
Fields readFields (MainComponent& main)
{
    auto& engine = main.getEngine();
    Fields f;
    f.running = engine.isPlaying() || engine.isCountingIn();
    f.locatedTo = engine.locateRequest.load();
    f.metronome = engine.isMetronomeEnabled();
    f.soloTrack = engine.soloTrack.load();
    for (int t = 0; t < numTracks; ++t)
    {
        f.muted[(size_t) t] = engine.isMuted (t);
        f.recordModes[(size_t) t] = toInt (engine.getRecordMode (t));
        f.pendingModes[(size_t) t] = toInt (engine.getPendingRecordMode (t));
    }
    f.markerCount = engine.loopMarkerCount.load();
    f.panel = main.getActivePanel();
    f.selectedTrack = main.getTapeView().getSelectedTrack();
    return f;
}

const juce::ModifierKeys none {};
const juce::ModifierKeys shift { juce::ModifierKeys::shiftModifier };
const juce::ModifierKeys ctrl { juce::ModifierKeys::ctrlModifier };
const juce::ModifierKeys alt { juce::ModifierKeys::altModifier };

// A key as the window system reports it: a letter's code is the character typed.
juce::KeyPress key (int code, juce::ModifierKeys mods = none) { return { code, mods, (juce::juce_wchar) code }; }
// Arrow keys type no character, so their text character is 0.
juce::KeyPress arrow (int code, juce::ModifierKeys mods = none) { return { code, mods, 0 }; }

using Setup = std::function<void (MainComponentRig&)>;
using Change = std::function<void (Fields&)>;

// One table row. Its setup runs on a fresh component before the snapshot is taken.
struct ShortcutCase
{
    const char* name;
    juce::KeyPress key;
    Setup setup;
    bool used;
    // Edits a copy of the before snapshot into the state expected after the key, so each case
    // names only the fields it changes.
    Change expected; // applied to the fields as they were before the key
};

// With the fixture's 48 kHz and 120 BPM this is 24000 samples.
constexpr double beat = MainComponentRig::samplesPerBeat;

// moveTo runs a one-sample block, so the locate is taken before the snapshot and locatedTo reads
// -1.
Setup at (double beats) { return [beats] (MainComponentRig& rig) { rig.moveTo (beats * beat); }; }
// The locate is taken before the start, so play begins at the given beat.
Setup playingAt (double beats)
{
    return [beats] (MainComponentRig& rig) { rig.moveTo (beats * beat); rig.engine().startTransport(); };
}
// Each marker is placed by moving to its beat and toggling there, and the playhead then moves on
// to the given position in beats.
Setup markersAt (std::vector<double> beats, double position)
{
    return [beats, position] (MainComponentRig& rig)
    {
        for (auto b : beats)
            rig.putMarkerAt (b);
        rig.moveTo (position * beat);
    };
}
Setup selected (int track) { return [track] (MainComponentRig& rig) { rig.main->getTapeView().setSelectedTrack (track); }; }
Setup panelShown (int panel) { return [panel] (MainComponentRig& rig) { rig.main->showPanel (panel); }; }
// Runs a before b, for cases that need a selection and an engine state together.
Setup both (Setup a, Setup b) { return [a, b] (MainComponentRig& rig) { a (rig); b (rig); }; }
const Setup idle = [] (MainComponentRig&) {};
const Change nothing = [] (Fields&) {};
Change locatedTo (double samples) { return [samples] (Fields& f) { f.locatedTo = samples; }; }

// Left goes to the start of the current beat, or to the beat before when the playhead is already
// on one. At 1.5 beats (36000 samples) that is 24000, and it gives the same at 2 beats (48000).
// Left never goes below 0. S and M take the selected track and accept Shift, Caps Lock and Ctrl.
// The digits, T, L and E turn down any modifier. Solo holds one track, so S on another track moves
// the solo there.
const ShortcutCase shortcutCases[] = {
    { "Space starts the transport", key (' '), idle, true, [] (Fields& f) { f.running = true; } },
    { "Space stops it", key (' '), playingAt (0), true, [] (Fields& f) { f.running = false; } },
    { "Space with Shift", key (' ', shift), idle, true, [] (Fields& f) { f.running = true; } },

    { "Left at 0 stays at 0", arrow (juce::KeyPress::leftKey), idle, true, locatedTo (0) },
    { "Left inside a beat goes to its start", arrow (juce::KeyPress::leftKey), at (1.5), true, locatedTo (beat) },
    { "Left on a beat goes to the one before", arrow (juce::KeyPress::leftKey), at (2), true, locatedTo (beat) },
    { "Left with Ctrl and Alt steps a beat", arrow (juce::KeyPress::leftKey, ctrl.withFlags (juce::ModifierKeys::altModifier)),
      at (1.5), true, locatedTo (beat) },
    { "Right at 0", arrow (juce::KeyPress::rightKey), idle, true, locatedTo (beat) },
    { "Right on a beat goes to the next", arrow (juce::KeyPress::rightKey), at (1), true, locatedTo (2 * beat) },
    { "Right inside a beat", arrow (juce::KeyPress::rightKey), at (1.5), true, locatedTo (2 * beat) },
    { "Right while playing", arrow (juce::KeyPress::rightKey), playingAt (1), true, locatedTo (2 * beat) },

    { "Shift+Left to the marker before", arrow (juce::KeyPress::leftKey, shift), markersAt ({ 2, 4 }, 5), true, locatedTo (4 * beat) },
    { "Shift+Left with none before goes to 0", arrow (juce::KeyPress::leftKey, shift), markersAt ({ 4 }, 3), true, locatedTo (0) },
    { "Shift+Right to the marker after", arrow (juce::KeyPress::rightKey, shift), markersAt ({ 2, 4 }, 3), true, locatedTo (4 * beat) },
    // Used all the same, so it never reaches a focused control.
    { "Shift+Right with none after does nothing", arrow (juce::KeyPress::rightKey, shift), markersAt ({ 2 }, 3), true, nothing },

    { "Up on the top track", arrow (juce::KeyPress::upKey), idle, true, nothing },
    { "Down", arrow (juce::KeyPress::downKey), idle, true, [] (Fields& f) { f.selectedTrack = 1; } },
    { "Up", arrow (juce::KeyPress::upKey, shift), selected (2), true, [] (Fields& f) { f.selectedTrack = 1; } },
    { "Down on the bottom track", arrow (juce::KeyPress::downKey), selected (3), true, nothing },

    { "1 opens PRE-TAPE", key ('1'), panelShown (3), true, [] (Fields& f) { f.panel = 0; } },
    { "2 opens MIXER", key ('2'), idle, true, [] (Fields& f) { f.panel = 1; } },
    { "3 opens SEND 1", key ('3'), idle, true, [] (Fields& f) { f.panel = 2; } },
    { "4 opens SEND 2", key ('4'), idle, true, [] (Fields& f) { f.panel = 3; } },
    { "5 opens SEND 3", key ('5'), idle, true, [] (Fields& f) { f.panel = 4; } },
    { "Shift+1 is not a shortcut", key ('1', shift), idle, false, nothing },
    { "Ctrl+2 is not a shortcut", key ('2', ctrl), idle, false, nothing },
    { "Alt+3 is not a shortcut", key ('3', alt), idle, false, nothing },
    { "6 is not a shortcut", key ('6'), idle, false, nothing },

    { "S solos the selected track", key ('s'), selected (2), true, [] (Fields& f) { f.soloTrack = 2; } },
    { "S again clears the solo", key ('s'), both (selected (2), [] (MainComponentRig& r) { r.engine().setSolo (2, true); }),
      true, [] (Fields& f) { f.soloTrack = -1; } },
    { "S moves the solo", key ('s'), both (selected (1), [] (MainComponentRig& r) { r.engine().setSolo (3, true); }),
      true, [] (Fields& f) { f.soloTrack = 1; } },
    { "Shift+S solos too", key ('S', shift), idle, true, [] (Fields& f) { f.soloTrack = 0; } },
    { "M mutes the selected track", key ('m'), selected (3), true, [] (Fields& f) { f.muted[3] = true; } },
    { "M again unmutes it", key ('m'), both (selected (3), [] (MainComponentRig& r) { r.engine().setMuted (3, true); }),
      true, [] (Fields& f) { f.muted[3] = false; } },
    { "Shift+M mutes too", key ('M', shift), idle, true, [] (Fields& f) { f.muted[0] = true; } },
    { "Caps Lock changes nothing", key ('M'), idle, true, [] (Fields& f) { f.muted[0] = true; } },
    // With Ctrl the window system reports a control character and the letter's key code.
    { "Ctrl+M mutes too", juce::KeyPress ('m', ctrl, 0x0d), idle, true, [] (Fields& f) { f.muted[0] = true; } },
    { "Ctrl+1 is not a shortcut", juce::KeyPress ('1', ctrl, '1'), idle, false, nothing },

    { "T turns the metronome on", key ('t'), idle, true, [] (Fields& f) { f.metronome = true; } },
    { "T turns it off", key ('t'), [] (MainComponentRig& r) { r.engine().setMetronomeEnabled (true); }, true,
      [] (Fields& f) { f.metronome = false; } },
    { "Shift+T is not a shortcut", key ('T', shift), idle, false, nothing },
    { "L puts a marker at the playhead", key ('l'), at (3), true, [] (Fields& f) { f.markerCount = 1; } },
    { "L removes it", key ('l'), markersAt ({ 3 }, 3), true, [] (Fields& f) { f.markerCount = 0; } },
    { "L while playing is used and does nothing", key ('l'), playingAt (3), true, nothing },
    { "Shift+L is not a shortcut", key ('L', shift), at (3), false, nothing },
    { "Shift+E is not a shortcut", key ('E', shift), idle, false, nothing },
    { "X is not a shortcut", key ('x'), idle, false, nothing },
};
} // namespace

// Runs the whole table in one test, each case on its own fresh component.
TEST_F (MainComponentRig, EveryShortcutFromTheTable)
{
    for (const auto& c : shortcutCases)
    {
        SCOPED_TRACE (c.name);
        // A fresh component for each case, so no earlier case's solo, markers or locate can leak
        // in.
        startFresh();
        c.setup (*this);
        auto expected = readFields (*main);
        // Any locate found here would have to come from the setup, since the key has not yet been
        // pressed.
        ASSERT_EQ (expected.locatedTo, -1.0) << "every locate of the set-up was taken";
        c.expected (expected);

        // used tells whether the component consumed the key; an unused key would go on to a
        // focused control.
        EXPECT_EQ (press (c.key), c.used);
        EXPECT_EQ (readFields (*main), expected);
    }
}

namespace
{
// One arming key pressed on a track whose record and pending modes are set first, with the modes
// expected after the press.
struct ArmingCase
{
    const char* name;
    juce::KeyPress key;
    bool playing;
    RecordMode record, pending;
    RecordMode recordAfter, pendingAfter;
};

using R = RecordMode;
// With the transport stopped a key changes the record mode at once: it arms from off, switches
// from another mode, or disarms when pressed again. While playing, arming from off sets only the
// pending mode, and the same key again clears it. Pressing the key of the mode being recorded
// turns off both the record and the pending mode at once.
const ArmingCase armingCases[] = {
    { "R arms an idle track at once", key ('r'), false, R::off, R::off, R::overdub, R::off },
    { "R again disarms", key ('r'), false, R::overdub, R::off, R::off, R::off },
    { "Shift+R switches to replace", key ('R', shift), false, R::overdub, R::off, R::replace, R::off },
    { "E arms for erase", key ('e'), false, R::off, R::off, R::erase, R::off },
    { "Caps Lock R arms for overdub", key ('R'), false, R::replace, R::off, R::overdub, R::off },
    { "R while playing waits for the bar line", key ('r'), true, R::off, R::off, R::off, R::overdub },
    { "R again before the bar line clears it", key ('r'), true, R::off, R::overdub, R::off, R::off },
    { "Shift+R while recording overdub waits", key ('R', shift), true, R::overdub, R::off, R::overdub, R::replace },
    { "R on replace with overdub pending disarms at once", key ('r'), true, R::replace, R::overdub, R::off, R::off },
    { "R while recording overdub disarms at once", key ('r'), true, R::overdub, R::off, R::off, R::off },
    { "E while erasing disarms at once", key ('e'), true, R::erase, R::off, R::off, R::off },
};
} // namespace

// Uses track 2 so that the checks on the other tracks cover tracks on both sides of it.
TEST_F (MainComponentRig, ArmingKeysWithTheTransportPlayingAndStopped)
{
    constexpr int track = 2;
    for (const auto& c : armingCases)
    {
        SCOPED_TRACE (c.name);
        startFresh();
        main->getTapeView().setSelectedTrack (track);
        // The modes are stored straight into the track's atomics, so a case can start from any
        // pair of modes, including ones no key sequence reaches while stopped.
        engine().tracks[track].recordMode.store (toInt (c.record));
        engine().tracks[track].pendingRecordMode.store (toInt (c.pending));
        if (c.playing)
            engine().startTransport();
        ASSERT_EQ (engine().isPlaying(), c.playing);

        EXPECT_TRUE (press (c.key));
        EXPECT_EQ (engine().getRecordMode (track), c.recordAfter);
        EXPECT_EQ (engine().getPendingRecordMode (track), c.pendingAfter);
        // A key must arm only the selected track.
        for (int other = 0; other < numTracks; ++other)
        {
            if (other == track)
                continue;
            EXPECT_EQ (engine().getRecordMode (other), R::off) << "track " << other;
        }
    }
}

// No release comes between these presses, so a second press of a toggling key is consumed but does
// nothing.
TEST_F (MainComponentRig, HeldTogglingKeysActOnceUntilReleased)
{
    // Auto-repeat brings more presses of the key with no release in between.
    EXPECT_TRUE (press (key (' ')));
    EXPECT_TRUE (press (key (' '))) << "a repeat is used up";
    EXPECT_TRUE (engine().isPlaying()) << "the repeat did not stop the transport";

    EXPECT_TRUE (press (key ('r')));
    // R with Shift held counts as the same key as R. The pending mode stays overdub from the first
    // press and does not switch to replace.
    EXPECT_TRUE (press (key ('R', shift))) << "the same key with Shift added";
    EXPECT_EQ (engine().getPendingRecordMode (0), RecordMode::overdub);

    EXPECT_TRUE (press (key ('t')));
    EXPECT_TRUE (press (key ('t')));
    EXPECT_TRUE (engine().isMetronomeEnabled());

    // Steps repeat as often as the key does.
    engine().stopTransport();
    moveTo (0);
    press (arrow (juce::KeyPress::rightKey));
    runBlock (1);
    press (arrow (juce::KeyPress::rightKey));
    runBlock (1);
    EXPECT_EQ (engine().getPlayhead(), 2 * samplesPerBeat);

    // The keyboard went elsewhere, where the release was not seen: the next press acts.
    main->focusOfChildComponentChanged (juce::Component::focusChangedDirectly);
    EXPECT_TRUE (press (key ('t')));
    EXPECT_FALSE (engine().isMetronomeEnabled());
}

// Checks each toggling key for a first press that acts, a repeat that does not, and a press after
// a release that acts again.
TEST_F (MainComponentRig, EveryTogglingKeyHeldActsOnceAndAgainAfterItsRelease)
{
    const std::pair<const char*, juce::KeyPress> togglingKeys[] = {
        { "Space", key (' ') }, { "S", key ('s') }, { "M", key ('m') },        { "T", key ('t') },
        { "L", key ('l') },     { "R", key ('r') }, { "Shift+R", key ('R', shift) }, { "E", key ('e') },
    };

    for (const auto& [name, toggling] : togglingKeys)
    {
        SCOPED_TRACE (name);
        startFresh();
        const auto before = readFields (*main);
        EXPECT_TRUE (press (toggling));
        const auto toggled = readFields (*main);
        // An assert, because if the key changed nothing the repeat and release checks would prove
        // nothing.
        ASSERT_NE (toggled, before) << "the key does nothing";

        EXPECT_TRUE (press (toggling)) << "a repeat is used up";
        EXPECT_EQ (readFields (*main), toggled) << "the repeat toggled back";

        // The release arrives as a key-state change with no key down.
        main->keyStateChanged (false); // the key went up
        EXPECT_TRUE (press (toggling));
        EXPECT_NE (readFields (*main), toggled) << "the next press after the release toggles";
    }
}

// The filter asks its callback whether a key code is down. A code it has seen stays a repeat until
// keysReleased finds it up, or until forgetAll.
TEST (KeyRepeatFilter, APressCountsAsNewOnceTheKeyWasSeenReleased)
{
    std::set<int> down;
    KeyRepeatFilter filter ([&down] (int code) { return down.count (code) > 0; });

    down = { ' ' };
    EXPECT_FALSE (filter.isRepeat (' '));
    EXPECT_TRUE (filter.isRepeat (' '));
    // keysReleased forgets only the codes the callback reports as up, so the Space still held
    // stays a repeat.
    filter.keysReleased(); // another key went up; Space is still held
    EXPECT_TRUE (filter.isRepeat (' '));

    down = { ' ', 'r' };
    // R and r are different codes, but once R has been seen, r counts as a repeat of it, so a
    // letter's two cases count as one key.
    EXPECT_FALSE (filter.isRepeat ('R')) << "another key";
    EXPECT_TRUE (filter.isRepeat ('r')) << "R with Shift let go is the same key";

    down = { 'r' };
    filter.keysReleased();
    EXPECT_FALSE (filter.isRepeat (' ')) << "Space was released in between";
    EXPECT_TRUE (filter.isRepeat ('r'));

    // forgetAll clears every code, held or not, so r counts as new again.
    filter.forgetAll();
    EXPECT_FALSE (filter.isRepeat ('r'));
}

// The help text must match these sixteen lines exactly, in this order.
TEST (KeyboardHelp, TheSixteenLines)
{
    EXPECT_EQ (getKeyboardHelpText(),
               "Space: Play / Stop\n"
               "1: Open PRE-TAPE\n"
               "2: Open MIXER\n"
               "3: Open SEND 1\n"
               "4: Open SEND 2\n"
               "5: Open SEND 3\n"
               "Left / Right: Previous / Next beat\n"
               "Shift + Left / Right: Previous / Next loop marker\n"
               "T: Toggle metronome\n"
               "L: Add / Remove loop marker\n"
               "Up / Down: Select track above / below\n"
               "S: Solo selected track\n"
               "M: Mute selected track\n"
               "R: Arm selected track for overdub\n"
               "Shift + R: Arm selected track for replace\n"
               "E: Arm selected track for erase");
}

// Beat n starts on the first whole sample at or after n x 60 x rate / tempo; with a whole
// rate and tempo that is a ceiling of a fraction of whole numbers.
static int64_t firstSampleOfBeatByFormula (int64_t beat, int64_t rate, int64_t bpm)
{
    // The ceiling of beat × 60 × rate / bpm in whole numbers. For beat 1 at 48000 Hz and 110 BPM,
    // 2880000 / 110 = 26181.8, and (2880000 + 109) / 110 gives 26182.
    return (beat * 60 * rate + bpm - 1) / bpm;
}

// Most tempos give beats that are no whole number of samples (110 BPM at 48 kHz: 26181.8):
// a step must still reach the next beat and the step after it the one after that.
TEST (BeatSteps, RightAndLeftWalkTheBeatsAtEveryWholeTempoAndBothRates)
{
    juce::ScopedJuceInitialiser_GUI gui;
    constexpr int steps = 6;
    for (const auto rate : { 44100, 48000 })
    {
        TestAudioDevice device ((double) rate, 512);
        MainComponent main;
        auto& engine = main.getEngine();
        engine.audioDeviceAboutToStart (&device);
        // Presses an arrow, then runs a one-sample block, so the stopped engine takes the locate
        // before the playhead is read.
        const auto press = [&main, &engine] (int keyCode)
        {
            main.keyPressed (arrow (keyCode), &main.getTapeView());
            CallbackBuffers buffers (2, 2, 1); // the stopped engine takes the locate
            buffers.run (engine);
        };

        // Covers every whole tempo from the lowest to the highest.
        for (int bpm = (int) lowestTempoBpm; bpm <= (int) highestTempoBpm; ++bpm)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (bpm) + " BPM");
            engine.setBpm ((float) bpm);
            // Each tempo starts from 0, so an error at one tempo cannot carry into the next.
            engine.locate (0.0);
            CallbackBuffers (2, 2, 1).run (engine);
            ASSERT_EQ (engine.getPlayhead(), 0.0);

            // Six steps right and then six steps left, each checked against the formula. Walking
            // back to 0 also checks that Left from a beat's first sample goes to the beat before.
            for (int beat = 1; beat <= steps; ++beat)
            {
                press (juce::KeyPress::rightKey);
                ASSERT_EQ (engine.getPlayhead(), (double) firstSampleOfBeatByFormula (beat, rate, bpm)) << "Right to beat " << beat;
            }
            for (int beat = steps - 1; beat >= 0; --beat)
            {
                press (juce::KeyPress::leftKey);
                ASSERT_EQ (engine.getPlayhead(), (double) firstSampleOfBeatByFormula (beat, rate, bpm)) << "Left to beat " << beat;
            }
        }
        // The engine is shut down before the device leaves scope at the end of each rate's
        // iteration.
        main.prepareForShutdown();
        engine.audioDeviceStopped();
    }
}

// Where the steps land is where the audio thread counts the beat: with the metronome on,
// play from a step's target clicks on its very first sample.
TEST (BeatSteps, TheMetronomeClicksOnTheSampleAStepLandsOn)
{
    juce::ScopedJuceInitialiser_GUI gui;
    TestAudioDevice device (48000.0, 512);
    MainComponent main;
    auto& engine = main.getEngine();
    engine.audioDeviceAboutToStart (&device);
    engine.setBpm (110.0f);
    engine.setMetronomeEnabled (true);

    // Right from 0 at 110 BPM asks for sample 26182. The first block takes the locate before it
    // plays, so its four samples run from the step's target.
    main.keyPressed (arrow (juce::KeyPress::rightKey), &main.getTapeView());
    engine.startTransport();
    CallbackBuffers buffers (2, 2, 4);
    buffers.run (engine);
    EXPECT_EQ (engine.getPlayhead(), (double) firstSampleOfBeatByFormula (1, 48000, 110) + 4.0);
    // The first sample of the block is zero and the next is not, which shows the click began on
    // the step's sample.
    EXPECT_EQ (buffers.output (0, 0), 0.0f) << "the click's first sample is the zero of its sine";
    EXPECT_NE (buffers.output (0, 1), 0.0f) << "no click started on the step's sample";

    main.prepareForShutdown();
    engine.audioDeviceStopped();
}
