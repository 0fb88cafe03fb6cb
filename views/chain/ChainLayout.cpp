#include "views/chain/ChainPanel.h"

#include <algorithm>

// Where the faces and their controls sit: the geometry is ChainGeometry's, worked out from
// the viewport's size and the active modules; this places the controls on it.

int ChainPanel::getDropIndexAt (int x) const noexcept
{
    return ChainGeometry::dropIndexAt ({ faceBounds.data(), (size_t) activeCount }, x);
}

int ChainPanel::getDropMarkerX (int index) const noexcept
{
    return ChainGeometry::dropMarkerX ({ faceBounds.data(), (size_t) activeCount }, index);
}

void ChainPanel::resized()
{
    using ChainGeometry::panelMargin;
    viewport.setBounds (panelMargin, panelMargin, std::max (0, getWidth() - 2 * panelMargin),
                        std::max (0, getHeight() - 2 * panelMargin));
    layoutModules();
}

// The faces and the input strip's controls on the strip's geometry.
void ChainPanel::layoutModules()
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

    for (int entry = 0; entry < activeCount; ++entry)
    {
        const auto slot = activeSlots[(size_t) entry];
        const auto type = static_cast<ModuleType> (activeTypes[(size_t) entry]);
        if (auto* face = faces[(size_t) slot].get())
            face->place (faceBounds[(size_t) entry], ChainGeometry::layoutFace (type, faceBounds[(size_t) entry]));
    }

    addModuleButton.setBounds (strip.addButton);
}
