// Every control writes its parameter into the shown chain: driven as a person would through
// setValue, triggerClick and the text fields' own callbacks, read back from the engine.
#include "chain_panel/ChainPanelProbe.h"

#include "support/DesktopSession.h"

#include <cmath>
#include <functional>

namespace
{
constexpr int F = 1; // a filter, where a module is needed before the one under test

using Probe = ChainPanelProbe;
using SliderOf = std::function<juce::Slider& (Probe&, int slot)>;
using FieldOf = std::function<float (const EffectChainState&, int slot)>;

SliderOf member (juce::Slider& (Probe::*control) (int)) { return [control] (Probe& p, int s) -> juce::Slider& { return (p.*control) (s); }; }
SliderOf member (juce::Slider& (Probe::*control) (int, int), int index)
{
    return [control, index] (Probe& p, int s) -> juce::Slider& { return (p.*control) (s, index); };
}

// A parameter of the chain as the engine stores it.
template <typename Field>
FieldOf field (Field EffectChainState::*member)
{
    return [member] (const EffectChainState& chain, int slot) { return (float) (chain.*member)[slot].load(); };
}
FieldOf bandField (std::array<std::array<std::atomic<float>, numEqBands>, numSlots> EffectChainState::*member, int band)
{
    return [member, band] (const EffectChainState& chain, int slot) { return (chain.*member)[slot][band].load(); };
}

// Runs the message loop until a posted click has arrived.
void waitFor (std::function<bool()> done)
{
    ASSERT_TRUE (testenv::pumpUntil (done)) << "the click never arrived";
}
} // namespace

