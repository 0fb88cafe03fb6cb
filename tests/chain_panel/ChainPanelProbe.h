/*
 * Holds the shared tooling for the chain panel tests. ChainPanelProbe keeps a reference to one
 * panel and forwards to its accessors, its timer and listener callbacks and its static menu steps,
 * so a test can name a control by slot and face type. ChainPanelTest builds its members in
 * declaration order: the GUI initialiser, the look and feel that DefaultLook makes the default, an
 * engine, a panel sized like the main window, and a probe bound to that panel. setTypes and
 * typesOf write and read a chain's slot types directly. keepSnapshot and countDifferingPixels let
 * picture tests save and compare what they draw.
 */
#pragma once

// What the chain panel tests share: a fixture with an engine and a panel, and the probe the
// accessors the tests reach the panel and its faces by.
#include "theme/AppLookAndFeel.h"
#include "views/chain/ChainPanel.h"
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
#include "views/chain/faces/UtilityFace.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// The panel's parts as the tests name them, through the panel's and its faces' public
// accessors. A control of a face the slot does not hold fails the test (by an exception).
struct ChainPanelProbe
{
    // A reference and not an owner, so the panel must outlive the probe.
    ChainPanel& panel;

    auto& content() { return panel.getContent(); }
    auto& viewport() { return panel.getViewport(); }
    auto& inputSourceBox() { return panel.getInputSourceBox(); }
    auto& inputGainKnob() { return panel.getInputGainKnob(); }
    auto& addModuleButton() { return panel.getAddModuleButton(); }

    // Every face accessor below goes through this, so asking for the wrong face type fails the
    // test instead of reaching a wrong control.
    template <typename Face = ModuleFace>
    Face& face (int slot)
    {
        // An empty slot gives a null face, and dynamic_cast passes null through, so it throws too.
        // For example, face<EqFace> (2) on a slot holding a compressor throws "slot 2 has no such
        // face".
        if (auto* shown = dynamic_cast<Face*> (panel.getFace (slot)))
            return *shown;
        throw std::runtime_error ("slot " + std::to_string (slot) + " has no such face");
    }

    // These three use the default ModuleFace, so they work on a slot of any type.
    auto& bypassButton (int slot) { return face (slot).getBypassButton(); }
    auto& closeButton (int slot) { return face (slot).getCloseButton(); }
    auto& dragHandle (int slot) { return face (slot).getDragHandle(); }
    auto& filterKnob (int slot) { return face<FilterFace> (slot).getKnob(); }
    auto& eqGainSlider (int slot, int band) { return face<EqFace> (slot).getGainSlider (band); }
    auto& eqQKnob (int slot, int band) { return face<EqFace> (slot).getQKnob (band); }
    auto& eqFrequencyEditor (int slot, int band) { return face<EqFace> (slot).getFrequencyField (band); }
    auto& compressorControl (int slot, int i) { return face<CompressorFace> (slot).getControl (i); }
    auto& noiseGateKnob (int slot, int i) { return face<NoiseGateFace> (slot).getKnob (i); }
    auto& limiterKnob (int slot, int i) { return face<LimiterFace> (slot).getKnob (i); }
    auto& saturationModeButton (int slot) { return face<SaturationFace> (slot).getModeButton(); }
    auto& saturationDriveKnob (int slot) { return face<SaturationFace> (slot).getDriveKnob(); }
    auto& delayKnob (int slot, int i) { return face<DelayFace> (slot).getKnob (i); }
    auto& delaySyncButton (int slot) { return face<DelayFace> (slot).getSyncButton(); }
    auto& reverbKnob (int slot, int i) { return face<ReverbFace> (slot).getKnob (i); }
    auto& chorusKnob (int slot, int i) { return face<ChorusFace> (slot).getKnob (i); }
    auto& chorusSyncButton (int slot) { return face<ChorusFace> (slot).getSyncButton(); }
    auto& phaserKnob (int slot, int i) { return face<PhaserFace> (slot).getKnob (i); }
    auto& phaserSyncButton (int slot) { return face<PhaserFace> (slot).getSyncButton(); }
    auto& utilityKnob (int slot, int i) { return face<UtilityFace> (slot).getKnob (i); }

