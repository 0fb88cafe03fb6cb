// The panel's timer: the Chorus and Phaser pictures' phase and speed, moved on by a clock the
// tests hold; the settings listener; the panel's own outline.
#include "chain_panel/ChainPanelProbe.h"

#include "theme/AppColours.h"
#include "views/chain/ChainAnimation.h"
#include "engine/AppSettings.h"

#include <cmath>
#include <limits>

namespace
{
constexpr double twoPi = 6.2831854820251465; // the phase's 2 pi, a float
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// The speed a rate glides toward: 0.12 to 0.70 cycles per second over 0.05 to 10 Hz on a
// logarithmic scale.
double target (double rateHz)
{
    return 0.12 + 0.58 * std::log (rateHz / 0.05) / std::log (200.0);
}

// How far a phase moved in one tick, across a wrap.
double phaseStep (double before, double after)
{
    const auto step = after - before;
    return step < -1.0 ? step + twoPi : step;
}
} // namespace

TEST (ChainAnimation, FrameTimeFromTheClock)
{
    struct Row
    {
        const char* what;
        double previousMs, nowMs, seconds;
    };
    const Row rows[] = {
        { "first tick", 0.0, 5000.0, 1.0 / 60.0 },
        { "no previous time yet, whatever the clock", -3.0, 5000.0, 1.0 / 60.0 },
        { "a tick on time", 5000.0, 5016.0, 0.016 },
        { "a stall of a second counts 0.05 s", 5000.0, 6000.0, 0.05 },
        { "just under the limit", 5000.0, 5049.0, 0.049 },
        { "a clock going back counts nothing", 5000.0, 4990.0, 0.0 },
        { "the same time", 5000.0, 5000.0, 0.0 },
    };
    for (const auto& row : rows)
        EXPECT_NEAR (ChainAnimation::frameSeconds (row.previousMs, row.nowMs), row.seconds, 1e-12) << row.what;
}

TEST (ChainAnimation, TargetSpeedFollowsTheRateOnALogScale)
{
    struct Row
    {
        float rateHz;
        double speed;
    };
    const Row rows[] = {
        { 0.05f, 0.12 },   { 10.0f, 0.70 },    { 0.5f, target (0.5) }, // about 0.372
        { 0.125f, target (0.125) },                                   // a Phaser at 1/1 and 30 bpm, about 0.220
        { 2.0f, target (2.0) },  { 0.01f, 0.12 }, { 30.0f, 0.70 },     // clamped to the modules' range
        { notANumber, 0.12 },     { infinity, 0.12 }, { -infinity, 0.12 },   // not a number: as 0, the slowest
    };
    for (const auto& row : rows)
        EXPECT_NEAR (ChainAnimation::targetSpeed (row.rateHz), row.speed, 1e-6) << row.rateHz;
    EXPECT_NEAR (target (0.5), 0.372, 0.0005);
    EXPECT_NEAR (target (0.125), 0.220, 0.0005);
}

// The speed moves 16 % of the way to its target per tick, whatever the frame time; the phase
// moves on by the frame time at the new speed.
TEST (ChainAnimation, OneStepGlidesTheSpeedAndMovesThePhase)
{
    const auto first = ChainAnimation::advance ({}, 0.5f, 1.0 / 60.0);
    EXPECT_NEAR (first.speed, 0.16 * target (0.5), 1e-6);
    EXPECT_NEAR (first.phase, 1.0 / 60.0 * twoPi * first.speed, 1e-7);

    const auto second = ChainAnimation::advance (first, 0.5f, 0.05);
    EXPECT_NEAR (second.speed, first.speed + (target (0.5) - first.speed) * 0.16, 1e-6);
    EXPECT_NEAR (second.phase - first.phase, 0.05 * twoPi * second.speed, 1e-6);

    const auto frozenTime = ChainAnimation::advance (second, 0.5f, 0.0);
    EXPECT_GT (frozenTime.speed, second.speed); // the glide goes on
    EXPECT_EQ (frozenTime.phase, second.phase);
}

// A phase that grew without bound would, after a day, move by whole float steps: the picture
// would run in jerks and later stand still. Wrapped after every step, it stays in [0, 2 pi) and
// every tick still moves it by what the speed says.
TEST (ChainAnimation, ThePhaseIsWrappedAndKeepsMovingForDays)
{
    const auto nearTheEnd = ChainAnimation::advance ({ 6.28f, 0.70f }, 10.0f, 0.05);
    EXPECT_LT (nearTheEnd.phase, twoPi);
    EXPECT_NEAR (nearTheEnd.phase, 6.28 + 0.05 * twoPi * 0.70 - twoPi, 1e-5);

    // A day of ticks at 60 a second at the slowest speed.
    ChainAnimation::Motion motion;
    constexpr double frame = 1.0 / 60.0;
    for (int tick = 0; tick < 24 * 3600 * 60; ++tick)
        motion = ChainAnimation::advance (motion, 0.05f, frame);

    for (int tick = 0; tick < 200; ++tick)
    {
        const auto next = ChainAnimation::advance (motion, 0.05f, frame);
        ASSERT_GE (next.phase, 0.0f);
        ASSERT_LT (next.phase, (float) twoPi);
        ASSERT_NEAR (phaseStep (motion.phase, next.phase), frame * twoPi * 0.12, 1e-5) << "tick " << tick;
        motion = next;
    }
}

