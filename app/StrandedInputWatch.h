#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// JUCE reads the X server's events when their socket becomes readable. Some of its own
// calls (waiting for a finished paint, a round trip) read the socket too and leave what
// came with it (a click, a key) in Xlib's queue, where nothing wakes the event loop for it:
// while the window repaints all the time the next paint's traffic does, but a window at
// rest would keep a click until the mouse moves. This watch hands such stranded events on
// to JUCE's own handler. Does nothing where there is no X server. Message thread.
class StrandedInputWatch final
{
public:
    // Looks on each display refresh of the window's peer: JUCE's refresh timer runs anyway,
    // so the watch wakes nothing of its own (a timer of its own was a third of the window's
    // wake-ups at rest). The check is a look at Xlib's own queue, no request to the server.
    explicit StrandedInputWatch (juce::Component& window);

    // True when events waited in Xlib's queue and were handed on (for tests).
    static bool handOnStrandedEvents();

private:
    juce::VBlankAttachment refresh;
};