    int activeCount() const { return (int) panel.getActiveSlots().size(); }
    // Copies the active slots into a vector that a test can compare with a list written out in the
    // test.
    std::vector<int> activeSlots() const { return { panel.getActiveSlots().begin(), panel.getActiveSlots().end() }; }
    // Maps each active slot, in the panel's order, to its face's type as an int. It dereferences
    // the face without a check, so it relies on every active slot having one.
    std::vector<int> activeTypes() const
    {
        std::vector<int> types;
        for (auto slot : panel.getActiveSlots())
            types.push_back (toInt (panel.getFace (slot)->getType()));
        return types;
    }
    juce::Rectangle<int> faceBounds (int entry) const { return panel.getFaceBounds (entry); }

    // A control's rectangle in the content's coordinates, where the faces stand.
    juce::Rectangle<int> inContent (juce::Component& control) { return content().getLocalArea (&control, control.getLocalBounds()); }

    // The timer and the settings listener, called as JUCE would.
    void tick() { panel.timerCallback(); }
    void changeMessageFrom (juce::ChangeBroadcaster& source) { panel.changeListenerCallback (&source); }
    // These return references into the panel's motion state, so a test can set a phase or speed
    // before tick() and read it back afterwards.
    float& chorusPhase (int slot) { return panel.getPictureMotion (slot, ModuleType::chorus).phase; }
    float& chorusSpeed (int slot) { return panel.getPictureMotion (slot, ModuleType::chorus).speed; }
    float& phaserPhase (int slot) { return panel.getPictureMotion (slot, ModuleType::phaser).phase; }
    float& phaserSpeed (int slot) { return panel.getPictureMotion (slot, ModuleType::phaser).speed; }
    double lastTimerMs() const { return panel.getLastTickMs(); }

    // Static forwards that let a test build a menu, or feed a chosen result id to a finished step,
    // without showing a popup.
    static juce::PopupMenu buildAddModuleMenu() { return ChainPanel::buildAddModuleMenu(); }
    static ModuleType moduleTypeForMenuItem (int id) { return ChainPanel::moduleTypeForMenuItem (id); }
    static void addModuleMenuFinished (ChainPanel* panel, int result) { ChainPanel::addModuleMenuFinished (panel, result); }
    static juce::PopupMenu buildInputSourceMenu (const juce::Array<InputSourceOption>& options, int track, int32_t current)
    {
        return ChainPanel::buildInputSourceMenu (options, track, current);
    }
    static void inputSourceMenuFinished (ChainPanel* panel, int result) { ChainPanel::inputSourceMenuFinished (panel, result); }

    // The controls of one slot's face by a name: the type's, with the element index
    // ("compressor2", "eqQ5"), after the bypass and close buttons and the drag handle. None
    // for an empty slot.
    struct Named
    {
        std::string name;
        // Points into the face without owning it. It is valid only while that face stays in the
        // slot.
        juce::Component* control;
    };

    // The order is bypass, close, handle, then getControls() in order, each named from
    // controlNames. A control past the end of the name list is named "control" plus its index in
    // the controls list. Names left over when a face has fewer controls go unused.
    std::vector<Named> slotControls (int slot)
    {
        std::vector<Named> all;
        auto* shown = panel.getFace (slot);
        if (shown == nullptr)
            return all;

        add (all, "bypass", shown->getBypassButton());
        add (all, "close", shown->getCloseButton());
        add (all, "handle", shown->getDragHandle());
        const auto controls = shown->getControls();
        const auto names = controlNames (shown->getType());
        for (size_t i = 0; i < controls.size(); ++i)
            add (all, i < names.size() ? names[i] : "control" + std::to_string (i), *controls[i]);
        return all;
    }

