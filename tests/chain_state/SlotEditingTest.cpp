// Adding, removing, moving and swapping modules in both chain families: which slot a
// module lands in, what a slot starts from, and which slots are asked to reset.
#include "chain_state/ParameterRows.h"
#include "device/TestAudioDevice.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

using namespace chaintest;

namespace
{
// The chain under test is the family's last one, so that an index slip lands elsewhere.
class ChainEditing : public ::testing::TestWithParam<int>
{
protected:
    int family() const { return GetParam(); }
    // The last index of the family; chain() dereferences the handle without a check, so every
    // fixture helper relies on chainCount(family()) being at least one.
    int chainIndex() const { return chainCount (family()) - 1; }
    ChainHandle handle() const { return handleOf (family(), chainIndex()); }
    EffectChainState& chain() { return *e->getChain (handle()); }

    // Returns the slot the module went to, or -1 when the add is refused (a full chain, a bad
    // chain or the empty type).
    int add (ModuleType t) { return e->addModule (handle(), t); }
    void remove (int slot) { e->removeModule (handle(), slot); }
    void move (int from, int to) { e->moveModule (handle(), from, to); }
    int count() const { return e->countModules (handle()); }
    ModuleType type (int slot) const { return e->getModuleType (handle(), slot); }
    bool bypassed (int slot) const { return e->getModuleBypass (handle(), slot); }
    void setBypass (int slot, bool on) { e->setModuleBypass (handle(), slot, on); }
    float inputMeter (int slot) const { return e->getSlotInputMeter (handle(), slot); }
    float outputMeter (int slot) const { return e->getSlotOutputMeter (handle(), slot); }
    // Counts the parameters of this slot that countChanged finds changed; tests compare it with 0
    // (all at defaults) and with parameterCount() (all set by setEverythingElse).
    int changed (int slot) const { return countChanged (*e, family(), chainIndex(), slot); }

    // A per-slot mark in two parameters the moves must carry along.
    void mark (int slot, int value)
    {
        // Encodes the value in two independent parameters so that a move carrying only one of them
        // is caught: value 0 gives amount -0.9 and band-5 frequency 100, value 7 gives 0.5 and
        // 800.
        slotParameters()[0].family[family()].set (*e, chainIndex(), slot, -0.9 + 0.2 * value); // FilterAmount
        eqParameters()[2].family[family()].set (*e, chainIndex(), slot, 5, 100.0 * (value + 1)); // EqFrequency band 5
    }
    int markOf (int slot) const
    {
        const auto v = slotParameters()[0].family[family()].get (*e, chainIndex(), slot);
        const auto f = eqParameters()[2].family[family()].get (*e, chainIndex(), slot, 5);
        // Decodes both parameters and returns the value only if they agree; for example, amount
        // -0.5 gives (0.4 / 0.2) = 2 and frequency 300 gives 3 - 1 = 2, so 2. A disagreement
        // returns -100, which matches no mark.
        const auto fromAmount = (int) std::lround ((v + 0.9) / 0.2);
        return fromAmount == (int) std::lround (f / 100.0) - 1 ? fromAmount : -100;
    }

    void clearRequests()
    {
        // Drops every slot's reset flag, so later checks see only the requests raised by the step
        // under test.
        for (auto& r : chain().slotResetRequest)
            r.store (false);
    }
    std::vector<int> requestedSlots()
    {
        std::vector<int> slots;
        // Lists the flagged slots in ascending order, so expectations can be written as sorted
        // vectors.
        for (int s = 0; s < numSlots; ++s)
            if (chain().slotResetRequest[(size_t) s].load())
                slots.push_back (s);
        return slots;
    }
    void setMeters (float v)
    {
        // Writes the same value to every input and output meter, so a later 0 shows exactly which
        // slots an edit cleared.
        for (int s = 0; s < numSlots; ++s)
        {
            chain().slotInputMeter[(size_t) s].store (v);
            chain().slotOutputMeter[(size_t) s].store (v);
        }
    }
    std::vector<ModuleType> types() const
    {
        std::vector<ModuleType> all;
        // Snapshots every slot, empty ones included; the expected vectors in the tests hold eight
        // entries, one per slot.
        for (int s = 0; s < numSlots; ++s)
            all.push_back (type (s));
        return all;
    }

