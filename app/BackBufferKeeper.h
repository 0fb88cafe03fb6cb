#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>

// JUCE's X11 windows let go of their back buffer after 3 s without a paint. The next paint
// makes a new one and places the window again; the window manager answers with a configure
// event, and JUCE takes that for a drag of the title bar: it closes the menu or call-out box
// that the same click has just opened. A window at rest so seemed to drop the click. This
// keeper marks the buffer of every window of the program as used on each display refresh of
// that window, just before JUCE would let it go, so a window keeps its buffer while it lives.
// Costs no paint: only what waits to be painted is painted, as JUCE would in that refresh.
// Message thread.
class BackBufferKeeper final
{
public:
    // Looks for new windows on each display refresh of this one (the program's main window).
    explicit BackBufferKeeper (juce::Component& window);
    ~BackBufferKeeper();

    // Makes a window's first buffer while it is on the desktop but not yet shown, so that the
    // window manager's answer comes before any click can: the first paint places the window
    // too. Paints one pixel.
    static void makeFirstBuffer (juce::Component& window);

private:
    struct PeerRefresh;
    void keepNewWindows();

    juce::VBlankAttachment refresh;
    // By the window's native handle: a window made anew may get the address of one gone.
    std::map<void*, std::unique_ptr<PeerRefresh>> keptWindows;

    JUCE_DECLARE_NON_COPYABLE (BackBufferKeeper)
};
