// Every module parameter of both chain families: defaults, clamps, values that are not
// numbers, the fallbacks for bad indices, and that a setter reaches exactly one slot.
#include "chain_state/ParameterRows.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <memory>

using namespace chaintest;

namespace
{
// What a float parameter reads back as once stored.
double stored (double v) { return (double) (float) v; }

// Dereferences the chain pointer unchecked, so only valid chain indices may be passed; it reaches
// the chain's own resetSlot and setDefaults.
EffectChainState& chainOf (TapeEngine& e, int family, int chain)
{
    return *e.getChain (handleOf (family, chain));
}

// Returns indices into slotParameters in table order; tests take indices rather than rows so that
// rowName can look the row up again.
std::vector<size_t> rowsOfKind (std::initializer_list<Kind> kinds)
{
    std::vector<size_t> indices;
    for (size_t i = 0; i < slotParameters().size(); ++i)
        for (auto k : kinds)
            if (slotParameters()[i].kind == k)
                indices.push_back (i);
    return indices;
}

// All four kinds, so each row index appears once.
std::vector<size_t> allRows() { return rowsOfKind ({ Kind::real, Kind::division, Kind::stored, Kind::flag }); }

// The test parameter is (row index, family); gtest builds a fresh fixture for each test, so each
// test starts from a new engine.
class SlotParameter : public ::testing::TestWithParam<std::tuple<size_t, int>>
{
protected:
    const Row& row() const { return slotParameters()[std::get<0> (GetParam())]; }
    int family() const { return std::get<1> (GetParam()); }
    int chains() const { return chainCount (family()); }
    double get (int chain, int slot) const { return row().family[family()].get (*engine, chain, slot); }
    void set (int chain, int slot, double v) { row().family[family()].set (*engine, chain, slot, v); }

    // Every slot of every chain of both families at its default, except one optional slot.
    void expectDefaultsExcept (int skipFamily, int skipChain, int skipSlot) const
    {
        // Walks both families whatever the fixture's family, so a write that leaks into the other
        // family's chain is caught. A skipFamily of -1 matches no family, so nothing is skipped;
        // an ASSERT failure leaves only this helper, not the test.
        for (int f : { trackFamily, sendFamily })
            for (int c = 0; c < chainCount (f); ++c)
                for (int s = 0; s < numSlots; ++s)
                {
                    if (! (f == skipFamily && c == skipChain && s == skipSlot))
                    {
                        ASSERT_EQ (row().family[f].get (*engine, c, s), stored (row().defaultValue))
                            << familyName (f) << " chain " << c << " slot " << s;
                    }
                }
    }

