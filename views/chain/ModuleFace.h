#pragma once

#include "theme/AppTypeface.h"
#include "views/chain/ChainGeometry.h"
#include "views/chain/ChainRanges.h"
#include "views/chain/FaceButtons.h"
#include "views/chain/ModuleFaceGeometry.h"
#include "engine/TapeEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class ChainPanel;

// The face of one module of the shown chain: its frame, title, bypass dot, close cross and
// drag handle, the module's own controls and the picture behind them. The panel makes one per
// used slot and a new one when the slot's type changes. A face keeps no copy of the module:
// it reads the engine on every refresh and writes every edit straight back through the
// engine's setters, whose clamps are the only ones. Message thread only.
//
// A face stands on its rectangle of the panel's content and paints in the content's
// coordinates, so its pictures are the rectangles FaceGeometry gives for that rectangle.
class ModuleFace : public juce::Component
{
public:
    ModuleFace (ChainPanel& panel, TapeEngine& engine, int slot, ModuleType type);
    ~ModuleFace() override;

    int getSlot() const noexcept { return slot; }
    ModuleType getType() const noexcept { return type; }

    BypassButton& getBypassButton() noexcept { return bypassButton; }
    CloseButton& getCloseButton() noexcept { return closeButton; }
    ModuleDragHandle& getDragHandle() noexcept { return dragHandle; }

    // The module's own controls in the order ChainGeometry::layoutFace places them (the
    // bypass, close and drag handle not included).
    std::span<juce::Component* const> getControls() const noexcept { return controls; }

    // Re-reads the slot into every control without firing a single control callback.
    virtual void refreshValues();
    // The accent of the shown chain, on the knobs and buttons that show it.
    virtual void setAccentColour (juce::Colour accent);
    // The rate the face's picture moves at, in Hz; none for a still picture.
    virtual std::optional<float> getPictureRate() const { return std::nullopt; }

    // One tick of the panel's timer: repaints the moving picture when it moved, and what the
    // face draws from the audio or the tempo (meters, a spectrum, a synced echo trail) when
    // it would now look different from what was last painted.
    void repaintWhatChanged (bool pictureMoved);
    // Something on the face moves by itself: the panel's timer keeps the animation's pace.
    bool moves() const;

    // Puts the face on its rectangle of the content and its controls where the layout says.
    void place (juce::Rectangle<int> faceInContent, const ChainGeometry::FaceLayout& layout);
    juce::Rectangle<int> getFaceArea() const noexcept { return area; }

    void paint (juce::Graphics&) final;

    // The knob and slider looks of the panel (the input gain knob's too).
    static void configureSlider (juce::Slider&, const ChainRanges::ParameterRange&, double step);
    static void configureKnob (juce::Slider&, const ChainRanges::ParameterRange&, double step);

protected:
    using Rect = juce::Rectangle<int>;
    using Slider = juce::Slider;

    // What follows a control's write: nothing, a repaint (the face draws the value), or a
    // refresh of the panel (a range, a button text or the set of modules changed).
    enum class AfterWrite
    {
        nothing,
        repaint,
        refresh
    };

    // How a control shows the accent: the knob's arc, the slider's or knob's thumb, or not.
    enum class Accent
    {
        fill,
        thumb,
        none
    };

    // The picture of the type behind the controls, in the content's coordinates.
    virtual void paintPicture (juce::Graphics&, juce::Colour accent, Rect face);

    // What the face draws from the audio or the tempo rather than from its controls,
    // compared tick by tick with what was last painted, and where it shows (content
    // coordinates; empty for a face without any).
    static constexpr int maxLiveValues = AnalyserState::numBands + 2;
    struct LiveValues
    {
        std::array<float, maxLiveValues> values {};
        int count = -1; // -1: not painted yet
        bool operator== (const LiveValues&) const = default;
        void add (float value) noexcept { values[(size_t) count++] = value; }
    };
    virtual LiveValues readLiveValues() const { return {}; }
    virtual Rect liveArea (Rect) const { return {}; }
    // Where the moving picture shows (content coordinates), for a face with one.
    virtual Rect movingPictureArea (Rect) const { return {}; }
    // The slot's two meters, as paintMeterPair draws them.
    LiveValues meterValues() const;
    static Rect meterArea (Rect face, FaceGeometry::MeterTop);

    // The controls in the order they stack, bottom first, and in the layout's order.
    void addControls (std::initializer_list<juce::Component*> bottomFirst);
    void setLayoutOrder (std::initializer_list<juce::Component*> inLayoutOrder);

