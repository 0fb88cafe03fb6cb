#include "chain/TrackControlChain.h"

#include <algorithm>

// Where the faces and their controls sit: the geometry is ChainGeometry's, worked out from
// the viewport's size and the active modules; this places the controls on it.

int TrackControlChain::getModuleFaceWidth (ModuleType type) noexcept
{
    return ChainGeometry::faceWidth (type);
}

int TrackControlChain::getDropIndexAt (int x) const noexcept
{
    return ChainGeometry::dropIndexAt ({ faceBounds.data(), (size_t) activeCount }, x);
}

int TrackControlChain::getDropMarkerX (int index) const noexcept
{
    return ChainGeometry::dropMarkerX ({ faceBounds.data(), (size_t) activeCount }, index);
}

void TrackControlChain::resized()
{
    using ChainGeometry::panelMargin;
    viewport.setBounds (panelMargin, panelMargin, std::max (0, getWidth() - 2 * panelMargin),
                        std::max (0, getHeight() - 2 * panelMargin));
    layoutModules();
}

// Bounds only: which controls show is updateControlVisibility's, except the drag handles,
// which show exactly for the faces laid out here.
void TrackControlChain::layoutModules()
{
    const auto strip = ChainGeometry::layoutStrip (isTrackChain(), { activeTypes.data(), (size_t) activeCount },
                                                   viewport.getWidth(), viewport.getHeight());
    std::copy (strip.faces.begin(), strip.faces.end(), faceBounds.begin());

    content.setSize (strip.content.getWidth(), strip.content.getHeight()); // the viewport keeps its position

    if (isTrackChain())
    {
        const auto inputStrip = ChainGeometry::layoutInputStrip (strip.height);
        inputSourceBox.setBounds (inputStrip.sourceBox);
        inputGainKnob.setBounds (inputStrip.gainKnob);
    }

    for (auto& handle : dragHandles)
        if (handle != nullptr)
            handle->setVisible (false);

    for (int entry = 0; entry < activeCount; ++entry)
    {
        const auto slot = activeSlots[entry];
        const auto type = static_cast<ModuleType> (activeTypes[entry]);
        const auto face = ChainGeometry::layoutFace (type, faceBounds[entry]);

        bypassButtons[slot].setBounds (face.bypass);
        closeButtons[slot].setBounds (face.close);
        if (auto& handle = dragHandles[slot])
        {
            handle->setBounds (face.handle);
            handle->setVisible (true);
        }

        const auto controls = moduleControls (slot, type);
        jassert (controls.count == face.controlCount);
        for (int i = 0; i < std::min (controls.count, face.controlCount); ++i)
            controls.items[(size_t) i]->setBounds (face.controls[(size_t) i]);
    }

    addModuleButton.setBounds (strip.addButton);
}