    std::unique_ptr<TapeEngine> engine = std::make_unique<TapeEngine>();
};

// Gives names such as "FilterAmountTrack"; gtest needs each name to be unique and made of letters
// and digits.
std::string rowName (const ::testing::TestParamInfo<std::tuple<size_t, int>>& info)
{
    return slotParameters()[std::get<0> (info.param)].name + familyName (std::get<1> (info.param));
}

// The empty subclasses let each suite be instantiated with its own subset of rows while sharing
// one fixture.
class AnySlotParameter : public SlotParameter {};
class RealSlotParameter : public SlotParameter {};
class DivisionSlotParameter : public SlotParameter {};
class StoredSlotParameter : public SlotParameter {};

// 38 rows times 2 families gives 76 instances.
INSTANTIATE_TEST_SUITE_P (Rows, AnySlotParameter,
                          ::testing::Combine (::testing::ValuesIn (allRows()), ::testing::Values (trackFamily, sendFamily)), rowName);
INSTANTIATE_TEST_SUITE_P (Rows, RealSlotParameter,
                          ::testing::Combine (::testing::ValuesIn (rowsOfKind ({ Kind::real })), ::testing::Values (trackFamily, sendFamily)), rowName);
INSTANTIATE_TEST_SUITE_P (Rows, DivisionSlotParameter,
                          ::testing::Combine (::testing::ValuesIn (rowsOfKind ({ Kind::division })), ::testing::Values (trackFamily, sendFamily)), rowName);
INSTANTIATE_TEST_SUITE_P (Rows, StoredSlotParameter,
                          ::testing::Combine (::testing::ValuesIn (rowsOfKind ({ Kind::stored, Kind::flag })), ::testing::Values (trackFamily, sendFamily)), rowName);

TEST_P (AnySlotParameter, StartsAtItsDefaultEverywhere)
{
    expectDefaultsExcept (-1, -1, -1);
}

TEST_P (AnySlotParameter, BadIndicesReadTheFallback)
{
    // chains() is one past the last chain. Slots 0 and 7 are valid, so the fallback must come from
    // the bad chain alone; the second loop then tries bad slots on valid chain 0.
    for (int chain : { -1, chains(), 1000, INT_MIN })
        for (int slot : { 0, 7 })
            EXPECT_EQ (get (chain, slot), stored (row().fallback)) << "chain " << chain;
    for (int slot : { -1, numSlots, INT_MAX })
        EXPECT_EQ (get (0, slot), stored (row().fallback)) << "slot " << slot;
}

TEST_P (AnySlotParameter, BadIndicesWriteNothing)
{
    // Each pair has at least one bad index, so afterwards no slot of either family may have moved.
    for (auto [chain, slot] : { std::pair { -1, 0 }, { chains(), 0 }, { 0, -1 }, { 0, numSlots }, { INT_MIN, INT_MAX } })
        set (chain, slot, row().otherValue());
    expectDefaultsExcept (-1, -1, -1);
}

TEST_P (AnySlotParameter, WritesExactlyOneSlotOfOneChain)
{
    // The cases cover the first slot of chain 0 and the last slot of the last chain; resetSlot
    // after each case clears the write, so the next case's check sees only its own change.
    for (auto [chain, slot] : { std::pair { 0, 0 }, { chains() - 1, 7 }, { 1, 4 } })
    {
        set (chain, slot, row().otherValue());
        EXPECT_EQ (get (chain, slot), stored (row().otherValue()));
        expectDefaultsExcept (family(), chain, slot);
        chainOf (*engine, family(), chain).resetSlot (slot);
    }
}

TEST_P (AnySlotParameter, ResetSlotRestoresTheDefaultOfThatSlotOnly)
{
    set (1, 3, row().otherValue());
    set (1, 4, row().otherValue());
    chainOf (*engine, family(), 1).resetSlot (3);
    EXPECT_EQ (get (1, 3), stored (row().defaultValue));
    EXPECT_EQ (get (1, 4), stored (row().otherValue()));

    // setDefaults has to clear slot 4 as well, leaving the whole engine at defaults.
    chainOf (*engine, family(), 1).setDefaults();
    expectDefaultsExcept (-1, -1, -1);
}

TEST_P (RealSlotParameter, SetterClampsToItsRange)
{
    // Expected values pass through stored() because the setter keeps a float; the float-max cases
    // check clamping at the largest finite float inputs.
    const auto span = row().high - row().low;
    const std::pair<double, double> cases[] = {
        { row().low - span, row().low },
        { row().high + span, row().high },
        { row().low, row().low },
        { row().high, row().high },
        { row().low + 0.5 * span, row().low + 0.5 * span },
        { -(double) std::numeric_limits<float>::max(), row().low },
        { (double) std::numeric_limits<float>::max(), row().high },
    };
    for (auto [in, expected] : cases)
    {
        // 2 % chains() keeps the chain index valid even for a family with fewer than three chains.
        set (2 % chains(), 6, in);
        EXPECT_EQ (get (2 % chains(), 6), stored (expected)) << "set " << in;
    }
}

TEST_P (RealSlotParameter, ValuesThatAreNotNumbersAreIgnored)
{
    // Starting from otherValue makes an ignored write distinguishable from one that falls back to
    // the default.
    set (0, 2, row().otherValue());
    for (double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity() })
    {
        set (0, 2, bad);
        EXPECT_EQ (get (0, 2), stored (row().otherValue())) << "set " << bad;
    }
}

