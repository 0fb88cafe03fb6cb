// The panel's selection, the engine's accessors reached with the panel's handle, adding,
// removing and moving modules, and the add menu.
#include "chain_panel/ChainPanelProbe.h"

#include <cmath>
#include <functional>

namespace
{
// Each value is the integer a slot stores for that ModuleType, which setTypes and typesOf trade
// in, and 0 marks an empty slot; they are not the add menu's ids, since menu item 9 adds a
// Utility, stored as 12.
constexpr int F = 1, E = 2, C = 3, D = 7, U = 12; // filter, EQ, compressor, delay, utility

// Lists the slots whose reset flag is raised, in ascending slot order, so the result compares
// directly with a row's expected resets; it reads the flags without lowering them.
std::vector<int> resetRequests (const EffectChainState& chain)
{
    std::vector<int> slots;
    for (int slot = 0; slot < numSlots; ++slot)
        if (chain.slotResetRequest[slot].load())
            slots.push_back (slot);
    return slots;
}

// Lowers every slot's reset flag, so a later check sees only the requests raised by the edit under
// test and none left by setup or an earlier row.
void clearResetRequests (EffectChainState& chain)
{
    for (auto& request : chain.slotResetRequest)
        request.store (false);
}

// Builds a handle without going through the panel, so a test can reach the shown chain on its own,
// or, with the flag flipped, the same index in the other family.
ChainHandle handleOf (bool send, int index) { return send ? ChainHandle::send (index) : ChainHandle::track (index); }
} // namespace

// Out-of-range indices are clamped: the track index to 0..3, and the send index up from -2 to 0;
// each setter also picks which kind of chain is shown.
TEST_F (ChainPanelTest, SelectionIsClampedAndSwitchesTheKind)
{
    // 9 lies past the last track and lands on 3.
    panel->setTrackIndex (9);
    EXPECT_TRUE (panel->isTrackChain());
    EXPECT_EQ (panel->getTrackIndex(), 3);

    panel->setSendIndex (-2);
    EXPECT_FALSE (panel->isTrackChain());
    EXPECT_EQ (panel->getSendIndex(), 0);
    EXPECT_EQ (panel->getTrackIndex(), 3); // kept for when a track is shown again

    // Choosing a track again switches the kind back, and -1 is clamped up to 0.
    panel->setTrackIndex (-1);
    EXPECT_TRUE (panel->isTrackChain());
    EXPECT_EQ (panel->getTrackIndex(), 0);
}

