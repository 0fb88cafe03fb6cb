// The panel's controls: built once, shown by module type, refreshed from the engine without a
// single callback, coloured by the shown chain's accent.
#include "chain_panel/ChainPanelProbe.h"

#include "theme/AppColours.h"
#include "engine/AppSettings.h"

#include <algorithm>
#include <map>
#include <functional>

namespace
{
// Copies only the direct children of a component into a vector, so a test can count what the
// content holds: the fixed controls plus one entry per face that is currently made.
std::vector<juce::Component*> childrenOf (juce::Component& parent)
{
    return { parent.getChildren().begin(), parent.getChildren().end() };
}

// True when the name begins with at least one of the prefixes; rfind with position 0 can only
// match at the start. An empty prefix list gives false, and an empty prefix matches every name.
bool startsWithAny (const std::string& name, const std::vector<std::string>& prefixes)
{
    return std::any_of (prefixes.begin(), prefixes.end(), [&name] (const std::string& p) { return name.rfind (p, 0) == 0; });
}
} // namespace

// The input strip's two controls and "+" stay; a face is made for a slot only when its type
// changes, and a refresh that changes no type keeps every face.
TEST_F (ChainPanelTest, AFaceIsMadeOnlyWhenItsSlotsTypeChanges)
{
    // Reads the face pointer of every slot. Comparing two such vectors checks pointer identity, so
    // an equal result means the same face objects were kept rather than remade.
    const auto facesShown = [this]
    {
        std::vector<ModuleFace*> faces;
        for (int slot = 0; slot < numSlots; ++slot)
            faces.push_back (panel->getFace (slot));
        return faces;
    };
    // Before any module is added there are no faces. The later child counts are offsets from these
    // three.
    ASSERT_EQ (childrenOf (probe.content()).size(), 3u);
    EXPECT_EQ (facesShown(), std::vector<ModuleFace*> (numSlots, nullptr));

    // Types 1 to 12 are tried in order. Once the chain is full the later additions are refused, so
    // slot n ends up holding type n + 1, as the loop below checks.
    for (int type = 1; type <= 12; ++type)
        engine->addModule (ChainHandle::send (1), static_cast<ModuleType> (type)); // eight fit, the rest are refused
    // No refreshFromEngine call comes before the faces are read, so switching to the filled chain
    // must make the faces on its own.
    panel->setSendIndex (1);
    const auto made = facesShown();
    EXPECT_EQ (childrenOf (probe.content()).size(), 3u + numSlots);
    for (int slot = 0; slot < numSlots; ++slot)
    {
        ASSERT_NE (made[(size_t) slot], nullptr) << slot;
        EXPECT_EQ (made[(size_t) slot]->getType(), static_cast<ModuleType> (slot + 1));
        EXPECT_EQ (made[(size_t) slot]->getSlot(), slot);
        // Each face is a direct child of the content, which is why it adds exactly one to the
        // child count above.
        EXPECT_EQ (made[(size_t) slot]->getParentComponent(), &probe.content());
    }

    panel->refreshFromEngine();
    panel->setInputSources (TapeEngine::buildInputSourceList ({ "L", "R" }));
    // Neither the refresh nor a new source list changes any slot's type, so every pointer must
    // match the first set exactly.
    EXPECT_EQ (facesShown(), made);

    // Removing slot 3 leaves a gap there without shifting the other modules. Only that entry turns
    // null, and the content loses exactly one child.
    engine->removeModule (ChainHandle::send (1), 3);
    panel->refreshFromEngine();
    auto expected = made;
    expected[3] = nullptr;
    EXPECT_EQ (facesShown(), expected);
    EXPECT_EQ (childrenOf (probe.content()).size(), 3u + numSlots - 1);

    // The freed slot 3 takes the EQ. Its face is new, while every other pointer must still match
    // the original set.
    engine->addModule (ChainHandle::send (1), ModuleType::eq); // into the free slot
    panel->refreshFromEngine();
    ASSERT_NE (panel->getFace (3), nullptr);
    EXPECT_EQ (panel->getFace (3)->getType(), ModuleType::eq);
    expected[3] = panel->getFace (3);
    EXPECT_EQ (facesShown(), expected);

    // Send 0 was never filled in this test, so showing it retires all eight faces and leaves only
    // the fixed controls.
    panel->setSendIndex (0); // an empty chain
    EXPECT_EQ (facesShown(), std::vector<ModuleFace*> (numSlots, nullptr));
    EXPECT_EQ (childrenOf (probe.content()).size(), 3u);
}