TEST_P (DivisionSlotParameter, SetterClampsToTheTableRows)
{
    // Expected values are compared as integers, without stored(), since divisions are int
    // parameters.
    const std::pair<int, int> cases[] = { { -5, 0 }, { 9, 7 }, { INT_MIN, 0 }, { INT_MAX, 7 }, { 0, 0 }, { 3, 3 }, { 7, 7 } };
    for (auto [in, expected] : cases)
    {
        set (1, 1, in);
        EXPECT_EQ (get (1, 1), expected) << "set " << in;
    }
}

TEST_P (StoredSlotParameter, StoredUnchanged)
{
    // Flags go 1, 0, 1 so the value changes in both directions. The ints include INT_MAX and
    // INT_MIN, which a double holds exactly, so the values come back unchanged and are compared
    // without float rounding.
    const std::vector<double> values = row().kind == Kind::flag ? std::vector<double> { 1, 0, 1 }
                                                                 : std::vector<double> { 5, -3, 1, 0, INT_MAX, INT_MIN };
    for (auto v : values)
    {
        set (0, 7, v);
        EXPECT_EQ (get (0, 7), v);
    }
}

// A value that reached the field without the setter (the chain panels write it too)
// still reads as a row of the table.
TEST (DivisionGetter, ClampsWhatIsStored)
{
    // field points at a chain's per-slot division storage, which the test writes directly,
    // bypassing the setter. So -4 and 12 reach the getter unclamped and must read as 0 and 7,
    // while 6 stays 6.
    struct Case
    {
        const char* name;
        EffectChainState::PerSlot<int32_t> EffectChainState::*field;
        int (TapeEngine::*get) (ChainHandle, int) const noexcept;
    };
    const Case cases[] = {
        { "delay", &EffectChainState::delayDivision, &TapeEngine::getDelayDivision },
        { "chorus", &EffectChainState::chorusDivision, &TapeEngine::getChorusDivision },
        { "phaser", &EffectChainState::phaserDivision, &TapeEngine::getPhaserDivision },
    };
    auto engine = std::make_unique<TapeEngine>();
    for (const auto& c : cases)
    {
        for (auto [raw, expected] : { std::pair { -4, 0 }, { 12, 7 }, { 6, 6 } })
        {
            (engine->getChain (ChainHandle::track (3))->*c.field)[5].store (raw);
            (engine->getChain (ChainHandle::send (2))->*c.field)[5].store (raw);
            EXPECT_EQ (((*engine).*c.get) (ChainHandle::track (3), 5), expected) << c.name << " " << raw;
            EXPECT_EQ (((*engine).*c.get) (ChainHandle::send (2), 5), expected) << c.name << " " << raw;
        }
    }
}

//==============================================================================
class EqParameter : public ::testing::TestWithParam<std::tuple<size_t, int>>
{
protected:
    const BandRow& row() const { return eqParameters()[std::get<0> (GetParam())]; }
    int family() const { return std::get<1> (GetParam()); }
    int chains() const { return chainCount (family()); }
    // The band index is checked by the engine, so the bad-index tests reach the fallback through
    // these calls.
    double get (int chain, int slot, int band) const { return row().family[family()].get (*engine, chain, slot, band); }
    void set (int chain, int slot, int band, double v) { row().family[family()].set (*engine, chain, slot, band, v); }

    std::unique_ptr<TapeEngine> engine = std::make_unique<TapeEngine>();
};

std::string eqRowName (const ::testing::TestParamInfo<std::tuple<size_t, int>>& p)
{
    return eqParameters()[std::get<0> (p.param)].name + familyName (std::get<1> (p.param));
}

// The indices 0, 1 and 2 are written out by hand, so they must match the three rows of
// eqParameters.
INSTANTIATE_TEST_SUITE_P (Rows, EqParameter,
                          ::testing::Combine (::testing::Values<size_t> (0, 1, 2), ::testing::Values (trackFamily, sendFamily)),
                          eqRowName);

// No stored() here: the band defaults (0, 1 and whole frequencies) are exact in float, so the
// double compares equal.
TEST_P (EqParameter, EveryBandStartsAtItsOwnDefault)
{
    for (int c = 0; c < chains(); ++c)
        for (int s = 0; s < numSlots; ++s)
            for (int b = 0; b < numEqBands; ++b)
                ASSERT_EQ (get (c, s, b), row().defaults[b]) << "chain " << c << " slot " << s << " band " << b;
}

