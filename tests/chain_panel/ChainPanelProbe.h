#pragma once

// What the chain panel tests share: a fixture with an engine and a panel, and the probe the
// panel lets in to its controls.
#include "app/AppLookAndFeel.h"
#include "chain/TrackControlChain.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <memory>
#include <string>
#include <vector>

struct TrackControlChainProbe
{
    TrackControlChain& panel;

    auto& content() { return panel.content; }
    auto& viewport() { return panel.viewport; }
    auto& inputSourceBox() { return panel.inputSourceBox; }
    auto& inputGainKnob() { return panel.inputGainKnob; }
    auto& addModuleButton() { return panel.addModuleButton; }
    auto& bypassButton (int slot) { return panel.bypassButtons[slot]; }
    auto& closeButton (int slot) { return panel.closeButtons[slot]; }
    auto& dragHandle (int slot) { return *panel.dragHandles[slot]; }
    auto& filterKnob (int slot) { return panel.filterKnobs[slot]; }
    auto& eqGainSlider (int slot, int band) { return panel.eqGainSliders[slot][band]; }
    auto& eqQKnob (int slot, int band) { return panel.eqQKnobs[slot][band]; }
    auto& eqFrequencyEditor (int slot, int band) { return panel.eqFrequencyEditors[slot][band]; }
    auto& compressorControl (int slot, int i) { return panel.compressorControls[slot][i]; }
    auto& noiseGateKnob (int slot, int i) { return panel.noiseGateKnobs[slot][i]; }
    auto& limiterKnob (int slot, int i) { return panel.limiterKnobs[slot][i]; }
    auto& saturationModeButton (int slot) { return panel.saturationModeButtons[slot]; }
    auto& saturationDriveKnob (int slot) { return panel.saturationDriveKnobs[slot]; }
    auto& delayKnob (int slot, int i) { return panel.delayKnobs[slot][i]; }
    auto& delaySyncButton (int slot) { return panel.delaySyncButtons[slot]; }
    auto& reverbKnob (int slot, int i) { return panel.reverbKnobs[slot][i]; }
    auto& chorusKnob (int slot, int i) { return panel.chorusKnobs[slot][i]; }
    auto& chorusSyncButton (int slot) { return panel.chorusSyncButtons[slot]; }
    auto& phaserKnob (int slot, int i) { return panel.phaserKnobs[slot][i]; }
    auto& phaserSyncButton (int slot) { return panel.phaserSyncButtons[slot]; }
    auto& utilityKnob (int slot, int i) { return panel.utilityKnobs[slot][i]; }

    int activeCount() const { return panel.activeCount; }
    std::vector<int> activeSlots() const { return { panel.activeSlots.begin(), panel.activeSlots.begin() + panel.activeCount }; }
    std::vector<int> activeTypes() const { return { panel.activeTypes.begin(), panel.activeTypes.begin() + panel.activeCount }; }
    juce::Rectangle<int> faceBounds (int entry) const { return panel.faceBounds[entry]; }

    // The timer and the settings listener, called as JUCE would.
    void tick() { panel.timerCallback(); }
    void changeMessageFrom (juce::ChangeBroadcaster& source) { panel.changeListenerCallback (&source); }
    float& chorusPhase (int slot) { return panel.chorusPhases[slot]; }
    float& chorusSpeed (int slot) { return panel.chorusSpeeds[slot]; }
    float& phaserPhase (int slot) { return panel.phaserPhases[slot]; }
    float& phaserSpeed (int slot) { return panel.phaserSpeeds[slot]; }
    double lastTimerMs() const { return panel.lastTimerMs; }

    static juce::PopupMenu buildAddModuleMenu() { return TrackControlChain::buildAddModuleMenu(); }
    static ModuleType moduleTypeForMenuItem (int id) { return TrackControlChain::moduleTypeForMenuItem (id); }
    static void addModuleMenuFinished (TrackControlChain* panel, int result)
    {
        TrackControlChain::addModuleMenuFinished (panel, result);
    }
    static juce::PopupMenu buildInputSourceMenu (const juce::Array<InputSourceOption>& options, int track, int32_t current)
    {
        return TrackControlChain::buildInputSourceMenu (options, track, current);
    }
    static void inputSourceMenuFinished (TrackControlChain* panel, int result)
    {
        TrackControlChain::inputSourceMenuFinished (panel, result);
    }