TEST_F (ChainPanelTest, ANewPanelShowsTrackOnesChainWithItsInputStrip)
{
    EXPECT_TRUE (panel->isTrackChain());
    EXPECT_EQ (panel->getTrackIndex(), 0);
    EXPECT_TRUE (probe.inputSourceBox().isVisible());
    EXPECT_TRUE (probe.inputGainKnob().isVisible());
    // With no source list set yet there is nothing to choose from, so the box stays disabled. The
    // gain knob still shows the engine value after a refresh.
    EXPECT_FALSE (probe.inputSourceBox().isEnabled()); // no sources yet
    EXPECT_EQ (probe.activeCount(), 0);

    engine->setInputGain (0, 1.5f);
    panel->refreshFromEngine();
    EXPECT_DOUBLE_EQ (probe.inputGainKnob().getValue(), 1.5);
}

TEST_F (ChainPanelTest, ASendPanelHidesTheInputStripAndLeavesTheBoxAlone)
{
    panel->setInputSources (TapeEngine::buildInputSourceList ({ "L", "R" }));
    // A two-name list makes the box select id 1 at once, so the later checks compare against that
    // selection.
    ASSERT_EQ (probe.inputSourceBox().getSelectedId(), 1);
    // The engine's source for track 0 is set outside the offered options. This would call for a
    // fallback if a track panel were shown.
    engine->setInputSource (0, InputSource::monoChannel + 9); // not among the options

    // Showing a send hides the strip. The checks below prove that neither the box's selection nor
    // the engine's source is touched by the switch.
    panel->setSendIndex (2);
    EXPECT_FALSE (probe.inputSourceBox().isVisible());
    EXPECT_FALSE (probe.inputGainKnob().isVisible());
    EXPECT_EQ (probe.inputSourceBox().getSelectedId(), 1);
    EXPECT_EQ (engine->getInputSource (0), InputSource::monoChannel + 9);
}

// A slot of each type gets a face of its own with the type's controls, all shown; every
// other slot has none.
TEST_F (ChainPanelTest, EachModuleTypeShowsItsOwnControls)
{
    // One row per module type: the number the engine uses for it, how many controls its face adds,
    // and the name prefixes those controls may carry.
    struct Row
    {
        int type;
        size_t controls; // the module's own, without the bypass, close and handle
        std::vector<std::string> names;
    };
    // Type 11 adds no controls of its own, and type 13 gets a face even though the panel has no
    // layout for it.
    const Row rows[] = {
        { 1, 1, { "filter" } },
        { 2, 18, { "eqGain", "eqQ", "eqFrequency" } },
        { 3, 5, { "compressor" } },
        { 4, 4, { "noiseGate" } },
        { 5, 2, { "limiter" } },
        { 6, 2, { "saturationMode", "saturationDrive" } },
        { 7, 4, { "delay", "delaySync" } },
        { 8, 3, { "reverb" } },
        { 9, 6, { "chorus", "chorusSync" } },
        { 10, 6, { "phaser", "phaserSync" } },
        { 11, 0, {} },
        { 12, 2, { "utility" } },
        { 13, 0, {} }, // a type the panel does not know: only the frame's own controls
    };

    // The module is placed away from slot 0 so the checks also prove that a face sits at its own
    // slot.
    constexpr int slot = 3;
    const std::vector<std::string> common { "bypass", "close", "handle" };
    for (const auto& row : rows)
    {
        SCOPED_TRACE ("type " + std::to_string (row.type));
        // Zero marks an empty slot, so the chain holds exactly one module, at slot 3.
        std::vector<int> types (numSlots, 0);
        types[slot] = row.type;
        setTypes (trackChain (0), types);
        panel->refreshFromEngine();

        for (int s = 0; s < numSlots; ++s)
            EXPECT_EQ (panel->getFace (s) != nullptr, s == slot) << "slot " << s;
        ASSERT_NE (panel->getFace (slot), nullptr);
        EXPECT_EQ (panel->getFace (slot)->getControls().size(), row.controls);
        // The face's control count must agree with the layout's count for the same type, which
        // ties the face to its geometry.
        EXPECT_EQ (panel->getFace (slot)->getControls().size(),
                   (size_t) ChainGeometry::layoutFace (static_cast<ModuleType> (row.type), probe.faceBounds (0)).controlCount);

        const auto controls = probe.slotControls (slot);
        // Three shared controls plus the type's own. For the EQ that is 3 + 18 = 21.
        EXPECT_EQ (controls.size(), 3 + row.controls);
        for (const auto& [name, control] : controls)
        {
            // Every control name must begin with a shared prefix or one of the type's prefixes, so
            // a control from another family would fail here.
            EXPECT_TRUE (startsWithAny (name, common) || startsWithAny (name, row.names)) << name;
            EXPECT_TRUE (control->isVisible()) << name;
            // Controls belong directly to their face, not to the content.
            EXPECT_EQ (control->getParentComponent(), panel->getFace (slot)) << name;
        }
    }

    // An empty type list clears the chain, and every face has to go.
    setTypes (trackChain (0), {});
    panel->refreshFromEngine();
    for (int s = 0; s < numSlots; ++s)
        EXPECT_EQ (panel->getFace (s), nullptr) << "slot " << s;
}

