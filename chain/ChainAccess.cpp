#include "chain/TrackControlChain.h"

#include "app/AppColours.h"

#include <algorithm>

// Which chain the panel shows, and the panel's accessors of it. Each forwards to the engine's
// accessor of the selected chain, whose clamps, fallbacks and index checks are the only ones.

void TrackControlChain::setTrackIndex (int track)
{
    isSendChain = 0;
    trackIndex = std::clamp (track, 0, numTracks - 1);
    refreshFromEngine();
}

void TrackControlChain::setSendIndex (int send)
{
    isSendChain = 1;
    sendIndex = std::clamp (send, 0, numSends - 1);
    refreshFromEngine();
}

// engine.<verb>Track<What> (trackIndex, ...) or engine.<verb>Send<What> (sendIndex, ...).
#define VELLORAN_ON_SHOWN_CHAIN(verb, What, ...)                                                    \
    (isTrackChain() ? engine.verb##Track##What (trackIndex __VA_OPT__ (, ) __VA_ARGS__)            \
                    : engine.verb##Send##What (sendIndex __VA_OPT__ (, ) __VA_ARGS__))

#define VELLORAN_DEFINE_PANEL_SLOT_ACCESSORS(Name, field, Type, ...)                                 \
    Type TrackControlChain::get##Name (int slot) const noexcept                                      \
    {                                                                                                \
        return VELLORAN_ON_SHOWN_CHAIN (get, Name, slot);                                            \
    }                                                                                                \
    void TrackControlChain::set##Name (int slot, Type value) noexcept                                \
    {                                                                                                \
        VELLORAN_ON_SHOWN_CHAIN (set, Name, slot, value);                                            \
    }
VELLORAN_SLOT_PARAMETERS (VELLORAN_DEFINE_PANEL_SLOT_ACCESSORS)
#undef VELLORAN_DEFINE_PANEL_SLOT_ACCESSORS

#define VELLORAN_DEFINE_PANEL_BAND_ACCESSORS(Name, ...)                                              \
    float TrackControlChain::get##Name (int slot, int band) const noexcept                           \
    {                                                                                                \
        return VELLORAN_ON_SHOWN_CHAIN (get, Name, slot, band);                                      \
    }                                                                                                \
    void TrackControlChain::set##Name (int slot, int band, float value) noexcept                     \
    {                                                                                                \
        VELLORAN_ON_SHOWN_CHAIN (set, Name, slot, band, value);                                      \
    }
VELLORAN_EQ_PARAMETERS (VELLORAN_DEFINE_PANEL_BAND_ACCESSORS)
#undef VELLORAN_DEFINE_PANEL_BAND_ACCESSORS

ModuleType TrackControlChain::getSlotType (int slot) const noexcept { return VELLORAN_ON_SHOWN_CHAIN (get, ModuleType, slot); }
bool TrackControlChain::getSlotBypass (int slot) const noexcept { return VELLORAN_ON_SHOWN_CHAIN (get, ModuleBypass, slot); }
void TrackControlChain::setSlotBypass (int slot, bool on) noexcept { VELLORAN_ON_SHOWN_CHAIN (set, ModuleBypass, slot, on); }
float TrackControlChain::getSlotInputMeter (int slot) const noexcept { return VELLORAN_ON_SHOWN_CHAIN (get, SlotInputMeter, slot); }
float TrackControlChain::getSlotOutputMeter (int slot) const noexcept { return VELLORAN_ON_SHOWN_CHAIN (get, SlotOutputMeter, slot); }
float TrackControlChain::getEffectiveDelayTime (int slot) const noexcept { return VELLORAN_ON_SHOWN_CHAIN (get, EffectiveDelayTime, slot); }
float TrackControlChain::getEffectiveChorusRate (int slot) const noexcept { return VELLORAN_ON_SHOWN_CHAIN (get, EffectiveChorusRate, slot); }
float TrackControlChain::getEffectivePhaserRate (int slot) const noexcept { return VELLORAN_ON_SHOWN_CHAIN (get, EffectivePhaserRate, slot); }
TapeEngine::AnalyserBands TrackControlChain::getAnalyserBands (int slot) const noexcept { return VELLORAN_ON_SHOWN_CHAIN (get, AnalyserBands, slot); }
int TrackControlChain::countModules() const noexcept { return VELLORAN_ON_SHOWN_CHAIN (count, Modules); }

// The engine's add prepares what the module needs (a Delay's buffer, a framework processor)
// on this thread before the audio thread can see the new type, and leaves a buffer that
// already has the right size alone: the slot may still be running its old module until the
// audio thread's next block.
int TrackControlChain::addModule (ModuleType type) { return VELLORAN_ON_SHOWN_CHAIN (add, Module, type); }
void TrackControlChain::removeModule (int slot) { VELLORAN_ON_SHOWN_CHAIN (remove, Module, slot); }
void TrackControlChain::moveModule (int from, int to) { VELLORAN_ON_SHOWN_CHAIN (move, Module, from, to); }

#undef VELLORAN_ON_SHOWN_CHAIN

juce::Colour TrackControlChain::getAccentColour() const
{
    return isTrackChain() ? AppColours::getTrackColour (std::clamp (trackIndex, 0, numTracks - 1)) : AppColours::white;
}

//==============================================================================
namespace
{
// The add menu lists the types in this order; its item ids are positions, not types.
struct AddMenuItem
{
    int itemId;
    const char* text;
    ModuleType type;
};

constexpr AddMenuItem addMenuItems[] = {
    { 1, "Filter", ModuleType::filter },
    { 2, "EQ", ModuleType::eq },
    { 3, "Compressor", ModuleType::compressor },
    { 4, "Noise Gate", ModuleType::noiseGate },
    { 5, "Limiter", ModuleType::limiter },
    { 6, "Saturation", ModuleType::saturation },
    { 7, "Delay", ModuleType::delay },
    { 8, "Reverb", ModuleType::reverb },
    { 9, "Utility", ModuleType::utility },
    { 10, "Spectrum Analyzer", ModuleType::spectrumAnalyzer },
    { 11, "Phaser", ModuleType::phaser },
    { 12, "Chorus", ModuleType::chorus },
};
} // namespace

juce::PopupMenu TrackControlChain::buildAddModuleMenu()
{
    juce::PopupMenu menu;
    for (const auto& item : addMenuItems)
        menu.addItem (item.itemId, item.text, true, false);
    return menu;
}

ModuleType TrackControlChain::moduleTypeForMenuItem (int itemId) noexcept
{
    for (const auto& item : addMenuItems)
        if (item.itemId == itemId)
            return item.type;
    return ModuleType::empty;
}

void TrackControlChain::showAddModuleMenu()
{
    buildAddModuleMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&addModuleButton),
                                        [panel = juce::Component::SafePointer<TrackControlChain> (this)] (int result)
                                        { addModuleMenuFinished (panel, result); });
}

// A dismissed menu (0) changes nothing, not even the controls; a failed add still refreshes.
void TrackControlChain::addModuleMenuFinished (juce::Component::SafePointer<TrackControlChain> panel, int result)
{
    if (panel == nullptr || result <= 0)
        return;
    panel->addModule (moduleTypeForMenuItem (result));
    panel->refreshFromEngine();
}
