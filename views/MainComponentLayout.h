#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// The panels the tab row switches between, numbered in the row's order.
inline constexpr int numPanels = 5;
namespace Panel
{
inline constexpr int preTape = 0;
inline constexpr int mixer = 1;
inline constexpr int firstSend = 2; // SEND 1; SEND 2 and SEND 3 follow
} // namespace Panel

// The main component's size when the window opens.
inline constexpr int mainComponentStartWidth = 1100;
inline constexpr int mainComponentStartHeight = 920;

// Every rectangle of the main component, worked out from its size alone. The tape view
// fills the top; the five panels overlap at the bottom (one is shown at a time) and never
// grow taller than 236 px; the tab row and the two round buttons sit between them. The
// tab row is centred and not clamped, so a narrow component runs it off its left edge.
struct MainComponentLayout
{
    juce::Rectangle<int> tapeView;
    juce::Rectangle<int> panels;
    std::array<juce::Rectangle<int>, numPanels> tabs;
    juce::Rectangle<int> settingsButton, helpButton;
};

MainComponentLayout layoutMainComponent (int width, int height);