TEST_F (ChainPanelTest, TheActiveListSkipsGaps)
{
    // Modules sit at slots 0, 2 and 5 with empty slots between them. The active list must hold
    // only those three, in slot order, with their types.
    setTypes (sendChain (0), { 1, 0, 7, 0, 0, 12, 0, 0 });
    panel->setSendIndex (0);

    EXPECT_EQ (probe.activeCount(), 3);
    EXPECT_EQ (probe.activeSlots(), (std::vector<int> { 0, 2, 5 }));
    EXPECT_EQ (probe.activeTypes(), (std::vector<int> { 1, 7, 12 }));
    for (int gap : { 1, 3, 4, 6, 7 })
        EXPECT_EQ (panel->getFace (gap), nullptr) << gap;
    // A module behind a gap still shows its drag handle.
    EXPECT_TRUE (probe.dragHandle (2).isVisible());
}

TEST_F (ChainPanelTest, TheAddButtonIsDisabledOnlyWhenTheChainIsFull)
{
    // Seven utilities leave one slot free, so the add button is still enabled.
    for (int n = 0; n < 7; ++n)
        engine->addModule (ChainHandle::track (0), ModuleType::utility);
    panel->refreshFromEngine();
    EXPECT_TRUE (probe.addModuleButton().isVisible());
    EXPECT_TRUE (probe.addModuleButton().isEnabled());

    // The eighth module fills the chain. The button stays visible but is disabled.
    engine->addModule (ChainHandle::track (0), ModuleType::filter);
    panel->refreshFromEngine();
    EXPECT_TRUE (probe.addModuleButton().isVisible());
    EXPECT_FALSE (probe.addModuleButton().isEnabled());

    // Removing any module frees a slot and enables the button again.
    engine->removeModule (ChainHandle::track (0), 4);
    panel->refreshFromEngine();
    EXPECT_TRUE (probe.addModuleButton().isEnabled());
}