TEST_P (EqParameter, BadIndicesReadTheFallbackAndWriteNothing)
{
    // Each triple has one bad index, chain, slot or band, and valid values for the other two.
    const std::tuple<int, int, int> bad[] = { { 0, 0, -1 }, { 0, 0, numEqBands }, { 0, -1, 0 }, { 0, numSlots, 0 },
                                              { -1, 0, 0 }, { chains(), 0, 0 } };
    for (auto [c, s, b] : bad)
    {
        EXPECT_EQ (get (c, s, b), row().fallback) << c << " " << s << " " << b;
        // The attempted write is mid-range, so any leak would move a real band off its default.
        set (c, s, b, row().low + 0.5 * (row().high - row().low));
    }
    for (int c = 0; c < chains(); ++c)
        for (int s = 0; s < numSlots; ++s)
            for (int b = 0; b < numEqBands; ++b)
                ASSERT_EQ (get (c, s, b), row().defaults[b]) << "chain " << c << " slot " << s << " band " << b;
}

TEST_P (EqParameter, SetterClampsIgnoresNonNumbersAndWritesOneBand)
{
    const auto span = row().high - row().low;
    const std::pair<double, double> cases[] = { { row().low - span, row().low },
                                                { row().high + span, row().high },
                                                { row().low + 0.4 * span, row().low + 0.4 * span } };
    for (auto [in, expected] : cases)
    {
        // Band 2 of slot 4 on the last chain is the only value written in this test.
        set (chains() - 1, 4, 2, in);
        EXPECT_EQ (get (chains() - 1, 4, 2), stored (expected)) << "set " << in;
    }
    for (double nonNumber : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity() })
    {
        // A non-number must leave the 40% value from the last clamp case in place.
        set (chains() - 1, 4, 2, nonNumber);
        EXPECT_EQ (get (chains() - 1, 4, 2), stored (row().low + 0.4 * span));
    }
    for (int b = 0; b < numEqBands; ++b)
    {
        if (b != 2)
        {
            EXPECT_EQ (get (chains() - 1, 4, b), row().defaults[b]) << "band " << b;
        }
    }
    // The same band of the neighbouring slot 3 also stays at its default.
    EXPECT_EQ (get (chains() - 1, 3, 2), row().defaults[2]);

    // resetSlot restores the EQ bands too, not only the module parameters.
    chainOf (*engine, family(), chains() - 1).resetSlot (4);
    EXPECT_EQ (get (chains() - 1, 4, 2), row().defaults[2]);
}

// Fixed examples. Ratio 0.5 clamps to its low of 1, 30000 clamps to 20000, division 9 reads 7, and
// saturation mode 5 is kept as stored. Band 6 and slot 8 are treated as out of range and read the
// EqFrequency fallback of 1000.
TEST (ParameterExamples, ReadBackAsClamped)
{
    auto engine = std::make_unique<TapeEngine>();
    engine->setCompressorRatio (ChainHandle::track (0), 0, 0.5f);
    EXPECT_EQ (engine->getCompressorRatio (ChainHandle::track (0), 0), 1.0f);
    engine->setEqFrequency (ChainHandle::track (0), 0, 3, 30000.0f);
    EXPECT_EQ (engine->getEqFrequency (ChainHandle::track (0), 0, 3), 20000.0f);
    engine->setDelayDivision (ChainHandle::send (1), 2, 9);
    EXPECT_EQ (engine->getDelayDivision (ChainHandle::send (1), 2), 7);
    engine->setSaturationMode (ChainHandle::send (2), 7, 5);
    EXPECT_EQ (engine->getSaturationMode (ChainHandle::send (2), 7), 5);
    EXPECT_EQ (engine->getEqFrequency (ChainHandle::track (0), 0, 6), 1000.0f);
    EXPECT_EQ (engine->getEqFrequency (ChainHandle::track (0), 8, 0), 1000.0f);
}
} // namespace
