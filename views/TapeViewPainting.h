#pragma once

#include <juce_graphics/juce_graphics.h>

// The shapes of the tape view, each a new path, and the face of a transport button.
namespace TapePainting
{
// A reel: rim, hub and three spokes turned by `angle`.
juce::Path createReelPath (juce::Point<float> centre, float radius, float angle);
// The tape from each reel to the head, and from the head down to the lanes' playhead.
juce::Path createTapePath (juce::Point<float> leftReel, juce::Point<float> rightReel, float radius,
                           float centreX, float headY, float bottomY);
juce::Path createRewindIcon (juce::Rectangle<float> area);
juce::Path createMetronomeIcon (juce::Rectangle<float> area);
juce::Path createMarkerIcon (juce::Rectangle<float> area);

// Filled and outlined in `colour` when on; black with a faint outline when off.
void drawTransportButton (juce::Graphics& g, juce::Rectangle<float> area, bool on, juce::Colour colour);
} // namespace TapePainting
