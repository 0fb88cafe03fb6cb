#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Tells the window manager the smallest size of a top-level window's own area (without the
// frame the manager puts round it), so that the window cannot be made smaller. JUCE hands
// its resize limits to an X window manager only for windows it resizes itself, which a
// window with the native title bar is not, and each change of the bounds JUCE makes writes
// the window's size hints anew: call this again after every one. Does nothing where there
// is no X server or the window has no peer yet. Message thread.
void tellWindowManagerSmallestSize (juce::Component& window, int width, int height);