    // GoogleTest builds a fresh fixture for each test, so each test and each family starts from an
    // untouched engine.
    std::unique_ptr<TapeEngine> e = std::make_unique<TapeEngine>();
};

std::string familyParamName (const ::testing::TestParamInfo<int>& p) { return familyName (p.param); }

// Every TEST_P below runs twice, once for the track family and once for the send family, named by
// familyParamName.
INSTANTIATE_TEST_SUITE_P (Families, ChainEditing, ::testing::Values (trackFamily, sendFamily), familyParamName);

using MT = ModuleType;
using Slots = std::vector<int>;

TEST_P (ChainEditing, ModulesAreAppendedAfterTheRightmostOne)
{
    EXPECT_EQ (add (MT::filter), 0);
    EXPECT_EQ (add (MT::eq), 1);
    EXPECT_EQ (add (MT::delay), 2);
    // After this, the rightmost occupied slot is 2, so the next add goes after it rather than back
    // into slot 0.
    remove (0);
    EXPECT_EQ (add (MT::reverb), 3) << "a gap is not filled while the last slot is free";
    EXPECT_EQ (types(), (std::vector<MT> { MT::empty, MT::eq, MT::delay, MT::reverb, MT::empty, MT::empty, MT::empty, MT::empty }));
    // The count covers only non-empty slots: four adds minus one removal.
    EXPECT_EQ (count(), 3);
}

TEST_P (ChainEditing, GapsAreFilledLowestFirstOnceTheLastSlotIsTaken)
{
    // Slots 0 to 6 are taken, leaving only slot 7 free.
    for (int s = 0; s < 7; ++s)
        ASSERT_EQ (add (MT::utility), s);
    remove (4);
    remove (2);
    // Slot 7 is still free, so it wins over the gaps at 2 and 4; once it is taken, gaps fill
    // lowest first, 2 and then 4.
    EXPECT_EQ (add (MT::chorus), 7);
    EXPECT_EQ (add (MT::phaser), 2);
    EXPECT_EQ (add (MT::limiter), 4);
    EXPECT_EQ (count(), 8);

    // A full chain refuses and changes nothing.
    for (int s = 0; s < numSlots; ++s)
        mark (s, s);
    const auto before = types();
    clearRequests();
    EXPECT_EQ (add (MT::filter), -1);
    EXPECT_EQ (types(), before);
    EXPECT_EQ (requestedSlots(), Slots {});
    for (int s = 0; s < numSlots; ++s)
        EXPECT_EQ (markOf (s), s);
}

TEST_P (ChainEditing, BadChainOrEmptyTypeAddsNothing)
{
    // Both -1 and chainCount name no chain.
    EXPECT_EQ (e->addModule (handleOf (family(), -1), MT::filter), -1);
    EXPECT_EQ (e->addModule (handleOf (family(), chainCount (family())), MT::filter), -1);
    EXPECT_EQ (add (MT::empty), -1);
    // Checks every chain of both families, so a bad handle cannot have written into a neighbouring
    // chain unnoticed.
    for (int f : { trackFamily, sendFamily })
        for (int c = 0; c < chainCount (f); ++c)
            EXPECT_EQ (e->countModules (handleOf (f, c)), 0);
    EXPECT_EQ (requestedSlots(), Slots {});
}

TEST_P (ChainEditing, AnAddedModuleStartsFromDefaultsAndAsksToBePrepared)
{
    setEverythingElse (*e, family(), chainIndex(), 0);
    setBypass (0, true);
    setMeters (0.5f);
    // Precondition: slot 0 starts with every parameter changed, a bypass and non-zero meters, so
    // the checks after the add prove a full reset.
    ASSERT_EQ (changed (0), parameterCount());

    EXPECT_EQ (add (MT::reverb), 0);
    EXPECT_EQ (type (0), MT::reverb);
    EXPECT_EQ (changed (0), 0) << "a new module never inherits its predecessor's settings";
    EXPECT_FALSE (bypassed (0));
    EXPECT_EQ (inputMeter (0), 0.0f);
    EXPECT_EQ (outputMeter (0), 0.0f);
    EXPECT_EQ (requestedSlots(), Slots { 0 });
    EXPECT_EQ (chain().preparedTypes[0], toInt (MT::empty)) << "only the audio thread prepares a slot";
}

TEST_P (ChainEditing, RemovingLeavesAGapWithDefaultsAndNeighboursInPlace)
{
    for (int s = 0; s < 3; ++s)
    {
        // Slots 0 and 2 hold compressors and slot 1 a delay; each slot gets its own settings and a
        // bypass.
        add (s == 1 ? MT::delay : MT::compressor);
        setEverythingElse (*e, family(), chainIndex(), s);
        setBypass (s, true);
    }
    setMeters (0.5f);
    // Drops the requests raised by the three adds, so only the removal's request is counted.
    clearRequests();

    remove (1);
    EXPECT_EQ (type (1), MT::empty);
    EXPECT_EQ (changed (1), 0);
    EXPECT_FALSE (bypassed (1));
    EXPECT_EQ (inputMeter (1), 0.0f);
    EXPECT_EQ (outputMeter (1), 0.0f);
    // Only the removed slot is asked to reset; its neighbours keep their settings, bypass and
    // meters.
    EXPECT_EQ (requestedSlots(), Slots { 1 });
    for (int s : { 0, 2 })
    {
        EXPECT_EQ (type (s), MT::compressor);
        EXPECT_EQ (changed (s), parameterCount());
        EXPECT_TRUE (bypassed (s));
        EXPECT_EQ (inputMeter (s), 0.5f);
    }
    EXPECT_EQ (count(), 2);

    clearRequests();
    // A negative slot, numSlots and a chain one past the last are each ignored: the count stays 2
    // and nothing asks to reset.
    remove (-1);
    remove (numSlots);
    e->removeModule (handleOf (family(), chainCount (family())), 0);
    EXPECT_EQ (count(), 2);
    EXPECT_EQ (requestedSlots(), Slots {});
}

TEST_P (ChainEditing, MovingShiftsTheModulesInBetweenAndResetsTheRange)
{
    // Six distinct types, each marked with its own index, so a slot's position can be read both
    // from its type and from its parameters.
    const std::vector<MT> order { MT::filter, MT::eq, MT::compressor, MT::noiseGate, MT::limiter, MT::saturation };
    for (size_t s = 0; s < order.size(); ++s)
    {
        add (order[s]);
        mark ((int) s, (int) s);
    }
    setBypass (1, true);
    setMeters (0.5f);
    clearRequests();

    // Slot 1's eq leaves, slots 2 to 4 each shift down one, and the eq lands at 4; the marks
    // follow as 0, 2, 3, 4, 1, 5.
    move (1, 4);
    EXPECT_EQ (types(), (std::vector<MT> { MT::filter, MT::compressor, MT::noiseGate, MT::limiter, MT::eq, MT::saturation,
                                           MT::empty, MT::empty }));
    const int marks[] = { 0, 2, 3, 4, 1, 5 };
    for (int s = 0; s < 6; ++s)
        EXPECT_EQ (markOf (s), marks[s]) << "slot " << s;
    // Bypass travels with the module, from slot 1 to slot 4.
    EXPECT_TRUE (bypassed (4));
    EXPECT_FALSE (bypassed (1));
    // Every slot from the source to the destination, inclusive, is asked to reset and has its
    // meters zeroed; slot 0 and slots 5 to 7 keep 0.5.
    EXPECT_EQ (requestedSlots(), (Slots { 1, 2, 3, 4 }));
    for (int s = 0; s < numSlots; ++s)
    {
        const auto expected = s >= 1 && s <= 4 ? 0.0f : 0.5f;
        EXPECT_EQ (inputMeter (s), expected) << "slot " << s;
        EXPECT_EQ (outputMeter (s), expected) << "slot " << s;
    }

    clearRequests();
    // The reverse move shifts slots 1 to 3 up one and restores the original order, again
    // requesting the whole range 1 to 4.
    move (4, 1);
    for (size_t s = 0; s < order.size(); ++s)
    {
        EXPECT_EQ (type ((int) s), order[s]);
        EXPECT_EQ (markOf ((int) s), (int) s);
    }
    EXPECT_TRUE (bypassed (1));
    EXPECT_EQ (requestedSlots(), (Slots { 1, 2, 3, 4 }));
}

TEST_P (ChainEditing, EmptySlotsTravelLikeModules)
{
    for (auto t : { MT::filter, MT::eq, MT::delay, MT::reverb })
        add (t);
    remove (1);
    // Slot 1 is empty after the removal, and moving it to 3 shifts the delay and the reverb down,
    // exactly as a module would.
    move (1, 3);
    EXPECT_EQ (types(), (std::vector<MT> { MT::filter, MT::delay, MT::reverb, MT::empty, MT::empty, MT::empty, MT::empty, MT::empty }));
    move (3, 0);
    EXPECT_EQ (types(), (std::vector<MT> { MT::empty, MT::filter, MT::delay, MT::reverb, MT::empty, MT::empty, MT::empty, MT::empty }));
}

TEST_P (ChainEditing, MovingToItselfOrOutsideTheChainDoesNothing)
{
    for (int s = 0; s < 4; ++s)
    {
        add (MT::utility);
        mark (s, s);
    }
    setMeters (0.5f);
    clearRequests();

    // Each pair is either the same slot or outside 0..numSlots-1; none of them moves a mark or
    // raises a request.
    for (auto [from, to] : { std::pair { 2, 2 }, { -1, 2 }, { 2, -1 }, { 2, numSlots }, { numSlots, 0 } })
        move (from, to);
    // Chains at chainCount and at -1 do not exist.
    e->moveModule (handleOf (family(), chainCount (family())), 0, 3);
    e->moveModule (handleOf (family(), -1), 0, 3);

    EXPECT_EQ (requestedSlots(), Slots {});
    for (int s = 0; s < 4; ++s)
    {
        EXPECT_EQ (markOf (s), s);
        EXPECT_EQ (inputMeter (s), 0.5f);
    }
}

TEST_P (ChainEditing, SwappingExchangesEverySettingButNotTheDspState)
{
    add (MT::filter);
    add (MT::filter);
    add (MT::delay);
    setEverythingElse (*e, family(), chainIndex(), 2);
    setBypass (2, true);
    // Sets by hand what the audio thread would have prepared: a delay at slot 2 and nothing at
    // slot 5.
    chain().preparedTypes[2] = toInt (MT::delay);
    chain().preparedTypes[5] = toInt (MT::empty);
    setMeters (0.5f);
    clearRequests();

    // Slot 2's type, parameters and bypass go to slot 5 and the empty settings come back; both
    // slots ask to reset and lose their meters, while slot 3 keeps 0.5.
    chain().swapSlots (2, 5);
    EXPECT_EQ (type (5), MT::delay);
    EXPECT_EQ (type (2), MT::empty);
    EXPECT_EQ (changed (5), parameterCount()) << "every parameter travels";
    EXPECT_EQ (changed (2), 0);
    EXPECT_TRUE (bypassed (5));
    EXPECT_FALSE (bypassed (2));
    EXPECT_EQ (requestedSlots(), (Slots { 2, 5 }));
    for (int s : { 2, 5 })
        EXPECT_EQ (inputMeter (s) + outputMeter (s), 0.0f);
    EXPECT_EQ (inputMeter (3), 0.5f);
    EXPECT_EQ (chain().preparedTypes[2], toInt (MT::delay)) << "the audio thread re-prepares both slots itself";
    EXPECT_EQ (chain().preparedTypes[5], toInt (MT::empty));
}

TEST_P (ChainEditing, SwappingASlotWithItselfOrABadIndexDoesNothing)
{
    add (MT::filter);
    add (MT::eq);
    mark (0, 0);
    mark (1, 1);
    setMeters (0.5f);
    clearRequests();

    // Equal indices, negatives, numSlots and indices far out of range: none changes a type, a
    // mark, a meter or a request.
    for (auto [a, b] : { std::pair { 3, 3 }, { 1, 1 }, { -1, 1 }, { 1, -1 }, { 0, numSlots }, { numSlots, 0 }, { 100, 200 } })
        chain().swapSlots (a, b);

    EXPECT_EQ (requestedSlots(), Slots {});
    EXPECT_EQ (type (0), MT::filter);
    EXPECT_EQ (type (1), MT::eq);
    EXPECT_EQ (markOf (0), 0);
    EXPECT_EQ (markOf (1), 1);
    for (int s = 0; s < numSlots; ++s)
        EXPECT_EQ (inputMeter (s), 0.5f);
}

TEST_P (ChainEditing, BypassTypesAndMetersReadPerSlotWithNeutralFallbacks)
{
    add (MT::phaser);
    add (MT::spectrumAnalyzer);
    setBypass (1, true);
    // An out-of-range slot is ignored; the reads below show slot 0 still unbypassed.
    setBypass (numSlots, true);
    chain().slotInputMeter[1].store (0.25f);
    chain().slotOutputMeter[1].store (0.125f);

    EXPECT_FALSE (bypassed (0));
    EXPECT_TRUE (bypassed (1));
    EXPECT_EQ (type (1), MT::spectrumAnalyzer);
    EXPECT_EQ (inputMeter (1), 0.25f);
    EXPECT_EQ (outputMeter (1), 0.125f);
    setBypass (1, false);
    EXPECT_FALSE (bypassed (1));

    const auto bad = chainCount (family());
    // Each pair names a missing chain or a missing slot; every getter falls back to the empty
    // type, no bypass and a zero meter.
    for (auto [c, s] : { std::pair { bad, 1 }, { -1, 1 }, { chainIndex(), -1 }, { chainIndex(), numSlots } })
    {
        EXPECT_EQ (e->getModuleType (handleOf (family(), c), s), MT::empty);
        EXPECT_FALSE (e->getModuleBypass (handleOf (family(), c), s));
        EXPECT_EQ (e->getSlotInputMeter (handleOf (family(), c), s), 0.0f);
        EXPECT_EQ (e->getSlotOutputMeter (handleOf (family(), c), s), 0.0f);
    }
    EXPECT_EQ (e->countModules (handleOf (family(), bad)), 0);
    EXPECT_EQ (e->countModules (handleOf (family(), -1)), 0);
    // The real chain still holds its two modules.
    EXPECT_EQ (count(), 2);
}

TEST_P (ChainEditing, CopyingSettingsTakesTypesBypassAndParametersOnly)
{
    add (MT::chorus);
    add (MT::delay);
    setEverythingElse (*e, family(), chainIndex(), 1);
    setBypass (1, true);
    chain().slotInputMeter[1].store (0.75f);

    // Chain 0 receives a copy of the family's last chain.
    auto& target = *e->getChain (handleOf (family(), 0));
    target.copySettingsFrom (chain());
    // Slot 1's parameters, both types and slot 1's bypass arrive, but the 0.75 input meter stays
    // behind, and slot 0 keeps its defaults.
    EXPECT_EQ (countChanged (*e, family(), 0, 1), parameterCount());
    EXPECT_EQ (countChanged (*e, family(), 0, 0), 0);
    EXPECT_EQ (e->getModuleType (handleOf (family(), 0), 0), MT::chorus);
    EXPECT_EQ (e->getModuleType (handleOf (family(), 0), 1), MT::delay);
    EXPECT_TRUE (e->getModuleBypass (handleOf (family(), 0), 1));
    EXPECT_EQ (e->getSlotInputMeter (handleOf (family(), 0), 1), 0.0f);
}

TEST_P (ChainEditing, SetDefaultsEmptiesEverySlot)
{
    for (int s = 0; s < numSlots; ++s)
    {
        add (MT::limiter);
        setEverythingElse (*e, family(), chainIndex(), s);
        setBypass (s, true);
    }
    // Marks every slot as prepared, as the audio thread would have, so the reset of preparedTypes
    // below is visible.
    chain().preparedTypes.fill (toInt (MT::limiter));
    setMeters (0.5f);

    chain().setDefaults();
    for (int s = 0; s < numSlots; ++s)
    {
        EXPECT_EQ (type (s), MT::empty);
        EXPECT_EQ (chain().preparedTypes[(size_t) s], toInt (MT::empty));
        EXPECT_EQ (changed (s), 0);
        EXPECT_FALSE (bypassed (s));
        EXPECT_EQ (inputMeter (s), 0.0f);
    }
    // The eight adds raised a request for every slot and none was cleared, so this shows that
    // setDefaults also drops pending reset requests.
    EXPECT_EQ (requestedSlots(), Slots {});
}

// A handle names the track's or the send's own chain, the same for a reader and a writer;
// one outside the tracks or the sends names none.
TEST (ChainHandles, NameTheirOwnChainOrNone)
{
    auto engine = std::make_unique<TapeEngine>();
    // The const reference makes the test use the const getChain, so both overloads are checked
    // against the same chains.
    const TapeEngine& reader = *engine;
    for (int track = 0; track < numTracks; ++track)
    {
        EXPECT_EQ (engine->getChain (ChainHandle::track (track)), &engine->tracks[(size_t) track].chain) << track;
        EXPECT_EQ (reader.getChain (ChainHandle::track (track)), &engine->tracks[(size_t) track].chain) << track;
    }
    for (int send = 0; send < numSends; ++send)
    {
        EXPECT_EQ (engine->getChain (ChainHandle::send (send)), &engine->sends[(size_t) send].chain) << send;
        EXPECT_EQ (reader.getChain (ChainHandle::send (send)), &engine->sends[(size_t) send].chain) << send;
    }
    // Indices just outside each range, plus INT_MIN for a send.
    for (const auto none : { ChainHandle::track (-1), ChainHandle::track (numTracks), ChainHandle::send (-1),
                             ChainHandle::send (numSends), ChainHandle::send (INT_MIN) })
    {
        EXPECT_EQ (engine->getChain (none), nullptr) << (none.isTrack() ? "track " : "send ") << none.index;
        EXPECT_EQ (reader.getChain (none), nullptr) << (none.isTrack() ? "track " : "send ") << none.index;
    }
}

//==============================================================================
// Adding a module does its allocating work on the message thread, before the audio
// thread can see the new type.
struct PreparedCase
{
    MT type;
    // A predicate that reads one type's state array at a slot and reports whether it is prepared
    // for the rate.
    bool (*isPrepared) (EffectChainState&, int slot, double rate);
};

const PreparedCase preparedCases[] = {
    { MT::delay, [] (EffectChainState& c, int s, double r) {
          const auto& d = c.delayStates[(size_t) s];
          // A delay counts as prepared with a two-channel buffer holding two seconds, ceil(2 *
          // rate) samples, and a length equal to that size; at 48000 Hz that is 96000.
          return d.buffer.getNumChannels() == 2 && d.buffer.getNumSamples() == (int) std::ceil (2.0 * r) && d.length == d.buffer.getNumSamples();
      } },
    { MT::reverb, [] (EffectChainState& c, int s, double r) { return c.reverbStates[(size_t) s].isPreparedFor (r); } },
    { MT::noiseGate, [] (EffectChainState& c, int s, double r) { return c.noiseGateStates[(size_t) s].isPreparedFor (r); } },
    { MT::limiter, [] (EffectChainState& c, int s, double r) { return c.limiterStates[(size_t) s].isPreparedFor (r); } },
    { MT::chorus, [] (EffectChainState& c, int s, double r) { return c.chorusStates[(size_t) s].isPreparedFor (r); } },
    { MT::phaser, [] (EffectChainState& c, int s, double r) { return c.phaserStates[(size_t) s].isPreparedFor (r); } },
};

TEST (AddingAModule, PreparesItsStateAtTheEngineRateBeforePublishing)
{
    for (const auto& c : preparedCases)
    {
        auto engine = std::make_unique<TapeEngine>(); // never started: runs at its initial rate
        const auto rate = engine->getSampleRate();
        auto& track = *engine->getChain (ChainHandle::track (2));
        auto& send = *engine->getChain (ChainHandle::send (1));
        // Slot 0 is unprepared before the add, so the true results below come from the add itself.
        EXPECT_FALSE (c.isPrepared (track, 0, rate)) << toInt (c.type);

        ASSERT_EQ (engine->addModule (ChainHandle::track (2), c.type), 0);
        ASSERT_EQ (engine->addModule (ChainHandle::send (1), c.type), 0);
        EXPECT_TRUE (c.isPrepared (track, 0, rate)) << toInt (c.type);
        EXPECT_TRUE (c.isPrepared (send, 0, rate)) << toInt (c.type);
        // Slot 1 of the track never took the module, so its state must stay unprepared.
        EXPECT_FALSE (c.isPrepared (track, 1, rate)) << "only the slot that takes the module";
    }
}

TEST (AddingAModule, LeavesADelayBufferPreparedAtTheRunningRateAlone)
{
    // Starting the engine on a 48000 Hz device sets the running rate, so a two-second delay buffer
    // holds 96000 samples.
    TestAudioDevice device (48000.0, 256);
    auto engine = std::make_unique<TapeEngine>();
    engine->audioDeviceAboutToStart (&device);
    ASSERT_EQ (engine->addModule (ChainHandle::track (0), MT::delay), 0);

    // Removed and added again before the audio thread took up either edit: it may still
    // be running the first delay.
    auto& delay = engine->getChain (ChainHandle::track (0))->delayStates[0];
    ASSERT_EQ (delay.buffer.getNumSamples(), 96000);
    // Keeps the storage address and a marked sample to see whether the second add reallocates or
    // clears the buffer.
    const auto* storage = delay.buffer.getReadPointer (1);
    delay.buffer.setSample (1, 1234, 0.5f); // what the audio thread might be reading

    engine->removeModule (ChainHandle::track (0), 0);
    ASSERT_EQ (engine->addModule (ChainHandle::track (0), MT::delay), 0);
    // The same pointer and an intact sample show that the second add found the buffer already at
    // the running rate and kept it.
    EXPECT_EQ (delay.buffer.getReadPointer (1), storage);
    EXPECT_EQ (delay.buffer.getSample (1, 1234), 0.5f);
}
} // namespace
