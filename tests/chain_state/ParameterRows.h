/*
 * Holds a hand-written table of every per-slot module parameter and the EQ band parameters, each
 * row carrying its range, its default, the fallback a getter returns for bad indices, and a
 * getter/setter pair for each chain family. The accessors templates wrap TapeEngine
 * member-function pointers in captureless lambdas that turn a family and chain number into a
 * ChainHandle and convert the value through double. The helpers at the end walk both tables in a
 * fixed order to push a slot off its defaults, randomise it, or count how far it has moved. Both
 * tables are built once, as function-local statics.
 */
#pragma once

// The module parameters as the user sees them, written out here on their own (not taken
// from the engine's table) so that a slip in either place shows up as a failing test.
// Every row reaches its accessors through plain function pointers taking doubles, so one
// test body serves float, int and bool parameters of both chain families.
#include "engine/TapeEngine.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace chaintest
{
// The kind decides how otherValue and randomiseSlot pick values: only real rows use low and high
// for that.
enum class Kind
{
    real,     // float, clamped by the setter, NaN and infinity ignored
    division, // int index 0..7, clamped by the setter and the getter
    stored,   // int stored unchanged
    flag      // bool stored unchanged
};

// The enumerator values index Row::family and BandRow::family directly, so trackFamily has to stay
// 0 and sendFamily 1.
enum Family
{
    trackFamily = 0,
    sendFamily = 1
};

// Any family value other than trackFamily counts as the send family, here and in handleOf.
inline int chainCount (int family) { return family == trackFamily ? numTracks : numSends; }
inline const char* familyName (int family) { return family == trackFamily ? "Track" : "Send"; }
inline ChainHandle handleOf (int family, int chain)
{
    // The chain number is passed on unchecked, so bad indices reach the engine's own guards.
    return family == trackFamily ? ChainHandle::track (chain) : ChainHandle::send (chain);
}

using Getter = double (*) (const TapeEngine&, int chain, int slot);
using Setter = void (*) (TapeEngine&, int chain, int slot, double value);

// Plain function pointers let each Row hold both families' pairs in one array, whatever the
// parameter's value type.
struct Accessors
{
    Getter get;
    Setter set;
};

// Value is the getter's return type, found by an unevaluated call on a default ChainHandle; the
// setter's double is cast to it, so 5.0 reaches an int parameter as 5 and 0.0 reaches a bool
// parameter as false.
template <auto get, auto set, int family>
Accessors accessors()
{
    using Value = decltype ((std::declval<const TapeEngine&>().*get) (ChainHandle {}, 0));
    // The lambdas capture nothing, which is what lets them convert to Getter and Setter; family
    // arrives as a template argument instead.
    return { [] (const TapeEngine& e, int chain, int slot) { return (double) (e.*get) (handleOf (family, chain), slot); },
             [] (TapeEngine& e, int chain, int slot, double v) { (e.*set) (handleOf (family, chain), slot, static_cast<Value> (v)); } };
}

// defaultValue is what a fresh chain holds, and fallback is what the getter returns for a bad
// chain or slot index.
struct Row
{
    std::string name;
    Kind kind;
    double low, high, defaultValue, fallback;
    Accessors family[2];

    // A legal value that differs from the default.
    double otherValue() const
    {
        switch (kind)
        {
            case Kind::real:
            {
                // With CompressorRatio (1..20, default 4) the 30% point is 1 + 0.3 * 19 = 6.7,
                // which is 2.7 from the default and well above the 0.19 margin, so 6.7 is used.
                // The 70% point is taken only when the 30% point lies within 1% of the span from
                // the default.
                const auto v = low + 0.3 * (high - low);
                return std::abs (v - defaultValue) > 0.01 * (high - low) ? v : low + 0.7 * (high - low);
            }
            // 5 is inside 0..7 and away from the division default of 2; 1 differs from
            // SaturationMode's default of 0; a flag returns the opposite of its default.
            case Kind::division: return 5;
            case Kind::stored: return 1;
            case Kind::flag: return defaultValue != 0.0 ? 0.0 : 1.0;
        }
        // Not reached for any of the four kinds, since each case returns.
        return 0.0;
    }
};

// #X gives the row its name for test names, and get##X / set##X paste the engine accessor names,
// so each row needs TapeEngine to have a getX and a setX taking a ChainHandle and a slot.
#define CHAINTEST_ROW(X, kind, low, high, def, fallback)                                                \
    chaintest::Row { #X, kind, low, high, def, fallback,                                                \
                     { chaintest::accessors<&TapeEngine::get##X, &TapeEngine::set##X, trackFamily>(),   \
                       chaintest::accessors<&TapeEngine::get##X, &TapeEngine::set##X, sendFamily>() } }
#define REAL(X, low, high, def, fallback) CHAINTEST_ROW (X, chaintest::Kind::real, low, high, def, fallback)
// Every division row shares the range 0..7, with default and fallback 2.
#define DIVISION(X) CHAINTEST_ROW (X, chaintest::Kind::division, 0, 7, 2, 2)

inline const std::vector<Row>& slotParameters()
{
    // A row's position here is the index the tests are instantiated with. For the stored and flag
    // rows, low and high are not read by otherValue or randomiseSlot, which use fixed values for
    // those kinds.
    static const std::vector<Row> rows {
        REAL (FilterAmount, -1, 1, 0, 0),
        REAL (CompressorThreshold, -60, 0, -18, -18),
        REAL (CompressorRatio, 1, 20, 4, 4),
        REAL (CompressorAttack, 0.1, 100, 10, 10),
        REAL (CompressorRelease, 10, 1000, 120, 120),
        REAL (CompressorMakeup, 0, 24, 0, 0),
        REAL (NoiseGateThreshold, -60, 0, -18, -18),
        REAL (NoiseGateRatio, 1, 20, 4, 4),
        REAL (NoiseGateAttack, 0.1, 100, 10, 10),
        REAL (NoiseGateRelease, 10, 1000, 120, 120),
        REAL (LimiterThreshold, -60, 0, 0, 0),
        REAL (LimiterRelease, 10, 1000, 120, 120),
        CHAINTEST_ROW (SaturationMode, chaintest::Kind::stored, 0, 0, 0, 0),
        REAL (SaturationDrive, 0, 1, 0.35, 0.5),
        REAL (DelayTime, 20, 2000, 380, 380),
        CHAINTEST_ROW (DelaySync, chaintest::Kind::flag, 0, 1, 1, 1),
        DIVISION (DelayDivision),
        REAL (DelayFeedback, 0, 0.95, 0.35, 0.35),
        REAL (DelayMix, 0, 1, 0.25, 0.25),
        REAL (ReverbSize, 0, 1, 0.45, 0.45),
        REAL (ReverbDamping, 0, 1, 0.35, 0.35),
        REAL (ReverbMix, 0, 1, 0.25, 0.25),
        REAL (ChorusRate, 0.05, 10, 0.5, 0.5),
        CHAINTEST_ROW (ChorusSync, chaintest::Kind::flag, 0, 1, 0, 0),
        DIVISION (ChorusDivision),
        REAL (ChorusDepth, 0, 1, 0.8, 0.8),
        REAL (ChorusCentre, 200, 2000, 700, 700),
        REAL (ChorusFeedback, 0, 0.95, 0.3, 0.3),
        REAL (ChorusMix, 0, 1, 0.5, 0.5),
        REAL (PhaserRate, 0.05, 10, 0.5, 0.35),
        CHAINTEST_ROW (PhaserSync, chaintest::Kind::flag, 0, 1, 0, 0),
        DIVISION (PhaserDivision),
        REAL (PhaserDepth, 0, 1, 0.8, 0.8),
        REAL (PhaserCentre, 200, 2000, 700, 700),
        REAL (PhaserFeedback, 0, 0.95, 0.3, 0.3),
        REAL (PhaserMix, 0, 1, 0.5, 0.5),
        REAL (UtilityGain, -24, 24, 0, 0),
        REAL (UtilityBalance, -1, 1, 0, 0),
    };
    return rows;
}

#undef REAL
#undef DIVISION
#undef CHAINTEST_ROW

// The EQ's three per-band parameters.
using BandGetter = double (*) (const TapeEngine&, int chain, int slot, int band);
using BandSetter = void (*) (TapeEngine&, int chain, int slot, int band, double value);

struct BandAccessors
{
    BandGetter get;
    BandSetter set;
};

template <auto get, auto set, int family>
BandAccessors bandAccessors()
{
    // The setter passes the value on as float.
    return { [] (const TapeEngine& e, int chain, int slot, int band) { return (double) (e.*get) (handleOf (family, chain), slot, band); },
             [] (TapeEngine& e, int chain, int slot, int band, double v) { (e.*set) (handleOf (family, chain), slot, band, (float) v); } };
}

struct BandRow
{
    std::string name;
    double low, high;
    // One default per band, in band order.
    double defaults[numEqBands];
    // Returned for a bad chain, slot or band index.
    double fallback;
    BandAccessors family[2];
};

// The trailing arguments fill defaults in band order; fewer than numEqBands values would leave the
// remaining bands zero.
#define CHAINTEST_BAND_ROW(X, low, high, fallback, ...)                                                      \
    chaintest::BandRow { #X, low, high, { __VA_ARGS__ }, fallback,                                           \
                         { chaintest::bandAccessors<&TapeEngine::get##X, &TapeEngine::set##X, trackFamily>(), \
                           chaintest::bandAccessors<&TapeEngine::get##X, &TapeEngine::set##X, sendFamily>() } }

inline const std::vector<BandRow>& eqParameters()
{
    // EqFrequency's fallback of 1000 matches none of its band defaults, so reading a bad index
    // cannot pass by landing on a real band's default.
    static const std::vector<BandRow> rows {
        CHAINTEST_BAND_ROW (EqGain, -18, 18, 0, 0, 0, 0, 0, 0, 0),
        CHAINTEST_BAND_ROW (EqQ, 0.1, 10, 1, 1, 1, 1, 1, 1, 1),
        CHAINTEST_BAND_ROW (EqFrequency, 20, 20000, 1000, 80, 180, 420, 1200, 4200, 9600),
    };
    return rows;
}

#undef CHAINTEST_BAND_ROW

// Gives every parameter of one slot a value other than its default (EQ bands included).
inline void setEverythingElse (TapeEngine& e, int family, int chain, int slot)
{
    // Adding the band number gives each band its own value: for EqGain, -18 + 0.25 * 36 = -9, so
    // bands 0, 1, 2… get -9, -8, -7…
    for (const auto& row : slotParameters())
        row.family[family].set (e, chain, slot, row.otherValue());
    for (const auto& row : eqParameters())
        for (int band = 0; band < numEqBands; ++band)
            row.family[family].set (e, chain, slot, band, row.low + 0.25 * (row.high - row.low) + band);
}

// Gives every parameter of one slot a legal value drawn from `random` (the same values for
// the same sequence).
template <typename Random>
void randomiseSlot (TapeEngine& e, int family, int chain, int slot, Random& random)
{
    // Yields 0..1 inclusive in steps of 1e-6. Values are drawn in table order and then band order,
    // so the same sequence from `random` always lands on the same parameters.
    const auto unit = [&random] { return (double) (random() % 1000001) / 1000000.0; };
    for (const auto& row : slotParameters())
    {
        double v = 0.0;
        switch (row.kind)
        {
            case Kind::real: v = row.low + unit() * (row.high - row.low); break;
            // random() % 8 covers every division row 0..7; stored and flag rows draw 0 or 1.
            case Kind::division: v = (double) (random() % 8); break;
            case Kind::stored:
            case Kind::flag: v = (double) (random() % 2); break;
        }
        row.family[family].set (e, chain, slot, v);
    }
    for (const auto& row : eqParameters())
        for (int band = 0; band < numEqBands; ++band)
            row.family[family].set (e, chain, slot, band, row.low + unit() * (row.high - row.low));
}

// Counts the parameters of one slot that are not at their defaults.
inline int countChanged (const TapeEngine& e, int family, int chain, int slot)
{
    // Defaults are compared after rounding through float because float parameters read back as
    // their float value: 0.35 reads back as about 0.3499999940, which never equals the double
    // 0.35.
    int changed = 0;
    for (const auto& row : slotParameters())
        if (row.family[family].get (e, chain, slot) != (double) (float) row.defaultValue)
            ++changed;
    for (const auto& row : eqParameters())
        for (int band = 0; band < numEqBands; ++band)
            if (row.family[family].get (e, chain, slot, band) != (double) (float) row.defaults[band])
                ++changed;
    return changed;
}

// The number of values in one slot, and so the most countChanged can return.
inline int parameterCount() { return (int) slotParameters().size() + (int) eqParameters().size() * numEqBands; }
} // namespace chaintest
