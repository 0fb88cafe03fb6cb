#pragma once

// Every control a chain panel shows in its strip, with a name: the input strip's, each
// face's ("compressor2[1]": the element, then the slot) and the "+" button.
#include "chain_panel/ChainPanelProbe.h"

inline std::vector<ChainPanelProbe::Named> shownStripControls (ChainPanelProbe& probe)
{
    std::vector<ChainPanelProbe::Named> shown;
    const auto keepIfShown = [&shown] (ChainPanelProbe::Named named)
    {
        if (named.control->isVisible())
            shown.push_back (std::move (named));
    };
    keepIfShown ({ "inputGain", &probe.inputGainKnob() });
    keepIfShown ({ "inputSource", &probe.inputSourceBox() });
    keepIfShown ({ "add", &probe.addModuleButton() });
    for (auto slot : probe.activeSlots())
        for (auto& named : probe.slotControls (slot))
        {
            named.name.append ("[").append (std::to_string (slot)).append ("]");
            keepIfShown (std::move (named));
        }
    return shown;
}