//==============================================================================
// The time and rate knobs select a division while synced and a free value otherwise; their
// buttons name what the knob shows.
TEST_F (ChainPanelTest, TempoSyncedKnobsTakeTheirRangeAndTextFromTheSyncState)
{
    // The member-function pointers pick the knob and button accessors for each row, so one loop
    // covers delay, chorus and phaser. The setUp step runs between adding the module and the
    // refresh.
    struct Row
    {
        const char* what;
        ModuleType type;
        std::function<void (TapeEngine&, ChainHandle, int slot)> setUp;
        juce::Slider& (ChainPanelProbe::*knob) (int, int);
        juce::TextButton& (ChainPanelProbe::*button) (int);
        double low, high, value, doubleClick;
        const char* text;
    };
    using P = ChainPanelProbe;
    // Synced knobs range over division indexes 0 to 7 and double-click to index 2, which reads
    // "1/4". A free delay runs from 20 to 2000 ms, and a free rate from 0.05 to 10 Hz. For
    // example, a time of 20.5 ms shows the value 21 and the text "21ms".
    const Row rows[] = {
        { "new delay: synced to a quarter", ModuleType::delay, [] (TapeEngine&, ChainHandle, int) {}, &P::delayKnob,
          &P::delaySyncButton, 0, 7, 2, 2, "1/4" },
        { "delay free", ModuleType::delay, [] (TapeEngine& e, ChainHandle c, int s) { e.setDelaySync (c, s, false); },
          &P::delayKnob, &P::delaySyncButton, 20, 2000, 380, 380, "380ms" },
        { "delay free, half a millisecond rounds away from zero", ModuleType::delay,
          [] (TapeEngine& e, ChainHandle c, int s) { e.setDelaySync (c, s, false); e.setDelayTime (c, s, 20.5f); },
          &P::delayKnob, &P::delaySyncButton, 20, 2000, 21, 380, "21ms" },
        { "delay synced to a triplet eighth", ModuleType::delay, [] (TapeEngine& e, ChainHandle c, int s) { e.setDelayDivision (c, s, 5); },
          &P::delayKnob, &P::delaySyncButton, 0, 7, 5, 2, "1/8T" },
        { "new chorus: free at half a hertz", ModuleType::chorus, [] (TapeEngine&, ChainHandle, int) {}, &P::chorusKnob,
          &P::chorusSyncButton, 0.05, 10, 0.5, 0.5, "0.50Hz" },
        { "chorus synced to a dotted eighth", ModuleType::chorus,
          [] (TapeEngine& e, ChainHandle c, int s) { e.setChorusSync (c, s, true); e.setChorusDivision (c, s, 4); },
          &P::chorusKnob, &P::chorusSyncButton, 0, 7, 4, 2, "1/8." },
        { "phaser free", ModuleType::phaser, [] (TapeEngine& e, ChainHandle c, int s) { e.setPhaserRate (c, s, 1.25f); },
          &P::phaserKnob, &P::phaserSyncButton, 0.05, 10, 1.25, 0.5, "1.25Hz" },
        { "phaser synced to a whole note", ModuleType::phaser,
          [] (TapeEngine& e, ChainHandle c, int s) { e.setPhaserSync (c, s, true); e.setPhaserDivision (c, s, 0); },
          &P::phaserKnob, &P::phaserSyncButton, 0, 7, 0, 2, "1/1" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // The send is cleared and shown again for each row, so every module starts from the
        // engine's defaults.
        setTypes (sendChain (1), {});
        panel->setSendIndex (1);
        // A utility first makes the module under test land at slot 1, which the assert confirms.
        engine->addModule (panel->getShownChain(), ModuleType::utility);
        const auto slot = engine->addModule (panel->getShownChain(), row.type);
        ASSERT_EQ (slot, 1);
        row.setUp (*engine, panel->getShownChain(), slot);
        panel->refreshFromEngine();

        // This calls the row's accessor through its member pointer. Knob 0 is the time or rate
        // knob.
        auto& knob = (probe.*row.knob) (slot, 0);
        EXPECT_NEAR (knob.getMinimum(), row.low, 1e-6);
        EXPECT_NEAR (knob.getMaximum(), row.high, 1e-6);
        EXPECT_NEAR (knob.getValue(), row.value, 1e-6);
        EXPECT_NEAR (knob.getDoubleClickReturnValue(), row.doubleClick, 1e-6);
        EXPECT_EQ ((probe.*row.button) (slot).getButtonText(), juce::String (row.text));
    }
}

TEST_F (ChainPanelTest, EveryControlShowsItsParameter)
{
    panel->setSendIndex (2);
    // Eight types go into the empty send in this order, so the slot arguments 0 to 7 below address
    // them one by one.
    for (auto type : { ModuleType::filter, ModuleType::eq, ModuleType::compressor, ModuleType::noiseGate,
                       ModuleType::limiter, ModuleType::saturation, ModuleType::reverb, ModuleType::utility })
        engine->addModule (panel->getShownChain(), type);
    // Values on each control's step, away from the defaults.
    engine->setFilterAmount (panel->getShownChain(), 0, -0.4f);
    engine->setEqGain (panel->getShownChain(), 1, 4, -6.5f);
    engine->setEqQ (panel->getShownChain(), 1, 2, 3.3f);
    engine->setCompressorThreshold (panel->getShownChain(), 2, -30.0f);
    engine->setCompressorMakeup (panel->getShownChain(), 2, 7.5f);
    engine->setNoiseGateRelease (panel->getShownChain(), 3, 400.0f);
    engine->setLimiterThreshold (panel->getShownChain(), 4, -3.0f);
    engine->setSaturationDrive (panel->getShownChain(), 5, 0.9f);
    engine->setSaturationMode (panel->getShownChain(), 5, 1);
    engine->setReverbDamping (panel->getShownChain(), 6, 0.6f);
    engine->setUtilityBalance (panel->getShownChain(), 7, -0.25f);
    engine->setModuleBypass (panel->getShownChain(), 6, true);
    panel->refreshFromEngine();

    EXPECT_NEAR (probe.filterKnob (0).getValue(), -0.4, 1e-6);
    EXPECT_NEAR (probe.eqGainSlider (1, 4).getValue(), -6.5, 1e-6);
    EXPECT_NEAR (probe.eqQKnob (1, 2).getValue(), 3.3, 1e-6);
    // Band 3's Q was never set, so it still reads the default of 1.0. The same holds for
    // compressor control 1, which keeps its starting value of 4.0.
    EXPECT_NEAR (probe.eqQKnob (1, 3).getValue(), 1.0, 1e-6);
    EXPECT_NEAR (probe.compressorControl (2, 0).getValue(), -30.0, 1e-6);
    EXPECT_NEAR (probe.compressorControl (2, 1).getValue(), 4.0, 1e-6);
    EXPECT_NEAR (probe.compressorControl (2, 4).getValue(), 7.5, 1e-6);
    EXPECT_NEAR (probe.noiseGateKnob (3, 3).getValue(), 400.0, 1e-6);
    EXPECT_NEAR (probe.limiterKnob (4, 0).getValue(), -3.0, 1e-6);
    EXPECT_NEAR (probe.saturationDriveKnob (5).getValue(), 0.9, 1e-6);
    EXPECT_TRUE (probe.saturationModeButton (5).getToggleState());
    EXPECT_NEAR (probe.reverbKnob (6, 1).getValue(), 0.6, 1e-6);
    EXPECT_TRUE (probe.bypassButton (6).getToggleState());
    // Only slot 6 is bypassed, so the neighbouring slot's bypass button must stay off.
    EXPECT_FALSE (probe.bypassButton (5).getToggleState());
    EXPECT_NEAR (probe.utilityKnob (7, 1).getValue(), -0.25, 1e-6);
}

TEST_F (ChainPanelTest, KnobsAndSlidersDoubleClickToTheParametersDefault)
{
    // With these types the limiter lands at slot 3, the saturation at 4, the chorus at 5 and the
    // utility at 6, which is why the slot numbers below skip.
    setTypes (trackChain (0), { 1, 2, 3, 5, 6, 9, 12 });
    panel->refreshFromEngine();

    // A sample of the families, each against the default the engine starts a module from.
    EXPECT_NEAR (probe.filterKnob (0).getDoubleClickReturnValue(), 0.0, 1e-6);
    EXPECT_NEAR (probe.eqGainSlider (1, 5).getDoubleClickReturnValue(), 0.0, 1e-6);
    EXPECT_NEAR (probe.eqQKnob (1, 5).getDoubleClickReturnValue(), 1.0, 1e-6);
    EXPECT_NEAR (probe.compressorControl (2, 3).getDoubleClickReturnValue(), 120.0, 1e-6);
    EXPECT_NEAR (probe.limiterKnob (3, 0).getDoubleClickReturnValue(), 0.0, 1e-6);
    EXPECT_NEAR (probe.saturationDriveKnob (4).getDoubleClickReturnValue(), 0.35, 1e-6);
    EXPECT_NEAR (probe.chorusKnob (5, 2).getDoubleClickReturnValue(), 700.0, 1e-6);
    EXPECT_NEAR (probe.utilityKnob (6, 0).getDoubleClickReturnValue(), 0.0, 1e-6);
    EXPECT_NEAR (probe.inputGainKnob().getDoubleClickReturnValue(), 1.0, 1e-6);

    // The compressor's control 4 and the EQ gain sliders are vertical sliders. Control 3 is a
    // rotary knob without a text box.
    EXPECT_EQ (probe.compressorControl (2, 4).getSliderStyle(), juce::Slider::LinearVertical);
    EXPECT_EQ (probe.eqGainSlider (1, 0).getSliderStyle(), juce::Slider::LinearVertical);
    EXPECT_EQ (probe.compressorControl (2, 3).getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (probe.compressorControl (2, 3).getTextBoxPosition(), juce::Slider::NoTextBox);
}

TEST_F (ChainPanelTest, DefaultEqBandsReadAsTheirFrequencies)
{
    // The track chain starts empty, so the EQ lands at slot 0.
    engine->addModule (panel->getShownChain(), ModuleType::eq);
    panel->refreshFromEngine();
    // One text per band. Frequencies of a thousand or more are written with a "k" and one decimal.
    const char* expected[] = { "80", "180", "420", "1.2k", "4.2k", "9.6k" };
    for (int band = 0; band < numEqBands; ++band)
        EXPECT_EQ (probe.eqFrequencyEditor (0, band).getText(), juce::String (expected[band])) << band;
}

//==============================================================================
// Knobs show the accent in their fill arc and keep a white thumb; the compressor's knobs keep
// the look's arc and show it in their thumb; its makeup slider in its track.
TEST_F (ChainPanelTest, AccentColoursByControlGroup)
{
    using S = juce::Slider;
    // The look-and-feel's own fill colour, against which the compressor knobs are checked. They
    // keep this fill instead of taking the accent.
    const auto lookFill = lookAndFeel.findColour (S::rotarySliderFillColourId);
    // A send index of -1 marks the row that shows track index 2. Each row holds the ARGB accent
    // its panel must report.
    const struct { const char* panel; int send; juce::uint32 accent; } panels[] = {
        { "PRE-TAPE track 3", -1, 0xff5ee9c4 },
        { "SEND 2", 1, 0xffffffff },
    };
    for (const auto& shown : panels)
    {
        SCOPED_TRACE (shown.panel);
        if (shown.send < 0)
            panel->setTrackIndex (2);
        else
            panel->setSendIndex (shown.send);
        const auto accent = juce::Colour (shown.accent);
        EXPECT_EQ (panel->getAccentColour(), accent);

        // Every type once, in two chains' worth; the faces are made by the refresh.
        const auto shownChain = shown.send < 0 ? ChainHandle::track (2) : ChainHandle::send (shown.send);
        // Types 1 to 8 fill slots 0 to 7, so every family used below has a face, and every slot
        // has a bypass button.
        setTypes (*engine->getChain (shownChain), { 1, 2, 3, 4, 5, 6, 7, 8 });
        panel->refreshFromEngine();
        for (auto* knob : { &probe.inputGainKnob(), &probe.filterKnob (0), &probe.eqQKnob (1, 5), &probe.noiseGateKnob (3, 0),
                            &probe.limiterKnob (4, 1), &probe.saturationDriveKnob (5), &probe.delayKnob (6, 0),
                            &probe.reverbKnob (7, 2) })
        {
            EXPECT_EQ (knob->findColour (S::rotarySliderFillColourId), accent);
            EXPECT_EQ (knob->findColour (S::thumbColourId), AppColours::white);
        }
        // The EQ gain slider takes the accent in its thumb, not in a fill arc.
        EXPECT_EQ (probe.eqGainSlider (1, 3).findColour (S::thumbColourId), accent);
        // Compressor controls 0 to 3 show the accent in their thumb and keep the look's fill
        // colour.
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ (probe.compressorControl (2, i).findColour (S::thumbColourId), accent);
            EXPECT_EQ (probe.compressorControl (2, i).findColour (S::rotarySliderFillColourId), lookFill);
        }
        // Control 4 is the makeup slider. Its track takes the accent, and its background is a
        // fixed ARGB value that is the same for both panels.
        auto& makeup = probe.compressorControl (2, 4);
        EXPECT_EQ (makeup.findColour (S::trackColourId), accent);
        EXPECT_EQ (makeup.findColour (S::backgroundColourId).getARGB(), 0x2effffffu);
        EXPECT_EQ (makeup.findColour (S::thumbColourId), AppColours::white);
        EXPECT_EQ (probe.saturationModeButton (5).getAccentColour(), accent);
        for (int slot = 0; slot < numSlots; ++slot)
            EXPECT_EQ (probe.bypassButton (slot).getAccentColour(), accent) << slot;

        // A second fill covers the chorus, phaser and utility, which the first set of types left
        // out. They land at slots 0, 1 and 2.
        setTypes (*engine->getChain (shownChain), { 9, 10, 12 });
        panel->refreshFromEngine();
        for (auto* knob : { &probe.chorusKnob (0, 4), &probe.chorusKnob (0, 0), &probe.phaserKnob (1, 0), &probe.utilityKnob (2, 1) })
        {
            EXPECT_EQ (knob->findColour (S::rotarySliderFillColourId), accent);
            EXPECT_EQ (knob->findColour (S::thumbColourId), AppColours::white);
        }
    }
}

TEST_F (ChainPanelTest, TheAccentFollowsTheStoredTrackColour)
{
    auto& settings = AppSettings::getInstance();
    // Storage is configured before a colour is stored, so the panel can read track 1's colour as
    // soon as it is shown.
    settings.configureStorage();
    settings.setTrackColourArgb (1, 0xff123456);
    // A single filter sits at slot 3, giving the check a control to read the accent from.
    setTypes (trackChain (1), { 0, 0, 0, 1 });

    panel->setTrackIndex (1);
    EXPECT_EQ (panel->getAccentColour().getARGB(), 0xff123456u);
    EXPECT_EQ (probe.filterKnob (3).findColour (juce::Slider::rotarySliderFillColourId).getARGB(), 0xff123456u);

    // A colour changed in the settings reaches the shown panel through their change message.
    settings.setTrackColourArgb (1, 0xff654321);
    // The change message is sent synchronously, so the new colour must already be on the knob and
    // the bypass button on the next line.
    settings.sendSynchronousChangeMessage();
    EXPECT_EQ (probe.filterKnob (3).findColour (juce::Slider::rotarySliderFillColourId).getARGB(), 0xff654321u);
    EXPECT_EQ (probe.bypassButton (3).getAccentColour().getARGB(), 0xff654321u);

    panel->setSendIndex (0);
    // A send panel's accent is white, whatever colours the tracks have stored.
    EXPECT_EQ (panel->getAccentColour().getARGB(), 0xffffffffu);
}

//==============================================================================
namespace
{
// Wraps every callback a control of the content can fire with a counter.
int wrapEveryCallback (juce::Component& content, int& fired)
{
    // Counts how many callbacks were wrapped, including those in nested components, so the test
    // can show the walk reached the faces' controls.
    int wrapped = 0;
    // Swaps a callback for one that bumps the shared counter and then runs the old one, captured
    // by value, so each control behaves as before. An empty old callback is skipped.
    const auto counting = [&fired, &wrapped] (std::function<void()>& callback)
    {
        callback = [&fired, inner = callback]
        {
            ++fired;
            if (inner)
                inner();
        };
        ++wrapped;
    };

    for (auto* child : content.getChildren())
    {
        // Descends first, so controls inside faces are wrapped as well as the content's own
        // children.
        wrapped += wrapEveryCallback (*child, fired);
        // A slider adds three wrapped callbacks, a button two, a combo box one and a text editor
        // four.
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
            for (auto* callback : { &slider->onValueChange, &slider->onDragStart, &slider->onDragEnd })
                counting (*callback);
        if (auto* button = dynamic_cast<juce::Button*> (child))
            for (auto* callback : { &button->onClick, &button->onStateChange })
                counting (*callback);
        if (auto* box = dynamic_cast<juce::ComboBox*> (child))
            counting (box->onChange);
        if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
            for (auto* callback : { &editor->onTextChange, &editor->onReturnKey, &editor->onEscapeKey, &editor->onFocusLost })
                counting (*callback);
    }
    return wrapped;
}
} // namespace

// A refresh runs inside callbacks (after a structural edit), so it must fire none itself:
// not when ranges change under a value, not when texts and toggles change, not when the
// input source falls back to another one.
TEST_F (ChainPanelTest, ARefreshFiresNoCallback)
{
    // Every chain shown holds the same types in the same slots, so that the faces made for the
    // first are the faces of all (a slot whose type changes gets a face of its own).
    const ModuleType types[] = { ModuleType::delay, ModuleType::chorus, ModuleType::phaser, ModuleType::eq,
                                 ModuleType::saturation, ModuleType::compressor, ModuleType::utility, ModuleType::filter };
    // The same eight types sit in the same slots of all three chains, so later chain switches keep
    // the faces whose callbacks were wrapped.
    for (auto chain : { ChainHandle::track (0), ChainHandle::track (1), ChainHandle::send (2) })
        for (auto type : types)
            engine->addModule (chain, type);
    // The faces are made before the wrapping, so their controls are included.
    panel->refreshFromEngine();

    int fired = 0;
    // More than 150 wrapped callbacks shows the walk went into the faces.
    ASSERT_GT (wrapEveryCallback (probe.content(), fired), 150);

    // The counters do count.
    probe.filterKnob (7).setValue (0.5, juce::sendNotificationSync);
    probe.inputSourceBox().addItem ("x", 99);
    probe.inputSourceBox().setSelectedId (99, juce::sendNotificationSync);
    ASSERT_EQ (fired, 2);
    fired = 0;

    // Moves one value in each of slots 0 to 7. These cover range swaps on the delay and chorus
    // knobs, a new division, an EQ frequency, a mode toggle, a bypass, a ratio, a gain and a
    // filter amount, each of which a notifying refresh would report.
    const auto fillChain = [this]
    {
        engine->setDelaySync (panel->getShownChain(), 0, false);       // the time knob leaves 0..7 for 20..2000
        engine->setDelayTime (panel->getShownChain(), 0, 1500.0f);
        engine->setChorusSync (panel->getShownChain(), 1, true);       // the rate knob leaves 0.05..10 for 0..7
        engine->setChorusRate (panel->getShownChain(), 1, 9.0f);
        engine->setPhaserSync (panel->getShownChain(), 2, true);
        engine->setPhaserDivision (panel->getShownChain(), 2, 7);
        engine->setEqFrequency (panel->getShownChain(), 3, 2, 2500.0f);
        engine->setSaturationMode (panel->getShownChain(), 4, 1);
        engine->setModuleBypass (panel->getShownChain(), 5, true);
        engine->setCompressorRatio (panel->getShownChain(), 5, 12.0f);
        engine->setUtilityGain (panel->getShownChain(), 6, -20.0f);
        engine->setFilterAmount (panel->getShownChain(), 7, 0.7f);
        panel->refreshFromEngine();
    };

    fillChain();
    // Track 1's source is not among the three sources given next, so showing track 1 makes the
    // panel fall back. The end of the test checks that the engine was written.
    engine->setInputSource (1, InputSource::monoChannel + 40); // gives way to a device input
    engine->setInputGain (1, 0.3f);
    panel->setInputSources (TapeEngine::buildInputSourceList ({ "A", "B", "C" }));
    panel->setTrackIndex (1);
    fillChain();
    // Flipping both sync states back swaps the two knobs' ranges a second time.
    engine->setDelaySync (panel->getShownChain(), 0, true);
    engine->setChorusSync (panel->getShownChain(), 1, false);
    panel->refreshFromEngine();
    panel->setSendIndex (2);
    fillChain();
    // The removal and the move change slot types, so the refresh makes faces whose callbacks are
    // not yet wrapped. The next line wraps them. Controls wrapped twice would count a call twice,
    // which cannot matter when the expected total is zero.
    engine->removeModule (panel->getShownChain(), 2);
    engine->moveModule (panel->getShownChain(), 0, 6);
    panel->refreshFromEngine();
    wrapEveryCallback (probe.content(), fired); // the faces just made too
    panel->refreshFromEngine();
    panel->setTrackIndex (0);
    // Clearing the source list is the last refresh path tested for silent updates.
    panel->setInputSources ({});

    EXPECT_EQ (fired, 0);
    // The engine now holds source 0. This proves the fallback wrote its value even though the
    // box's callback never fired.
    EXPECT_EQ (engine->getInputSource (1), 0); // the fallback did run
}
