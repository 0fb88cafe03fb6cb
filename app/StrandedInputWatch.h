#pragma once

#include <juce_events/juce_events.h>

// JUCE reads the X server's events when their socket becomes readable. Some of its own
// calls (waiting for a finished paint, a round trip) read the socket too and leave what
// came with it (a click, a key) in Xlib's queue, where nothing wakes the event loop for it:
// while the window repaints all the time the next paint's traffic does, but a window at
// rest would keep a click until the mouse moves. This watch hands such stranded events on
// to JUCE's own handler. Does nothing where there is no X server. Message thread.
class StrandedInputWatch final : private juce::Timer
{
public:
    StrandedInputWatch();
    ~StrandedInputWatch() override;

    // True when events waited in Xlib's queue and were handed on (for tests).
    bool handOnStrandedEvents();

private:
    void timerCallback() override { handOnStrandedEvents(); }

    // Short enough that a stranded key or click is handled as if at once (a 50 Hz wake-up
    // is the watch's whole cost); the check is a look at Xlib's own queue, no request to
    // the server.
    static constexpr int periodMs = 20;
};
