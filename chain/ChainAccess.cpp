#include "chain/ChainPanel.h"

#include "app/AppColours.h"

#include <algorithm>

// Which chain the panel shows. The panel reads and edits it through the engine's accessors,
// whose clamps, fallbacks and index checks are the only ones.

void ChainPanel::setTrackIndex (int track)
{
    isSendChain = 0;
    trackIndex = std::clamp (track, 0, numTracks - 1);
    refreshFromEngine();
}

void ChainPanel::setSendIndex (int send)
{
    isSendChain = 1;
    sendIndex = std::clamp (send, 0, numSends - 1);
    refreshFromEngine();
}

juce::Colour ChainPanel::getAccentColour() const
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

juce::PopupMenu ChainPanel::buildAddModuleMenu()
{
    juce::PopupMenu menu;
    for (const auto& item : addMenuItems)
        menu.addItem (item.itemId, item.text, true, false);
    return menu;
}

ModuleType ChainPanel::moduleTypeForMenuItem (int itemId) noexcept
{
    for (const auto& item : addMenuItems)
        if (item.itemId == itemId)
            return item.type;
    return ModuleType::empty;
}

void ChainPanel::showAddModuleMenu()
{
    buildAddModuleMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&addModuleButton),
                                        [panel = juce::Component::SafePointer<ChainPanel> (this)] (int result)
                                        { addModuleMenuFinished (panel, result); });
}

// A dismissed menu (0) changes nothing, not even the controls; a failed add still refreshes.
void ChainPanel::addModuleMenuFinished (juce::Component::SafePointer<ChainPanel> panel, int result)
{
    if (panel == nullptr || result <= 0)
        return;
    // The engine's add prepares what the module needs (a Delay's buffer, a framework
    // processor) on this thread before the audio thread can see the new type, and leaves a
    // buffer that already has the right size alone: the slot may still be running its old
    // module until the audio thread's next block.
    panel->engine.addModule (panel->getShownChain(), moduleTypeForMenuItem (result));
    panel->refreshFromEngine();
}