//==============================================================================
namespace
{
constexpr int chorus = 9, phaser = 10, utility = 12;

// A send panel whose clock the test sets.
struct TimerTest : ChainPanelTest
{
    double nowMs = 0.0;
    std::unique_ptr<ChainPanel> clocked = makePanel ([this] { return nowMs; });
    ChainPanelProbe timed { *clocked };

    void show (const std::vector<int>& types)
    {
        setTypes (sendChain (1), types);
        clocked->setSendIndex (1);
    }

    void tickAt (double ms)
    {
        nowMs = ms;
        timed.tick();
    }
};
} // namespace

// The chorus at its default free rate of 0.5 Hz and a phaser synced to 1/1 at 30 bpm
// (0.125 Hz), ticked by a clock that runs on time, stalls, goes back and goes on.
TEST_F (TimerTest, EachTickMovesThePicturesByTheClocksFrameTime)
{
    engine->setBpm (30.0f);
    show ({ utility, chorus, phaser });
    engine->setPhaserSync (ChainHandle::send (1), 2, true);
    engine->setPhaserDivision (ChainHandle::send (1), 2, 0); // 1/1
    ASSERT_NEAR (engine->getEffectivePhaserRate (clocked->getShownChain(), 2), 0.125f, 1e-6f);

    struct Row
    {
        const char* what;
        double clockMs;
        double frame; // seconds the tick counts
    };
    const Row rows[] = {
        { "first tick", 1000.0, 1.0 / 60.0 },
        { "on time", 1016.0, 0.016 },
        { "after a second's stall", 2016.0, 0.05 },
        { "the clock went back", 2000.0, 0.0 },
        { "on from there", 2032.0, 0.032 },
    };

    double chorusSpeed = 0.0, phaserSpeed = 0.0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const double chorusBefore = timed.chorusPhase (1), phaserBefore = timed.phaserPhase (2);
        tickAt (row.clockMs);
        EXPECT_EQ (timed.lastTimerMs(), row.clockMs);

        chorusSpeed += (target (0.5) - chorusSpeed) * 0.16;
        phaserSpeed += (target (0.125) - phaserSpeed) * 0.16;
        EXPECT_NEAR (timed.chorusSpeed (1), chorusSpeed, 1e-6);
        EXPECT_NEAR (timed.phaserSpeed (2), phaserSpeed, 1e-6);
        EXPECT_NEAR (timed.chorusPhase (1) - chorusBefore, row.frame * twoPi * chorusSpeed, 1e-6);
        EXPECT_NEAR (timed.phaserPhase (2) - phaserBefore, row.frame * twoPi * phaserSpeed, 1e-6);
    }

    // Nothing else moves: not the utility's slot, not the chorus state of the phaser's slot.
    EXPECT_EQ (timed.chorusPhase (0), 0.0f);
    EXPECT_EQ (timed.phaserSpeed (1), 0.0f);
    EXPECT_EQ (timed.chorusSpeed (2), 0.0f);
}

TEST_F (TimerTest, ABypassedModuleStandsStillAndResumesWhereItStood)
{
    show ({ chorus, phaser });
    for (double ms = 1000.0; ms <= 1160.0; ms += 16.0)
        tickAt (ms);

    engine->setModuleBypass (ChainHandle::send (1), 0, true);
    const auto phase = timed.chorusPhase (0), speed = timed.chorusSpeed (0);
    const auto phaserPhase = timed.phaserPhase (1);
    tickAt (1176.0);
    tickAt (1192.0);
    EXPECT_EQ (timed.chorusPhase (0), phase);
    EXPECT_EQ (timed.chorusSpeed (0), speed);
    EXPECT_GT (timed.phaserPhase (1), phaserPhase); // its neighbour runs on

    engine->setModuleBypass (ChainHandle::send (1), 0, false);
    tickAt (1208.0);
    const auto resumedSpeed = speed + (target (0.5) - speed) * 0.16;
    EXPECT_NEAR (timed.chorusSpeed (0), resumedSpeed, 1e-6);
    EXPECT_NEAR (timed.chorusPhase (0), phase + 0.016 * twoPi * resumedSpeed, 1e-6);
}

