#include "views/chain/ChainPanel.h"

#include <algorithm>

// Reordering by drag and drop: a face's handle starts a drag that carries its slot, and the
// content takes it back, shows where the module would land and moves it there. The window's
// drag-and-drop container (the main component) runs the drag in between.

namespace
{
constexpr int dragThreshold = 4;  // px from the press, rounded, before a drag starts
constexpr int titleRowMargin = 10; // below the handle, down to the face's body

// The slot a drag description names, or -1 when it names none.
int slotOf (const juce::var& description) noexcept
{
    if (! description.isInt())
        return -1;
    const auto slot = (int) description;
    return slot >= 0 && slot < numSlots ? slot : -1;
}
} // namespace

void ModuleDragHandle::mouseDrag (const juce::MouseEvent& e)
{
    if (e.getDistanceFromDragStart() < dragThreshold)
        return;

    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    if (container == nullptr || container->isDragAndDropActive())
        return;

    // The framework's picture of the handle would be empty, as the handle paints nothing: a
    // transparent image, or on a desktop without compositing a white slab. The drag carries
    // the face's title row instead, held where it was grabbed; the rest of the face stays
    // uncovered, and with it the marker of where the face would land.
    juce::ScaledImage picture;
    juce::Point<int> grabOffset;
    if (auto* panel = findParentComponentOfClass<ChainPanel>())
        if (const auto face = panel->faceOfSlot (slot); ! face.isEmpty())
        {
            const auto titleRow = face.withBottom (std::min (face.getBottom(), getBottom() + titleRowMargin));
            picture = juce::ScaledImage (panel->getContent().createComponentSnapshot (titleRow, true));
            grabOffset = titleRow.getPosition() - e.getEventRelativeTo (&panel->getContent()).getMouseDownPosition();
        }

    container->startDragging (slot, this, picture, true, picture.getImage().isValid() ? &grabOffset : nullptr, &e.source);
}

//==============================================================================
// Only a handle of this panel's own content: a drag from another panel's face carries a slot
// of another chain, which must not move a module of this one.
bool ChainPanel::ContentComponent::isInterestedInDragSource (const SourceDetails& details)
{
    const auto slot = slotOf (details.description);
    auto* face = owner.getFace (slot);
    return face != nullptr && details.sourceComponent.get() == &face->getDragHandle();
}

void ChainPanel::ContentComponent::itemDragEnter (const SourceDetails& details)
{
    dropIndex = owner.getDropIndexAt (details.localPosition.x);
    repaint();
}

void ChainPanel::ContentComponent::itemDragMove (const SourceDetails& details)
{
    if (const auto index = owner.getDropIndexAt (details.localPosition.x); index != dropIndex)
    {
        dropIndex = index;
        repaint();
    }
}

void ChainPanel::ContentComponent::itemDragExit (const SourceDetails&)
{
    dropIndex = -1;
    repaint();
}

void ChainPanel::ContentComponent::itemDropped (const SourceDetails& details)
{
    if (isInterestedInDragSource (details))
        owner.moduleDropped ((int) details.description, details.localPosition.x);
    dropIndex = -1;
    repaint();
}

juce::Rectangle<int> ChainPanel::faceOfSlot (int slot) const noexcept
{
    for (int entry = 0; entry < activeCount; ++entry)
        if (activeSlots[entry] == slot)
            return faceBounds[entry];
    return {};
}

// The dragged module lands before the face under the pointer, or last beyond the last face.
// The neighbour swaps of a move shift every slot in between, empty slots with them.
void ChainPanel::moduleDropped (int slot, int x)
{
    const auto count = engine.countModules (getShownChain());
    if (count == 0)
        return;

    // The entry of the dragged module; entries the last refresh did not list count as none.
    int from = -1;
    for (int entry = 0; entry < std::min (count, activeCount); ++entry)
        if (activeSlots[entry] == slot)
            from = entry;
    if (from < 0)
        return; // the chain changed under the drag

    const auto index = getDropIndexAt (x);
    const auto target = std::clamp (index > from ? index - 1 : index, 0, count - 1);
    const auto targetSlot = target < activeCount ? activeSlots[target] : -1;
    if (targetSlot != slot)
        engine.moveModule (getShownChain(), slot, targetSlot);
    refreshFromEngine();
}