// Each knob and slider: its range, step and double-click value (the parameter's default,
// which the new module starts from), and a value set on it lands in the shown chain's field
// and nowhere else. Ranges and defaults as the parameter table gives them.
TEST_F (ChainPanelTest, EveryKnobAndSliderWritesItsParameter)
{
    struct Row
    {
        const char* name;
        ModuleType type;
        SliderOf control;
        double low, high, step, doubleClick;
        FieldOf stored;
        double value;
    };
    using P = Probe;
    using C = EffectChainState;
    const Row rows[] = {
        { "filter", ModuleType::filter, member (&P::filterKnob), -1, 1, 0.01, 0, field (&C::filterAmount), -0.37 },
        { "EQ gain, band 1", ModuleType::eq, member (&P::eqGainSlider, 0), -18, 18, 0.1, 0, bandField (&C::eqGain, 0), 4.5 },
        { "EQ gain, band 6", ModuleType::eq, member (&P::eqGainSlider, 5), -18, 18, 0.1, 0, bandField (&C::eqGain, 5), -12.3 },
        { "EQ Q, band 3", ModuleType::eq, member (&P::eqQKnob, 2), 0.1, 10, 0.01, 1, bandField (&C::eqQ, 2), 2.75 },
        { "compressor threshold", ModuleType::compressor, member (&P::compressorControl, 0), -60, 0, 0.1, -18, field (&C::compressorThreshold), -33.3 },
        { "compressor ratio", ModuleType::compressor, member (&P::compressorControl, 1), 1, 20, 0.1, 4, field (&C::compressorRatio), 7.5 },
        { "compressor attack", ModuleType::compressor, member (&P::compressorControl, 2), 0.1, 100, 0.1, 10, field (&C::compressorAttack), 55.5 },
        { "compressor release", ModuleType::compressor, member (&P::compressorControl, 3), 10, 1000, 1, 120, field (&C::compressorRelease), 640 },
        { "compressor makeup", ModuleType::compressor, member (&P::compressorControl, 4), 0, 24, 0.1, 0, field (&C::compressorMakeup), 9.9 },
        { "gate threshold", ModuleType::noiseGate, member (&P::noiseGateKnob, 0), -60, 0, 0.1, -18, field (&C::noiseGateThreshold), -44.4 },
        { "gate ratio", ModuleType::noiseGate, member (&P::noiseGateKnob, 1), 1, 20, 0.1, 4, field (&C::noiseGateRatio), 2.2 },
        { "gate attack", ModuleType::noiseGate, member (&P::noiseGateKnob, 2), 0.1, 100, 0.1, 10, field (&C::noiseGateAttack), 0.3 },
        { "gate release", ModuleType::noiseGate, member (&P::noiseGateKnob, 3), 10, 1000, 1, 120, field (&C::noiseGateRelease), 999 },
        { "limiter threshold", ModuleType::limiter, member (&P::limiterKnob, 0), -60, 0, 0.1, 0, field (&C::limiterThreshold), -6.6 },
        { "limiter release", ModuleType::limiter, member (&P::limiterKnob, 1), 10, 1000, 1, 120, field (&C::limiterRelease), 250 },
        { "saturation drive", ModuleType::saturation, member (&P::saturationDriveKnob), 0, 1, 0.01, 0.35, field (&C::saturationDrive), 0.66 },
        { "delay feedback", ModuleType::delay, member (&P::delayKnob, 1), 0, 0.95, 0.01, 0.35, field (&C::delayFeedback), 0.9 },
        { "delay mix", ModuleType::delay, member (&P::delayKnob, 2), 0, 1, 0.01, 0.25, field (&C::delayMix), 0.75 },
        { "reverb size", ModuleType::reverb, member (&P::reverbKnob, 0), 0, 1, 0.01, 0.45, field (&C::reverbSize), 0.1 },
        { "reverb damping", ModuleType::reverb, member (&P::reverbKnob, 1), 0, 1, 0.01, 0.35, field (&C::reverbDamping), 0.2 },
        { "reverb mix", ModuleType::reverb, member (&P::reverbKnob, 2), 0, 1, 0.01, 0.25, field (&C::reverbMix), 0.3 },
        { "chorus depth", ModuleType::chorus, member (&P::chorusKnob, 1), 0, 1, 0.01, 0.8, field (&C::chorusDepth), 0.4 },
        { "chorus centre", ModuleType::chorus, member (&P::chorusKnob, 2), 200, 2000, 1, 700, field (&C::chorusCentre), 1500 },
        { "chorus feedback", ModuleType::chorus, member (&P::chorusKnob, 3), 0, 0.95, 0.01, 0.3, field (&C::chorusFeedback), 0.5 },
        { "chorus mix", ModuleType::chorus, member (&P::chorusKnob, 4), 0, 1, 0.01, 0.5, field (&C::chorusMix), 0.6 },
        { "phaser depth", ModuleType::phaser, member (&P::phaserKnob, 1), 0, 1, 0.01, 0.8, field (&C::phaserDepth), 0.1 },
        { "phaser centre", ModuleType::phaser, member (&P::phaserKnob, 2), 200, 2000, 1, 700, field (&C::phaserCentre), 250 },
        { "phaser feedback", ModuleType::phaser, member (&P::phaserKnob, 3), 0, 0.95, 0.01, 0.3, field (&C::phaserFeedback), 0.05 },
        { "phaser mix", ModuleType::phaser, member (&P::phaserKnob, 4), 0, 1, 0.01, 0.5, field (&C::phaserMix), 1.0 },
        { "utility gain", ModuleType::utility, member (&P::utilityKnob, 0), -24, 24, 0.1, 0, field (&C::utilityGain), -7.5 },
        { "utility balance", ModuleType::utility, member (&P::utilityKnob, 1), -1, 1, 0.01, 0, field (&C::utilityBalance), 0.25 },
    };

    constexpr int slot = 3;
    for (bool onSend : { false, true })
        for (const auto& row : rows)
        {
            SCOPED_TRACE (std::string (row.name) + (onSend ? " on SEND 3" : " on PRE-TAPE track 3"));
            auto& chain = onSend ? sendChain (2) : trackChain (2);
            auto& untouched = onSend ? trackChain (2) : sendChain (2);
            setTypes (chain, { F, 0, 0, toInt (row.type) });
            if (onSend)
                panel->setSendIndex (2);
            else
                panel->setTrackIndex (2);

            // Each row leaves its parameter at the default it found.
            auto& control = row.control (probe, slot);
            EXPECT_NEAR (control.getMinimum(), row.low, 1e-6);
            EXPECT_NEAR (control.getMaximum(), row.high, 1e-6);
            EXPECT_NEAR (control.getInterval(), row.step, 1e-9);
            EXPECT_NEAR (control.getDoubleClickReturnValue(), row.doubleClick, 1e-6);
            EXPECT_NEAR (row.stored (chain, slot), row.doubleClick, 1e-6); // what a module starts from

            control.setValue (row.value, juce::sendNotificationSync);
            EXPECT_NEAR (row.stored (chain, slot), row.value, 1e-5);
            EXPECT_NEAR (row.stored (untouched, slot), row.doubleClick, 1e-6);
            EXPECT_NEAR (row.stored (chain, 0), row.doubleClick, 1e-6); // no other slot

            // Beyond its range the control stops at its end, and a value between steps is
            // stored on the step.
            control.setValue (row.high + 1000.0, juce::sendNotificationSync);
            EXPECT_NEAR (row.stored (chain, slot), row.high, 1e-5);
            control.setValue (row.low + 2.4 * row.step, juce::sendNotificationSync);
            EXPECT_NEAR (row.stored (chain, slot), row.low + 2.0 * row.step, 1e-5);

            control.setValue (row.doubleClick, juce::sendNotificationSync);
            EXPECT_NEAR (row.stored (chain, slot), row.doubleClick, 1e-6);
        }
}