// The pictures' state belongs to the slot: a chorus moved from slot 2 to slot 5 continues
// from what slot 5 holds (left by the chorus that stood there before), not from slot 2's.
TEST_F (TimerTest, AMovedModuleContinuesFromItsNewSlotsPhase)
{
    show ({ 0, 0, 0, 0, 0, chorus });
    for (double ms = 1000.0; ms < 1400.0; ms += 16.0)
        tickAt (ms);
    const auto slot5Phase = timed.chorusPhase (5), slot5Speed = timed.chorusSpeed (5);

    show ({ 0, 0, chorus });
    tickAt (1400.0);
    tickAt (1416.0);
    const auto slot2Phase = timed.chorusPhase (2), slot2Speed = timed.chorusSpeed (2);
    ASSERT_NE (slot2Phase, slot5Phase);
    EXPECT_EQ (timed.chorusPhase (5), slot5Phase); // nothing in slot 5 meanwhile

    engine->moveModule (clocked->getShownChain(), 2, 5);
    clocked->refreshFromEngine();
    tickAt (1432.0);
    const auto speed = slot5Speed + (target (0.5) - slot5Speed) * 0.16;
    EXPECT_NEAR (timed.chorusSpeed (5), speed, 1e-6);
    EXPECT_NEAR (timed.chorusPhase (5), slot5Phase + 0.016 * twoPi * speed, 1e-6);
    EXPECT_EQ (timed.chorusPhase (2), slot2Phase); // left behind, as it was
    EXPECT_EQ (timed.chorusSpeed (2), slot2Speed);
}

TEST_F (TimerTest, ThePanelsPhasesStayWrapped)
{
    show ({ chorus, phaser });
    timed.chorusPhase (0) = 6.28f;
    timed.phaserPhase (1) = 6.28f;
    timed.chorusSpeed (0) = timed.phaserSpeed (1) = 0.7f;
    tickAt (1000.0);
    for (auto phase : { timed.chorusPhase (0), timed.phaserPhase (1) })
    {
        EXPECT_GE (phase, 0.0f);
        EXPECT_LT (phase, 0.2f); // just past the wrap
    }
}

//==============================================================================
// A change message from the settings store restyles the panel with the track's current colour;
// one from any other broadcaster changes nothing.
TEST_F (ChainPanelTest, OnlyTheSettingsStoreRecolours)
{
    auto& settings = AppSettings::getInstance();
    settings.configureStorage();
    const struct Restore
    {
        ~Restore() { AppSettings::getInstance().setTrackColourArgb (2, AppSettings::getDefaultTrackColourArgb (2)); }
    } restore;
    settings.setTrackColourArgb (2, 0xff112233);
    setTypes (trackChain (2), { 0, 0, 0, 0, 7 });
    setTypes (sendChain (2), { 0, 0, 0, 0, 7 });
    panel->setTrackIndex (2);
    const auto fill = [this] { return probe.delayKnob (4, 1).findColour (juce::Slider::rotarySliderFillColourId).getARGB(); };
    ASSERT_EQ (fill(), 0xff112233u);

    settings.setTrackColourArgb (2, 0xff445566);
    juce::ChangeBroadcaster somethingElse;
    probe.changeMessageFrom (somethingElse);
    EXPECT_EQ (fill(), 0xff112233u);
    EXPECT_EQ (probe.bypassButton (4).getAccentColour().getARGB(), 0xff112233u);

    probe.changeMessageFrom (settings);
    EXPECT_EQ (fill(), 0xff445566u);
    EXPECT_EQ (probe.bypassButton (4).getAccentColour().getARGB(), 0xff445566u);

    // A send panel stays white.
    panel->setSendIndex (2);
    settings.setTrackColourArgb (2, 0xff778899);
    probe.changeMessageFrom (settings);
    EXPECT_EQ (fill(), 0xffffffffu);
}

// The panel's own painting behind the viewport: black, with a faint rounded outline 6 px in
// from every edge.
TEST_F (ChainPanelTest, ThePanelPaintsItsOutline)
{
    juce::Image image (juce::Image::ARGB, 400, 120, true);
    {
        juce::Graphics g (image);
        panel->setSize (400, 120);
        panel->paint (g);
    }
    const auto lit = [&image] (int x, int y) { return image.getPixelAt (x, y).getBrightness() > 0.05f; };

    EXPECT_EQ (image.getPixelAt (2, 60).getARGB(), AppColours::background.getARGB());
    EXPECT_EQ (image.getPixelAt (200, 60).getARGB(), AppColours::background.getARGB());
    for (const auto& [x, y] : { std::pair { 200, 6 }, { 200, 113 }, { 6, 60 }, { 393, 60 } })
        EXPECT_TRUE (lit (x, y)) << x << ", " << y;
    EXPECT_FALSE (lit (6, 6)); // the corner is rounded away
    EXPECT_FALSE (lit (200, 3));
    EXPECT_FALSE (lit (200, 9));
    EXPECT_LT (image.getPixelAt (200, 6).getBrightness(), 0.22f); // faint

    // Too small for the outline: nothing drawn outside, nothing negative.
    juce::Image tiny (juce::Image::ARGB, 10, 10, true);
    juce::Graphics g (tiny);
    panel->setSize (10, 10);
    panel->paint (g);
    EXPECT_EQ (tiny.getPixelAt (1, 1).getARGB(), AppColours::background.getARGB());
}
