// Every module type the panel shows: its face's title, how the face is made, its width and
// where its controls stand. A new type is its face's file pair and a line here.
#include "views/chain/FaceShape.h"
#include "views/chain/ModuleFace.h"

#include "views/chain/faces/ChorusFace.h"
#include "views/chain/faces/CompressorFace.h"
#include "views/chain/faces/DelayFace.h"
#include "views/chain/faces/EqFace.h"
#include "views/chain/faces/FilterFace.h"
#include "views/chain/faces/LimiterFace.h"
#include "views/chain/faces/NoiseGateFace.h"
#include "views/chain/faces/PhaserFace.h"
#include "views/chain/faces/ReverbFace.h"
#include "views/chain/faces/SaturationFace.h"
#include "views/chain/faces/SpectrumFace.h"
#include "views/chain/faces/UtilityFace.h"

#include <array>

namespace
{
// Stamps out one maker per face type as a plain function pointer the constant table can hold; each
// face type must be constructible from the panel, the engine and the slot.
template <typename Face>
std::unique_ptr<ModuleFace> make (ChainPanel& panel, TapeEngine& engine, int slot)
{
    return std::make_unique<Face> (panel, engine, slot);
}

// One row per module type. The table below is constexpr, so every field has to be a constant
// expression: string literals, function pointers and the face's static shape.
struct FaceKind
{
    AddableModule module; // the type and the add menu's text
    const char* title;
    std::unique_ptr<ModuleFace> (*make) (ChainPanel&, TapeEngine&, int slot);
    FaceShape::Shape shape;
};

// Reads the face class's static width and its placeControls function. The function has to convert
// to FaceShape::PlaceControls, which is noexcept and takes the Placer and the Body.
template <typename Face>
constexpr FaceShape::Shape shape()
{
    return { Face::width, Face::placeControls };
}

// In the add menu's order.
constexpr FaceKind faceKinds[] = {
    { { ModuleType::filter, "Filter" }, "Filter", make<FilterFace>, shape<FilterFace>() },
    { { ModuleType::eq, "EQ" }, "EQ", make<EqFace>, shape<EqFace>() },
    { { ModuleType::compressor, "Compressor" }, "Compressor", make<CompressorFace>, shape<CompressorFace>() },
    { { ModuleType::noiseGate, "Noise Gate" }, "Noise Gate", make<NoiseGateFace>, shape<NoiseGateFace>() },
    { { ModuleType::limiter, "Limiter" }, "Limiter", make<LimiterFace>, shape<LimiterFace>() },
    { { ModuleType::saturation, "Saturation" }, "Saturation", make<SaturationFace>, shape<SaturationFace>() },
    { { ModuleType::delay, "Delay" }, "Delay", make<DelayFace>, shape<DelayFace>() },
    { { ModuleType::reverb, "Reverb" }, "Reverb", make<ReverbFace>, shape<ReverbFace>() },
    { { ModuleType::utility, "Utility" }, "Utility", make<UtilityFace>, shape<UtilityFace>() },
    { { ModuleType::spectrumAnalyzer, "Spectrum Analyzer" }, "Spectrum", make<SpectrumFace>, shape<SpectrumFace>() },
    { { ModuleType::phaser, "Phaser" }, "Phaser", make<PhaserFace>, shape<PhaserFace>() },
    { { ModuleType::chorus, "Chorus" }, "Chorus", make<ChorusFace>, shape<ChorusFace>() },
};

// Built at compile time from the table's rows in the same order, so the add menu's order and texts
// come from faceKinds alone and addableModules can hand out a span over static storage.
constexpr auto addables = []
{
    std::array<AddableModule, std::size (faceKinds)> modules {};
    for (size_t i = 0; i < modules.size(); ++i)
        modules[i] = faceKinds[i].module;
    return modules;
}();

// Linear search. If a type appears twice, the first row wins. A type missing from the table gives
// null, which makeModuleFace and shapeOf both handle.
const FaceKind* kindOf (ModuleType type) noexcept
{
    for (const auto& kind : faceKinds)
        if (kind.module.type == type)
            return &kind;
    return nullptr;
}
} // namespace

// A type with no row still gets a face: the base class paints no picture and has no controls of
// its own, and moduleTypeName returns an empty title for it.
std::unique_ptr<ModuleFace> makeModuleFace (ModuleType type, ChainPanel& panel, TapeEngine& engine, int slot)
{
    if (const auto* kind = kindOf (type))
        return kind->make (panel, engine, slot);
    return std::make_unique<ModuleFace> (panel, engine, slot, type); // a frame with an empty title
}

// The titles are converted to juce::String once, at index i for faceKinds[i], so the loop's index
// serves both arrays. An unknown type returns an empty string.
juce::String moduleTypeName (ModuleType type)
{
    // Made once; a copy shares the text.
    static const auto titles = []
    {
        std::array<juce::String, std::size (faceKinds)> made;
        for (size_t i = 0; i < made.size(); ++i)
            made[i] = faceKinds[i].title;
        return made;
    }();
    for (size_t i = 0; i < std::size (faceKinds); ++i)
        if (faceKinds[i].module.type == type)
            return titles[i];
    return {};
}

std::span<const AddableModule> addableModules() noexcept
{
    return addables;
}

// Points into the static table, so the pointer stays valid for the program's life. Null tells
// ChainGeometry that the type has no face shape.
const FaceShape::Shape* FaceShape::shapeOf (ModuleType type) noexcept
{
    if (const auto* kind = kindOf (type))
        return &kind->shape;
    return nullptr;
}
