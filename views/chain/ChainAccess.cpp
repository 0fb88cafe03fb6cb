#include "views/chain/ChainPanel.h"

#include "theme/AppColours.h"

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
// The add menu lists the types in the factory's order; its item ids are positions from 1, not
// types.
juce::PopupMenu ChainPanel::buildAddModuleMenu()
{
    juce::PopupMenu menu;
    int itemId = 0;
    for (const auto& kind : addableModules())
        menu.addItem (++itemId, kind.menuText, true, false);
    return menu;
}

ModuleType ChainPanel::moduleTypeForMenuItem (int itemId) noexcept
{
    const auto kinds = addableModules();
    return itemId >= 1 && itemId <= (int) kinds.size() ? kinds[(size_t) itemId - 1].type : ModuleType::empty;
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