    // The names of a type's controls in the face's layout order.
    static std::vector<std::string> controlNames (ModuleType type)
    {
        // Appends name0 to name(count-1); ("compressor", 5) gives compressor0 to compressor4.
        const auto numbered = [] (const std::string& name, int count, std::vector<std::string>& into)
        {
            for (int i = 0; i < count; ++i)
                into.push_back (name + std::to_string (i));
        };
        std::vector<std::string> names;
        switch (type)
        {
            case ModuleType::filter: names = { "filter" }; break;
            case ModuleType::eq:
                // The gain, Q and frequency blocks each run over every band, in that order. So
                // eqQ0 comes right after the last eqGain name.
                numbered ("eqGain", numEqBands, names);
                numbered ("eqQ", numEqBands, names);
                numbered ("eqFrequency", numEqBands, names);
                break;
            case ModuleType::compressor: numbered ("compressor", 5, names); break;
            case ModuleType::noiseGate: numbered ("noiseGate", 4, names); break;
            case ModuleType::limiter: numbered ("limiter", 2, names); break;
            case ModuleType::saturation: names = { "saturationMode", "saturationDrive" }; break;
            case ModuleType::delay:
                numbered ("delay", 3, names);
                names.push_back ("delaySync");
                break;
            case ModuleType::reverb: numbered ("reverb", 3, names); break;
            case ModuleType::chorus:
                numbered ("chorus", 5, names);
                names.push_back ("chorusSync");
                break;
            case ModuleType::phaser:
                numbered ("phaser", 5, names);
                names.push_back ("phaserSync");
                break;
            case ModuleType::utility: numbered ("utility", 2, names); break;
            // No names for these types, so any controls they hold fall back to "control" plus an
            // index.
            case ModuleType::spectrumAnalyzer:
            case ModuleType::empty:
            default: break;
        }
        return names;
    }

private:
    // Stores the control's address, and moves the name in so the temporary string is not copied.
    static void add (std::vector<Named>& all, std::string name, juce::Component& control)
    {
        all.push_back ({ std::move (name), &control });
    }
};

// Set VELLORAN_SNAPSHOT_DIR to keep the pictures the tests draw, to look at them.
inline void keepSnapshot (const juce::Image& image, const juce::String& name)
{
    // Does nothing unless the variable is set.
    if (const auto* folder = std::getenv ("VELLORAN_SNAPSHOT_DIR"))
    {
        const auto file = juce::File (folder).getChildFile (name + ".png");
        // JUCE's FileOutputStream writes at the end of an existing file. Deleting it first keeps a
        // second run from appending a second image.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}

// How many pixels of an area two pictures of the same size do not share.
inline int countDifferingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    // Compares colour for colour over the area, which should lie inside both images. A 10 by 2
    // area where every pixel differs gives 20.
    int differing = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return differing;
}

// The application's look as the default while it lives, as in the program.
struct DefaultLook
{
    // Declared after the look it points to and destroyed before it. The destructor clears the
    // default, so no later code holds a pointer to a destroyed look.
    explicit DefaultLook (juce::LookAndFeel& look) { juce::LookAndFeel::setDefaultLookAndFeel (&look); }
    ~DefaultLook() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
};

struct ChainPanelTest : ::testing::Test
{
    // Dereferences getChain's result without a check, so the track or send index must name an
    // existing chain.
    EffectChainState& trackChain (int track) { return *engine->getChain (ChainHandle::track (track)); }
    EffectChainState& sendChain (int send) { return *engine->getChain (ChainHandle::send (send)); }

    // Puts types into slots as they are, bypassing the add rules (gaps, unknown types).
    static void setTypes (EffectChainState& chain, const std::vector<int>& types)
    {
        // Writes every slot, with 0 for each slot past the list and extra list entries ignored.
        // {3, 0, 5} fills slots 0 to 2 with a gap at slot 1 and zeroes the rest.
        for (int slot = 0; slot < numSlots; ++slot)
            chain.slotTypes[slot].store (slot < (int) types.size() ? types[slot] : 0);
    }

    // Reads all slotTypes entries, empty ones included, so the result always has one value per
    // slot.
    static std::vector<int> typesOf (const EffectChainState& chain)
    {
        std::vector<int> types;
        for (const auto& type : chain.slotTypes)
            types.push_back (type.load());
        return types;
    }

    // Listed first so JUCE is up before the look, engine and panel are built, and torn down after
    // them.
    juce::ScopedJuceInitialiser_GUI gui;
    AppLookAndFeel lookAndFeel;
    DefaultLook defaultLook { lookAndFeel };
    // Declared before panel, because panel's initialiser calls makePanel, which uses the engine.
    std::unique_ptr<TapeEngine> engine = std::make_unique<TapeEngine>();
    std::unique_ptr<ChainPanel> panel = makePanel();
    // Declared after panel, so it binds to a panel that is already made.
    ChainPanelProbe probe { *panel };

    // A test can pass its own clock to build a second panel whose time it controls.
    std::unique_ptr<ChainPanel> makePanel (ChainPanel::Clock clock = ChainPanel::systemClockMs)
    {
        auto made = std::make_unique<ChainPanel> (*engine, std::move (clock));
        made->setSize (1072, 236); // as in the main window: content 208 high
        return made;
    }
};
