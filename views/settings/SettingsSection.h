#pragma once

#include "theme/AppColours.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// What the three sections of the settings dialog share: the frame with its title, the
// faint whites, and the two rows of two boxes with a label above each that the export and
// the technical sections lay out alike. Message thread.
namespace SettingsColours = AppColours::Settings;

namespace SettingsSection
{
inline constexpr float titleHeight = 17.0f;
inline constexpr float labelHeight = 13.0f;

// The four boxes and their labels at a section width w: two columns of (w - 84) / 2 px,
// the first row of boxes at y 76, the second at y 144, each label 22 px above its box.
struct BoxGrid
{
    std::array<juce::Rectangle<int>, 4> boxes, labels;
};
BoxGrid layoutBoxGrid (int sectionWidth);

// The rounded frame and the title, at the section's size.
void paintFrame (juce::Graphics& g, int width, int height, const juce::String& title);

// A faint label, left-aligned or centred in its area.
void paintLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                 juce::Justification justification = juce::Justification::centredLeft);

// The labels above the four boxes of the grid, in box order.
void paintBoxLabels (juce::Graphics& g, int sectionWidth, const std::array<const char*, 4>& texts);
} // namespace SettingsSection