    // A knob or slider of one parameter: its range and double-click value from the engine's
    // table, its value read on a refresh, its writes through the setter.
    void bindKnob (Slider&, const ChainRanges::ParameterRange&, std::function<float()> read, std::function<void (float)> write,
                   double step, AfterWrite, Accent = Accent::fill);
    void bindSlider (Slider&, const ChainRanges::ParameterRange&, std::function<float()> read, std::function<void (float)> write,
                     double step, AfterWrite, Accent = Accent::thumb);

    // A time or rate knob that selects a division while its module is synced, and the
    // button that shows the value and flips the sync.
    struct TempoSync
    {
        bool (TapeEngine::*isSynced) (ChainHandle, int slot) const noexcept;
        void (TapeEngine::*setSynced) (ChainHandle, int slot, bool) noexcept;
        int (TapeEngine::*division) (ChainHandle, int slot) const noexcept;
        void (TapeEngine::*setDivision) (ChainHandle, int slot, int) noexcept;
        float (TapeEngine::*freeValue) (ChainHandle, int slot) const noexcept;
        void (TapeEngine::*setFreeValue) (ChainHandle, int slot, float) noexcept;
        ChainRanges::ParameterRange divisionRange, freeRange;
        double freeStep;
        juce::String (*freeText) (float value);
    };
    void bindTempoSync (Slider& knob, juce::TextButton& button, const TempoSync&);

    void afterWrite (AfterWrite);
    ChainHandle shownChain() const noexcept;
    // The phase of the face's moving picture, radians.
    float picturePhase() const noexcept;
    // A control's rectangle in the content's coordinates.
    Rect boundsInContent (const juce::Component& control) const noexcept;
    // The slot's input level on the left bar, its output on the right.
    void paintMeterPair (juce::Graphics&, juce::Colour accent, Rect face, FaceGeometry::MeterTop);

    // The faces' fonts, made once: each juce::Font is a shared object of its own.
    struct FaceFonts
    {
        juce::Font title = makeAppFont (16.0f);
        juce::Font largeValue = makeAppFont (13.0f); // under the Filter's knob
        juce::Font value = makeAppFont (12.0f);      // the Saturation's drive, the Utility's labels
        juce::Font caption = makeAppFont (11.0f);    // around the knobs and sliders
        juce::Font spectrumLabel = makeAppFont (10.0f);
    };

    ChainPanel& panel; // not owned; holds the face
    TapeEngine& engine; // not owned
    const int slot;
    FaceFonts fonts;
    juce::Path path; // the painter's one path, cleared and refilled: its storage is kept

private:
    // What bindKnob and bindSlider share once the control is configured.
    void bindValue (Slider&, std::function<float()> read, std::function<void (float)> write, AfterWrite, Accent);

    LiveValues livePainted; // what the last paint drew from the audio

    struct BoundSlider
    {
        Slider* slider;
        std::function<float()> read;
        Accent accent;
    };
    struct BoundTempoSync
    {
        Slider* knob;
        juce::TextButton* button;
        const TempoSync* row;
    };

    const ModuleType type;
    Rect area; // the face's rectangle of the content
    BypassButton bypassButton;
    CloseButton closeButton;
    ModuleDragHandle dragHandle { slot };
    std::vector<juce::Component*> controls;
    std::vector<BoundSlider> boundSliders;
    std::vector<BoundTempoSync> tempoSyncs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModuleFace)
};

// The face of a module type, made for a slot: an empty face (frame, title, the title row's
// buttons) for a type without one.
std::unique_ptr<ModuleFace> makeModuleFace (ModuleType type, ChainPanel& panel, TapeEngine& engine, int slot);

// A face's title ("Spectrum" where the add menu says "Spectrum Analyzer"); empty for a type
// without a face.
juce::String moduleTypeName (ModuleType type);

// The types the add menu offers, in its order, with its texts.
struct AddableModule
{
    ModuleType type;
    const char* menuText;
};
std::span<const AddableModule> addableModules() noexcept;

// Defines a face's parameter for bindKnob and bindSlider: the engine's range, its getter and
// its setter for the slot (and band) of the shown chain.
#define VELLORAN_FACE_PARAMETER(Name)                                                  \
    ChainRanges::Name, [this] { return (float) engine.get##Name (shownChain(), slot); }, \
        [this] (float v) { engine.set##Name (shownChain(), slot, v); }
#define VELLORAN_FACE_BAND_PARAMETER(Name, band)                                                 \
    ChainRanges::Name, [this, band] { return (float) engine.get##Name (shownChain(), slot, band); }, \
        [this, band] (float v) { engine.set##Name (shownChain(), slot, band, v); }