// Every parameter accessor reaches the shown chain's field through the engine's own clamp,
// and no other chain; bad slots and bands give the engine's fallbacks.
TEST_F (ChainPanelTest, AccessorsActOnTheShownChainOnly)
{
    // Both cases use index 2, so flipping the family in handleOf reaches the same index in the
    // other family.
    const struct { const char* name; bool send; int index; } shown[] = { { "track 2", false, 2 }, { "send 3", true, 2 } };
    for (const auto& chain : shown)
    {
        SCOPED_TRACE (chain.name);
        panel.reset(); // a fresh engine: the other family's values are still the defaults
        engine = std::make_unique<TapeEngine>();
        panel = makePanel();
        if (chain.send)
            panel->setSendIndex (chain.index);
        else
            panel->setTrackIndex (chain.index);

        // Any slot in 0..7 serves; 5 is away from both ends.
        constexpr int slot = 5;
// For one parameter row, this writes one past the row's upper bound through the panel's handle. It
// reads what the engine's clamp stored through a handle built apart from the panel, and requires
// the panel's handle to read the same. The other family at the same index and slot must still
// equal track 0 slot 0, which holds the default because the engine is fresh.
#define VELLORAN_CHECK_ROW(Name, field, Type, low, high, ...)                                                      \
        {                                                                                                          \
            engine->set##Name (panel->getShownChain(), slot, static_cast<Type> (high) + static_cast<Type> (1));   \
            const auto stored = engine->get##Name (handleOf (chain.send, chain.index), slot);                      \
            EXPECT_EQ (engine->get##Name (panel->getShownChain(), slot), stored) << #Name;                         \
            EXPECT_EQ (engine->get##Name (handleOf (! chain.send, chain.index), slot),                             \
                       engine->get##Name (ChainHandle::track (0), 0)) << #Name << " reached the other family";     \
        }
        // Expands the check once per row of the slot parameter list; only each row's name, type
        // and upper bound are used here.
        VELLORAN_SLOT_PARAMETERS (VELLORAN_CHECK_ROW)
#undef VELLORAN_CHECK_ROW

        engine->setCompressorRatio (panel->getShownChain(), slot, 0.5f);
        // A ratio of 0.5 lies below the range and is stored as 1.0.
        EXPECT_FLOAT_EQ (engine->getCompressorRatio (panel->getShownChain(), slot), 1.0f);
        // Band 3's 30000 Hz is clamped to 20000 Hz, and reading the raw atomic field of the chosen
        // family shows the clamp happens on the write, not only in the getter.
        engine->setEqFrequency (panel->getShownChain(), slot, 3, 30000.0f);
        EXPECT_FLOAT_EQ (engine->getEqFrequency (panel->getShownChain(), slot, 3), 20000.0f);
        EXPECT_FLOAT_EQ (chain.send ? sendChain (chain.index).eqFrequency[slot][3].load()
                                    : trackChain (chain.index).eqFrequency[slot][3].load(),
                         20000.0f);
        // A division of 9 is clamped to 7, while saturation mode 5 lies inside its range and is
        // kept.
        engine->setDelayDivision (panel->getShownChain(), slot, 9);
        EXPECT_EQ (engine->getDelayDivision (panel->getShownChain(), slot), 7);
        engine->setSaturationMode (panel->getShownChain(), slot, 5);
        EXPECT_EQ (engine->getSaturationMode (panel->getShownChain(), slot), 5);
        engine->setModuleBypass (panel->getShownChain(), slot, true);
        EXPECT_TRUE (engine->getModuleBypass (panel->getShownChain(), slot));

        // Slot 8 and slot -1 lie outside 0..7, and band 6 lies outside the EQ's bands; each getter
        // then answers with the value expected here, for example 1000 Hz for any EQ frequency.
        EXPECT_FLOAT_EQ (engine->getEqFrequency (panel->getShownChain(), 0, 6), 1000.0f);
        EXPECT_FLOAT_EQ (engine->getEqFrequency (panel->getShownChain(), 8, 0), 1000.0f);
        EXPECT_FLOAT_EQ (engine->getPhaserRate (panel->getShownChain(), 8), 0.35f);
        EXPECT_FLOAT_EQ (engine->getSaturationDrive (panel->getShownChain(), 8), 0.5f);
        EXPECT_TRUE (engine->getDelaySync (panel->getShownChain(), 8));
        EXPECT_EQ (engine->getChorusDivision (panel->getShownChain(), -1), 2);
        EXPECT_EQ (engine->getModuleType (panel->getShownChain(), 8), ModuleType::empty);
        EXPECT_FALSE (engine->getModuleBypass (panel->getShownChain(), 8));
        EXPECT_FLOAT_EQ (engine->getSlotInputMeter (panel->getShownChain(), 8), 0.0f);
        EXPECT_FLOAT_EQ (engine->getEffectiveDelayTime (panel->getShownChain(), 8), 380.0f);
        EXPECT_FLOAT_EQ (engine->getEffectiveChorusRate (panel->getShownChain(), 8), 0.5f);
        EXPECT_FLOAT_EQ (engine->getEffectivePhaserRate (panel->getShownChain(), 8), 0.5f);
        // Each band returned for a bad slot must be zero; the loop makes no demand on how many
        // bands come back.
        for (auto band : engine->getAnalyserBands (panel->getShownChain(), 8))
            EXPECT_EQ (band, 0.0f);
    }
}

TEST_F (ChainPanelTest, SlotReadingsComeFromTheShownChain)
{
    auto& chain = sendChain (1);
    // Two slots are filled, the Delay in slot 2 and type 11 in slot 7, so countModules counts 2
    // and skips the gaps between them.
    setTypes (chain, { 0, 0, D, 0, 0, 0, 0, 11 });
    chain.slotInputMeter[2].store (0.25f);
    chain.slotOutputMeter[2].store (0.5f);
    // The bpm is set on the engine, not on a chain; 60 bpm makes one beat 60000 / 60 = 1000 ms,
    // which the slot-2 Delay reports as its effective time.
    engine->setBpm (60.0f);
    panel->setSendIndex (1);

    EXPECT_EQ (engine->getModuleType (panel->getShownChain(), 2), ModuleType::delay);
    EXPECT_EQ (engine->countModules (panel->getShownChain()), 2);
    EXPECT_FLOAT_EQ (engine->getSlotInputMeter (panel->getShownChain(), 2), 0.25f);
    EXPECT_FLOAT_EQ (engine->getSlotOutputMeter (panel->getShownChain(), 2), 0.5f);
    EXPECT_FLOAT_EQ (engine->getEffectiveDelayTime (panel->getShownChain(), 2), 1000.0f); // a quarter note at 60 bpm

    // Track 1 shares the index but not the state of send 1: it has no modules and its meter reads
    // 0.
    panel->setTrackIndex (1);
    EXPECT_EQ (engine->countModules (panel->getShownChain()), 0);
    EXPECT_FLOAT_EQ (engine->getSlotOutputMeter (panel->getShownChain(), 2), 0.0f);
}

//==============================================================================
// Slot types before and after each edit, and the slots that are asked to reset.
TEST_F (ChainPanelTest, AddRemoveAndMoveOnTheShownChain)
{
    // One edit case: the slot types set before it, the edit itself, and what the edit must return,
    // leave behind and ask to reset.
    struct Row
    {
        const char* what;
        std::vector<int> before;
        std::function<int (ChainPanel&)> edit; // returns what the edit returned, or 0
        // The value the edit returns: addModule's slot, or -1 when it refuses; 0 for remove and
        // move, whose results the lambdas drop.
        int result;
        // All eight slot types after the edit, with empties as 0.
        std::vector<int> after;
        // The slots whose reset flag the edit raised, in ascending order.
        std::vector<int> resets;
    };
    // The lambdas take the panel at call time, so each row's edit acts on whichever chain the loop
    // has the panel show.
    TapeEngine& e = *engine;
    const auto add = [&e] (int type) { return [&e, type] (ChainPanel& p) { return e.addModule (p.getShownChain(), static_cast<ModuleType> (type)); }; };
    const auto remove = [&e] (int slot) { return [&e, slot] (ChainPanel& p) { e.removeModule (p.getShownChain(), slot); return 0; }; };
    const auto move = [&e] (int from, int to) { return [&e, from, to] (ChainPanel& p) { e.moveModule (p.getShownChain(), from, to); return 0; }; };

    // An add takes the slot after the last module, and takes the first gap only when the last slot
    // is taken, as in slot 4 of the fourth row. A move pulls the module out and shifts every slot
    // between source and target one step toward the source, gaps included. It asks all those slots
    // to reset, so moving slot 1 to 4 in {F,E,0,C,U} gives {F,0,C,U,E} and resets slots 1 to 4. A
    // remove resets only its own slot; refused or no-op edits change nothing and reset nothing.
    const Row rows[] = {
        { "add to an empty chain", {}, add (F), 0, { F, 0, 0, 0, 0, 0, 0, 0 }, { 0 } },
        { "add after the last module", { F, E, C }, add (D), 3, { F, E, C, D, 0, 0, 0, 0 }, { 3 } },
        { "add after the last module, past a gap", { 0, E, 0, C }, add (U), 4, { 0, E, 0, C, U, 0, 0, 0 }, { 4 } },
        { "add into the gap once slot 8 is taken", { F, F, F, F, 0, F, F, F }, add (D), 4, { F, F, F, F, D, F, F, F }, { 4 } },
        { "add to a full chain", { F, E, C, D, U, F, E, C }, add (U), -1, { F, E, C, D, U, F, E, C }, {} },
        { "add nothing", { F }, add (0), -1, { F, 0, 0, 0, 0, 0, 0, 0 }, {} },
        { "remove leaves a gap", { F, E, C, U }, remove (2), 0, { F, E, 0, U, 0, 0, 0, 0 }, { 2 } },
        { "remove a bad slot", { F, E }, remove (8), 0, { F, E, 0, 0, 0, 0, 0, 0 }, {} },
        { "remove below the first slot", { F, E }, remove (-1), 0, { F, E, 0, 0, 0, 0, 0, 0 }, {} },
        { "move right across a gap", { F, E, 0, C, U }, move (1, 4), 0, { F, 0, C, U, E, 0, 0, 0 }, { 1, 2, 3, 4 } },
        { "move left across a gap", { F, 0, C, U, E }, move (4, 1), 0, { F, E, 0, C, U, 0, 0, 0 }, { 1, 2, 3, 4 } },
        { "move to the last slot", { D, U }, move (0, 7), 0, { U, 0, 0, 0, 0, 0, 0, D }, { 0, 1, 2, 3, 4, 5, 6, 7 } },
        { "move onto itself", { F, E, C }, move (2, 2), 0, { F, E, C, 0, 0, 0, 0, 0 }, {} },
        { "move beyond the chain", { F, E, C }, move (0, 9), 0, { F, E, C, 0, 0, 0, 0, 0 }, {} },
        { "move from a bad slot", { F, E, C }, move (-1, 2), 0, { F, E, C, 0, 0, 0, 0, 0 }, {} },
    };

    // Every row runs once on track 4 (index 3) and once on send 2 (index 1).
    for (bool onSend : { false, true })
        for (const auto& row : rows)
        {
            SCOPED_TRACE (std::string (onSend ? "SEND 2: " : "PRE-TAPE track 4: ") + row.what);
            auto& shown = onSend ? sendChain (1) : trackChain (3);
            auto& other = onSend ? trackChain (3) : sendChain (1);
            if (onSend)
                panel->setSendIndex (1);
            else
                panel->setTrackIndex (3);
            setTypes (shown, row.before);
            // The other family gets a lone Utility, which setTypes pads with empties as the last
            // check expects, so an edit sent to the wrong chain shows there as a changed type or a
            // raised reset flag.
            setTypes (other, { U });
            clearResetRequests (shown);
            clearResetRequests (other);

            EXPECT_EQ (row.edit (*panel), row.result);
            EXPECT_EQ (typesOf (shown), row.after);
            EXPECT_EQ (resetRequests (shown), row.resets);
            EXPECT_EQ (typesOf (other), (std::vector<int> { U, 0, 0, 0, 0, 0, 0, 0 }));
            EXPECT_TRUE (resetRequests (other).empty());
        }
}

// Removing a module returns its slot to the defaults, ratio 4 and bypass off, and adding resets
// them again even after a value was written into the empty slot.
TEST_F (ChainPanelTest, AddedAndRemovedModulesStartFromTheirDefaults)
{
    panel->setSendIndex (0);
    engine->addModule (panel->getShownChain(), ModuleType::compressor);
    engine->setCompressorRatio (panel->getShownChain(), 0, 9.0f);
    engine->setModuleBypass (panel->getShownChain(), 0, true);
    engine->removeModule (panel->getShownChain(), 0);
    EXPECT_FLOAT_EQ (engine->getCompressorRatio (panel->getShownChain(), 0), 4.0f);
    EXPECT_FALSE (engine->getModuleBypass (panel->getShownChain(), 0));

    // The ratio of 9 is written to the now-empty slot 0, so the add that follows must restore the
    // default of 4 itself.
    engine->setCompressorRatio (panel->getShownChain(), 0, 9.0f);
    ASSERT_EQ (engine->addModule (panel->getShownChain(), ModuleType::compressor), 0);
    EXPECT_FLOAT_EQ (engine->getCompressorRatio (panel->getShownChain(), 0), 4.0f);
}

// A Delay added where the audio thread may still run the removed one (its slot is re-prepared
// only at the next block) keeps the buffer it has when that buffer already fits the rate: it
// is neither reallocated nor cleared under the audio thread. A buffer for another rate is
// resized, here on the message thread.
TEST_F (ChainPanelTest, AddingADelayKeepsABufferThatAlreadyFits)
{
    panel->setSendIndex (2);
    // A reference to slot 0's Delay state, which stays the same object across each remove and add.
    auto& delay = sendChain (2).delayStates[0];

    ASSERT_EQ (engine->addModule (panel->getShownChain(), ModuleType::delay), 0);
    // The first add sizes the buffer to two seconds of samples at the engine's rate, rounded up.
    ASSERT_EQ (delay.buffer.getNumSamples(), (int) std::ceil (2.0 * engine->getSampleRate()));
    // Channel 1's data address, kept to show later whether the buffer was reallocated.
    const auto* samples = delay.buffer.getReadPointer (1);
    delay.buffer.setSample (1, 1234, 0.5f); // an echo the audio thread is still playing

    engine->removeModule (panel->getShownChain(), 0);
    ASSERT_EQ (engine->addModule (panel->getShownChain(), ModuleType::delay), 0);
    // At the same rate, both the memory and the echo sample survive the remove and the re-add.
    EXPECT_EQ (delay.buffer.getReadPointer (1), samples);
    EXPECT_EQ (delay.buffer.getSample (1, 1234), 0.5f);

    engine->removeModule (panel->getShownChain(), 0);
    // The sampleRate field is set directly, so no other call runs between the remove and the add.
    engine->sampleRate = 96000.0; // as after a device start at another rate
    ASSERT_EQ (engine->addModule (panel->getShownChain(), ModuleType::delay), 0);
    // Two seconds at 96000 Hz is 192000 samples, so the buffer is resized and the echo is gone.
    EXPECT_EQ (delay.buffer.getNumSamples(), 192000);
    EXPECT_EQ (delay.buffer.getSample (1, 1234), 0.0f);
}

//==============================================================================
TEST_F (ChainPanelTest, TheAddMenuListsTwelveTypesInItsOwnOrder)
{
    // The twelve items the menu must hold, ids 1 to 12 in this order, each with its label and the
    // type its id maps to.
    const struct { int id; const char* text; ModuleType type; } expected[] = {
        { 1, "Filter", ModuleType::filter },       { 2, "EQ", ModuleType::eq },
        { 3, "Compressor", ModuleType::compressor }, { 4, "Noise Gate", ModuleType::noiseGate },
        { 5, "Limiter", ModuleType::limiter },     { 6, "Saturation", ModuleType::saturation },
        { 7, "Delay", ModuleType::delay },         { 8, "Reverb", ModuleType::reverb },
        { 9, "Utility", ModuleType::utility },     { 10, "Spectrum Analyzer", ModuleType::spectrumAnalyzer },
        { 11, "Phaser", ModuleType::phaser },      { 12, "Chorus", ModuleType::chorus },
    };

    auto menu = ChainPanelProbe::buildAddModuleMenu();
    size_t index = 0;
    // Walks the menu's items in order, counting them in index.
    for (juce::PopupMenu::MenuItemIterator items (menu); items.next(); ++index)
    {
        const auto& item = items.getItem();
        // Stops the test before the table is read past its end if the menu holds more than twelve
        // items; the final count check catches fewer.
        ASSERT_LT (index, std::size (expected));
        EXPECT_EQ (item.itemID, expected[index].id);
        EXPECT_EQ (item.text, juce::String (expected[index].text));
        EXPECT_TRUE (item.isEnabled);
        EXPECT_FALSE (item.isTicked);
        EXPECT_FALSE (item.isSeparator);
        EXPECT_EQ (item.subMenu, nullptr);
        EXPECT_EQ (ChainPanelProbe::moduleTypeForMenuItem (item.itemID), expected[index].type);
    }
    EXPECT_EQ (index, std::size (expected));

    // Ids outside 1..12 map to empty; 0 is also what JUCE's PopupMenu hands back when it is
    // dismissed.
    for (int id : { 0, -1, 13 })
        EXPECT_EQ (ChainPanelProbe::moduleTypeForMenuItem (id), ModuleType::empty) << id;
}

// The menu's answer adds and refreshes; a dismissed menu does neither. A refresh shows as a
// knob taking a value the engine was given behind the panel's back.
TEST_F (ChainPanelTest, TheAddMenusAnswer)
{
    // One Filter goes into send 0's slot 0, and a refresh makes its knob show the engine's current
    // amount; the amount then changes to 0.5 only in the engine.
    panel->setSendIndex (0);
    engine->addModule (panel->getShownChain(), ModuleType::filter);
    panel->refreshFromEngine();
    engine->setFilterAmount (ChainHandle::send (0), 0, 0.5f);

    // Answer 0, a dismissed menu: no module is added and the knob still shows 0, so no refresh
    // ran.
    ChainPanelProbe::addModuleMenuFinished (panel.get(), 0);
    EXPECT_EQ (typesOf (sendChain (0)), (std::vector<int> { F, 0, 0, 0, 0, 0, 0, 0 }));
    EXPECT_DOUBLE_EQ (probe.filterKnob (0).getValue(), 0.0);

    // Menu id 9 adds a Utility (stored as 12) and id 12 adds a Chorus (stored as 9), each in the
    // slot after the last module; the knob's 0.5 shows that the panel refreshed.
    ChainPanelProbe::addModuleMenuFinished (panel.get(), 9);
    ChainPanelProbe::addModuleMenuFinished (panel.get(), 12);
    EXPECT_EQ (typesOf (sendChain (0)), (std::vector<int> { F, U, 9, 0, 0, 0, 0, 0 }));
    EXPECT_DOUBLE_EQ (probe.filterKnob (0).getValue(), 0.5);
    EXPECT_EQ (probe.activeCount(), 3);
    // The new Chorus in slot 2 has a face: its sync button is shown.
    EXPECT_TRUE (probe.chorusSyncButton (2).isVisible());

    // A full chain refuses the module and still refreshes.
    setTypes (sendChain (0), { F, U, 9, F, F, F, F, F });
    // A new amount, set behind the panel's back, so a refresh shows on the knob again.
    engine->setFilterAmount (ChainHandle::send (0), 0, -0.5f);
    // Menu id 7 asks for a Delay, which the full chain refuses; the knob's -0.5 still shows a
    // refresh.
    ChainPanelProbe::addModuleMenuFinished (panel.get(), 7);
    EXPECT_EQ (typesOf (sendChain (0)), (std::vector<int> { F, U, 9, F, F, F, F, F }));
    EXPECT_DOUBLE_EQ (probe.filterKnob (0).getValue(), -0.5);
    // A full chain leaves the "+" button disabled.
    EXPECT_FALSE (probe.addModuleButton().isEnabled());
}

TEST_F (ChainPanelTest, AnAnswerForAPanelThatIsGoneIsDropped)
{
    panel->setSendIndex (0);
    // JUCE's SafePointer turns null once the panel it watches is deleted, and that null pointer is
    // what the answer handler is handed here.
    juce::Component::SafePointer<ChainPanel> gone (panel.get());
    panel.reset();
    // The answer names a Filter, yet neither send 0 nor track 0 gets a module.
    ChainPanelProbe::addModuleMenuFinished (gone, 1);
    EXPECT_EQ (engine->countModules (ChainHandle::send (0)), 0);
    EXPECT_EQ (engine->countModules (ChainHandle::track (0)), 0);
}
