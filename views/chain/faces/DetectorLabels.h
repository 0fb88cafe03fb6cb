#pragma once

#include "views/chain/ModuleFacePainting.h"
#include "views/chain/ModuleFaceText.h"

#include <span>

// The Compressor's four knobs and the Noise Gate's: threshold, ratio, attack, release, with
// their captions and values.
template <typename InContent>
void drawDetectorLabels (juce::Graphics& g, std::span<const juce::Slider, 4> knobs, InContent&& boundsInContent)
{
    using namespace FaceText;
    static const juce::String captions[] = { "Thr", "Rat", "Atk", "Rel" };
    constexpr FacePainting::Formatter values[] = { formatDecibels, formatRatio, formatMilliseconds, formatMilliseconds };
    for (size_t i = 0; i < knobs.size(); ++i)
        FacePainting::drawKnobLabels (g, captions[i], values[i], knobs[i], boundsInContent (knobs[i]),
                                      FaceGeometry::dynamicsLabels);
}
