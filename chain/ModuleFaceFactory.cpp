// Every module type the panel shows: its face's title and how the face is made. A new type
// is its face's file pair and a line here.
#include "chain/ModuleFace.h"

#include "chain/faces/ChorusFace.h"
#include "chain/faces/CompressorFace.h"
#include "chain/faces/DelayFace.h"
#include "chain/faces/EqFace.h"
#include "chain/faces/FilterFace.h"
#include "chain/faces/LimiterFace.h"
#include "chain/faces/NoiseGateFace.h"
#include "chain/faces/PhaserFace.h"
#include "chain/faces/ReverbFace.h"
#include "chain/faces/SaturationFace.h"
#include "chain/faces/SpectrumFace.h"
#include "chain/faces/UtilityFace.h"

namespace
{
// Each instantiation is a plain function with the same signature as FaceKind::make, so a row of
// the table below can hold it as a function pointer and the table can be constexpr.
template <typename Face>
std::unique_ptr<ModuleFace> make (ChainPanel& panel, TapeEngine& engine, int slot)
{
    return std::make_unique<Face> (panel, engine, slot);
}

// One row per module type: the type it answers for, the title moduleTypeName returns for it, and
// the function that builds its face.
struct FaceKind
{
    ModuleType type;
    const char* title;
    std::unique_ptr<ModuleFace> (*make) (ChainPanel&, TapeEngine&, int slot);
};

// Row order also sets the order of the titles array in moduleTypeName. A type with no row here
// gets a bare ModuleFace from makeModuleFace and an empty name from moduleTypeName.
constexpr FaceKind faceKinds[] = {
    { ModuleType::filter, "Filter", make<FilterFace> },
    { ModuleType::eq, "EQ", make<EqFace> },
    { ModuleType::compressor, "Compressor", make<CompressorFace> },
    { ModuleType::noiseGate, "Noise Gate", make<NoiseGateFace> },
    { ModuleType::limiter, "Limiter", make<LimiterFace> },
    { ModuleType::saturation, "Saturation", make<SaturationFace> },
    { ModuleType::delay, "Delay", make<DelayFace> },
    { ModuleType::reverb, "Reverb", make<ReverbFace> },
    { ModuleType::chorus, "Chorus", make<ChorusFace> },
    { ModuleType::phaser, "Phaser", make<PhaserFace> },
    { ModuleType::spectrumAnalyzer, "Spectrum", make<SpectrumFace> },
    { ModuleType::utility, "Utility", make<UtilityFace> },
};

// A linear search over the twelve rows. The first row with a matching type wins, so a second row
// for the same type would never be reached.
const FaceKind* kindOf (ModuleType type) noexcept
{
    for (const auto& kind : faceKinds)
        if (kind.type == type)
            return &kind;
    return nullptr;
}
} // namespace

std::unique_ptr<ModuleFace> makeModuleFace (ModuleType type, ChainPanel& panel, TapeEngine& engine, int slot)
{
    if (const auto* kind = kindOf (type))
        return kind->make (panel, engine, slot);
    return std::make_unique<ModuleFace> (panel, engine, slot, type); // a frame with an empty title
}

juce::String moduleTypeName (ModuleType type)
{
    // Made once; a copy shares the text.
    static const auto titles = []
    {
        // titles[i] is built from faceKinds[i], so the search below finds the type's row and
        // returns the title at the same index. For example, ModuleType::delay is row 6 and gets
        // titles[6], "Delay".
        std::array<juce::String, std::size (faceKinds)> made;
        for (size_t i = 0; i < made.size(); ++i)
            made[i] = faceKinds[i].title;
        return made;
    }();
    for (size_t i = 0; i < std::size (faceKinds); ++i)
        if (faceKinds[i].type == type)
            return titles[i];
    // A type with no row, such as ModuleType::empty, gives an empty string.
    return {};
}