    // Every module control of one slot by a name: the member's, with the element index
    // ("compressor2", "eqQ5"); the bypass and close buttons and the drag handle included.
    struct Named
    {
        std::string name;
        juce::Component* control;
    };

    std::vector<Named> slotControls (int slot)
    {
        std::vector<Named> all;
        const auto add = [&all] (std::string name, juce::Component& c) { all.push_back ({ std::move (name), &c }); };
        const auto addGroup = [&add] (const std::string& name, auto& group)
        {
            for (size_t i = 0; i < group.size(); ++i)
                add (name + std::to_string (i), group[i]);
        };
        add ("bypass", bypassButton (slot));
        add ("close", closeButton (slot));
        add ("handle", dragHandle (slot));
        add ("filter", filterKnob (slot));
        addGroup ("eqGain", panel.eqGainSliders[slot]);
        addGroup ("eqQ", panel.eqQKnobs[slot]);
        addGroup ("eqFrequency", panel.eqFrequencyEditors[slot]);
        addGroup ("compressor", panel.compressorControls[slot]);
        addGroup ("noiseGate", panel.noiseGateKnobs[slot]);
        addGroup ("limiter", panel.limiterKnobs[slot]);
        add ("saturationMode", saturationModeButton (slot));
        add ("saturationDrive", saturationDriveKnob (slot));
        addGroup ("delay", panel.delayKnobs[slot]);
        add ("delaySync", delaySyncButton (slot));
        addGroup ("reverb", panel.reverbKnobs[slot]);
        addGroup ("chorus", panel.chorusKnobs[slot]);
        add ("chorusSync", chorusSyncButton (slot));
        addGroup ("phaser", panel.phaserKnobs[slot]);
        add ("phaserSync", phaserSyncButton (slot));
        addGroup ("utility", panel.utilityKnobs[slot]);
        return all;
    }
};

// Set VELLORAN_SNAPSHOT_DIR to keep the pictures the tests draw, to look at them.
inline void keepSnapshot (const juce::Image& image, const juce::String& name)
{
    if (const auto* folder = std::getenv ("VELLORAN_SNAPSHOT_DIR"))
    {
        const auto file = juce::File (folder).getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}

// How many pixels of an area two pictures of the same size do not share.
inline int countDifferingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int differing = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return differing;
}

// The application's look as the default while it lives, as in the program.
struct DefaultLook
{
    explicit DefaultLook (juce::LookAndFeel& look) { juce::LookAndFeel::setDefaultLookAndFeel (&look); }
    ~DefaultLook() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
};

struct ChainPanelTest : ::testing::Test
{
    EffectChainState& trackChain (int track) { return *engine->getChain (ChainHandle::track (track)); }
    EffectChainState& sendChain (int send) { return *engine->getChain (ChainHandle::send (send)); }

    // Puts types into slots as they are, bypassing the add rules (gaps, unknown types).
    static void setTypes (EffectChainState& chain, const std::vector<int>& types)
    {
        for (int slot = 0; slot < numSlots; ++slot)
            chain.slotTypes[slot].store (slot < (int) types.size() ? types[slot] : 0);
    }

    static std::vector<int> typesOf (const EffectChainState& chain)
    {
        std::vector<int> types;
        for (const auto& type : chain.slotTypes)
            types.push_back (type.load());
        return types;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    AppLookAndFeel lookAndFeel;
    DefaultLook defaultLook { lookAndFeel };
    std::unique_ptr<TapeEngine> engine = std::make_unique<TapeEngine>();
    std::unique_ptr<TrackControlChain> panel = makePanel();
    TrackControlChainProbe probe { *panel };

    std::unique_ptr<TrackControlChain> makePanel (TrackControlChain::Clock clock = TrackControlChain::systemClockMs)
    {
        auto made = std::make_unique<TrackControlChain> (*engine, std::move (clock));
        made->setSize (1072, 236); // as in the main window: content 208 high
        return made;
    }
};