// The input strip's gain knob writes the shown track's input gain; on a send panel, nothing.
TEST_F (ChainPanelTest, TheInputGainKnobWritesTheShownTrack)
{
    panel->setTrackIndex (2);
    auto& knob = probe.inputGainKnob();
    EXPECT_NEAR (knob.getInterval(), 0.01, 1e-9);
    EXPECT_NEAR (knob.getMaximum(), 2.0, 1e-9);

    knob.setValue (1.37, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (engine->getInputGain (2), 1.37f);
    EXPECT_FLOAT_EQ (engine->getInputGain (0), 1.0f);

    panel->setSendIndex (0);
    knob.setValue (0.5, juce::sendNotificationSync);
    for (int track = 0; track < numTracks; ++track)
        EXPECT_FLOAT_EQ (engine->getInputGain (track), track == 2 ? 1.37f : 1.0f) << track;
}

//==============================================================================
// The time and rate knobs: a division while synced (rounded, then shown on the button), a free
// value otherwise; the sync button flips the engine's flag and the knob follows, the button's
// own toggle state never changes.
TEST_F (ChainPanelTest, TempoSyncedKnobsAndTheirButtons)
{
    setTypes (trackChain (1), { 0, 7, 9, 10 }); // delay, chorus, phaser
    panel->setTrackIndex (1);
    auto& chain = trackChain (1);

    // A new delay is synced to a quarter.
    auto& time = probe.delayKnob (1, 0);
    time.setValue (5, juce::sendNotificationSync);
    EXPECT_EQ (chain.delayDivision[1].load(), 5);
    EXPECT_EQ (probe.delaySyncButton (1).getButtonText(), "1/8T");

    probe.delaySyncButton (1).triggerClick();
    waitFor ([&] { return ! chain.delaySync[1].load(); });
    EXPECT_FALSE (probe.delaySyncButton (1).getToggleState());
    EXPECT_NEAR (time.getMaximum(), 2000.0, 1e-9);
    EXPECT_NEAR (time.getValue(), 380.0, 1e-9);
    EXPECT_NEAR (time.getDoubleClickReturnValue(), 380.0, 1e-9);
    EXPECT_EQ (probe.delaySyncButton (1).getButtonText(), "380ms");
    time.setValue (1234, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (chain.delayTime[1].load(), 1234.0f);
    EXPECT_EQ (probe.delaySyncButton (1).getButtonText(), "1234ms");
    EXPECT_EQ (chain.delayDivision[1].load(), 5); // the division waits for sync to come back

    // A new chorus runs free.
    auto& rate = probe.chorusKnob (2, 0);
    rate.setValue (1.25, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (chain.chorusRate[2].load(), 1.25f);
    EXPECT_EQ (probe.chorusSyncButton (2).getButtonText(), "1.25Hz");
    rate.setValue (0.0, juce::sendNotificationSync); // the knob stops at 0.05
    EXPECT_FLOAT_EQ (chain.chorusRate[2].load(), 0.05f);
    EXPECT_EQ (probe.chorusSyncButton (2).getButtonText(), "0.05Hz");

    probe.chorusSyncButton (2).triggerClick();
    waitFor ([&] { return chain.chorusSync[2].load(); });
    EXPECT_FALSE (probe.chorusSyncButton (2).getToggleState());
    EXPECT_NEAR (rate.getMaximum(), 7.0, 1e-9);
    EXPECT_NEAR (rate.getValue(), 2.0, 1e-9);
    EXPECT_NEAR (rate.getDoubleClickReturnValue(), 2.0, 1e-9);
    EXPECT_EQ (probe.chorusSyncButton (2).getButtonText(), "1/4");
    rate.setValue (7, juce::sendNotificationSync);
    EXPECT_EQ (chain.chorusDivision[2].load(), 7);
    EXPECT_EQ (probe.chorusSyncButton (2).getButtonText(), "1/16T");
    EXPECT_FLOAT_EQ (chain.chorusRate[2].load(), 0.05f);

    // The phaser's are its own.
    probe.phaserSyncButton (3).triggerClick();
    waitFor ([&] { return chain.phaserSync[3].load(); });
    probe.phaserKnob (3, 0).setValue (0, juce::sendNotificationSync);
    EXPECT_EQ (chain.phaserDivision[3].load(), 0);
    EXPECT_EQ (probe.phaserSyncButton (3).getButtonText(), "1/1");
    EXPECT_EQ (chain.chorusDivision[2].load(), 7);
}

// Bypass and Heavy are the buttons' toggle states; a click on each flips it in the engine.
TEST_F (ChainPanelTest, BypassAndHeavyButtons)
{
    setTypes (sendChain (0), { 6, 1 });
    panel->setSendIndex (0);
    auto& chain = sendChain (0);

    probe.bypassButton (1).triggerClick();
    waitFor ([&] { return chain.bypass[1].load(); });
    EXPECT_TRUE (probe.bypassButton (1).getToggleState());
    EXPECT_FALSE (chain.bypass[0].load());
    probe.bypassButton (1).triggerClick();
    waitFor ([&] { return ! chain.bypass[1].load(); });

    probe.saturationModeButton (0).triggerClick();
    waitFor ([&] { return chain.saturationMode[0].load() == 1; });
    EXPECT_TRUE (probe.saturationModeButton (0).getToggleState());
    probe.saturationModeButton (0).triggerClick();
    waitFor ([&] { return chain.saturationMode[0].load() == 0; });
}

// Closing a module empties its slot with every parameter at its default; the others stay
// where they are and the panel shows the chain without it.
TEST_F (ChainPanelTest, TheCloseButtonRemovesItsModule)
{
    setTypes (trackChain (0), { F, 2, 3, 12 });
    panel->setTrackIndex (0);
    engine->setCompressorRatio (panel->getShownChain(), 2, 12.0f);
    engine->setModuleBypass (panel->getShownChain(), 2, true);
    auto& chain = trackChain (0);
    chain.slotResetRequest[2].store (false);

    probe.closeButton (2).triggerClick();
    waitFor ([&] { return chain.slotTypes[2].load() == 0; });
    EXPECT_EQ (typesOf (chain), (std::vector<int> { F, 2, 0, 12, 0, 0, 0, 0 }));
    EXPECT_FLOAT_EQ (chain.compressorRatio[2].load(), 4.0f);
    EXPECT_FALSE (chain.bypass[2].load());
    EXPECT_TRUE (chain.slotResetRequest[2].load());

    EXPECT_EQ (probe.activeSlots(), (std::vector<int> { 0, 1, 3 }));
    EXPECT_EQ (panel->getFace (2), nullptr); // its face, with the close button, is gone
    EXPECT_EQ (probe.faceBounds (2).getX(), 130 + 166 + 10 + 280 + 10); // the utility moved up
}

//==============================================================================
// The parser of typed frequencies: spaces and a decimal comma, an optional "k" and "hz",
// clamped to 20..20000; text without a positive, finite leading number is no frequency.
TEST (FrequencyText, ParsedFromWhatIsTyped)
{
    const struct { const char* text; bool ok; float hz; } rows[] = {
        { " 1,2 kHz ", true, 1200.0f }, { "1k", true, 1000.0f },   { "25k", true, 20000.0f },
        { "10", true, 20.0f },          { "440hz", true, 440.0f },  { "2.5k", true, 2500.0f },
        { "2 K", true, 2000.0f },       { "880 HZ", true, 880.0f }, { "\t300\n", true, 300.0f },
        { "120abc", true, 120.0f },     { "abc", false, 0.0f },     { "", false, 0.0f },
        { "0", false, 0.0f },           { "-5", false, 0.0f },      { "k", false, 0.0f },
        { "hz", false, 0.0f },          { "khz", false, 0.0f },     { "nan", false, 0.0f },
        { "NaN", false, 0.0f },         { "inf", false, 0.0f },     { "-inf", false, 0.0f },
        { "infk", false, 0.0f },        { "1e40", false, 0.0f },
    };
    for (const auto& row : rows)
    {
        float hz = -1.0f;
        EXPECT_EQ (EqFace::parseFrequency (row.text, hz), row.ok) << "\"" << row.text << "\"";
        if (row.ok)
            EXPECT_FLOAT_EQ (hz, row.hz) << "\"" << row.text << "\"";
        else
            EXPECT_EQ (hz, -1.0f) << "\"" << row.text << "\"";
    }
}

// Return in an EQ frequency field stores what was typed and shows it as the panel writes
// frequencies; what is no frequency stores nothing and shows the stored one again.
TEST_F (ChainPanelTest, TypedFrequenciesReachTheBand)
{
    const struct { const char* typed; float stored; const char* shown; } rows[] = {
        { " 1,2 kHz ", 1200.0f, "1.2k" }, { "1k", 1000.0f, "1k" }, { "25k", 20000.0f, "20k" },
        { "10", 20.0f, "20" },            { "440hz", 440.0f, "440" }, { "2.5k", 2500.0f, "2.5k" },
        { "abc", 420.0f, "420" },         { "", 420.0f, "420" },     { "0", 420.0f, "420" },
        { "-5", 420.0f, "420" },          { "k", 420.0f, "420" },    { "hz", 420.0f, "420" },
        { "nan", 420.0f, "420" },         { "inf", 420.0f, "420" },
    };
    setTypes (trackChain (3), { 0, 2 });
    panel->setTrackIndex (3);
    auto& field = probe.eqFrequencyEditor (1, 2);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::string ("\"") + row.typed + "\"");
        engine->setEqFrequency (panel->getShownChain(), 1, 2, 420.0f);
        panel->refreshFromEngine();
        field.setText (row.typed, false);
        field.onReturnKey();
        EXPECT_FLOAT_EQ (trackChain (3).eqFrequency[1][2].load(), row.stored);
        EXPECT_EQ (field.getText(), juce::String (row.shown));
        EXPECT_FLOAT_EQ (trackChain (3).eqFrequency[1][1].load(), 180.0f); // not another band
    }
}

// The field shows the stored frequency rounded (1234 as "1.2k"). Leaving it stores nothing
// unless it was typed into since the panel wrote it, so the rounding never replaces what
// was typed or stored.
TEST_F (ChainPanelTest, LeavingAFrequencyFieldStoresOnlyWhatWasTyped)
{
    setTypes (sendChain (1), { 2 });
    panel->setSendIndex (1);
    auto& field = probe.eqFrequencyEditor (0, 3);
    const auto stored = [this] { return sendChain (1).eqFrequency[0][3].load(); };

    field.setText ("1234", false); // typed, then Return, then leaving the field
    field.onReturnKey();
    EXPECT_FLOAT_EQ (stored(), 1234.0f);
    EXPECT_EQ (field.getText(), "1.2k");
    field.onFocusLost();
    EXPECT_FLOAT_EQ (stored(), 1234.0f);
    EXPECT_EQ (field.getText(), "1.2k");

    engine->setEqFrequency (panel->getShownChain(), 0, 3, 5432.0f); // shown as "5.4k" by a refresh
    panel->refreshFromEngine();
    field.onFocusLost();
    EXPECT_FLOAT_EQ (stored(), 5432.0f);

    field.setText ("3k", false); // typed and left without Return: that is an entry
    field.onFocusLost();
    EXPECT_FLOAT_EQ (stored(), 3000.0f);
    EXPECT_EQ (field.getText(), "3k");
}

// What a frequency field shows: whole hertz below 1 kHz, then kilohertz with one decimal, or
// in full near a whole kilohertz, to the hertz below 10 kHz and to 10 Hz above so that it fits
// the 38 px field.
TEST (FrequencyText, ShownAsTheFieldWritesIt)
{
    const struct { float hz; const char* text; } rows[] = {
        { 80.0f, "80" },      { 419.5f, "420" },    { 999.4f, "999" },    { 999.5f, "1000" },  { 1000.0f, "1k" },
        { 1020.0f, "1.02k" }, { 1001.0f, "1.001k" }, { 1234.0f, "1.2k" }, { 2500.0f, "2.5k" }, { 4949.0f, "4.9k" },
        { 4951.0f, "4.951k" }, { 9999.0f, "9.999k" }, { 10020.0f, "10.02k" }, { 19990.0f, "19.99k" },
        { 19999.0f, "20k" },  { 20000.0f, "20k" },  { 25000.0f, "20k" },  { 10.0f, "20" },    { -5.0f, "20" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (EqFace::formatFrequency (row.hz), juce::String (row.text)) << row.hz;
}
