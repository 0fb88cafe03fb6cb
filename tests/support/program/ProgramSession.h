#pragma once

// The real program, started as a person starts it and seen and driven only from outside:
// its windows found by title (xdotool), measured (xwininfo), closed the way a window
// manager's close button closes them (WM_DELETE_WINDOW), its screen read with import.
// Suites that use it add ProgramSession.cpp to their sources and link X11.
#include "support/DesktopSession.h"

#include <sys/types.h>

#include <optional>
#include <vector>

namespace testenv
{
using WindowId = unsigned long;

// A program running in the background with the test's environment; what it writes to
// its standard output and error is kept in a file.
class BackgroundProgram
{
public:
    explicit BackgroundProgram (const juce::StringArray& command);
    ~BackgroundProgram(); // ends the program (by its process id) if it still runs

    bool started() const noexcept { return pid > 0; }
    bool isRunning();
    // The exit status once the program has ended within the time (-1: ended by a
    // signal), nothing if it still runs. The message loop keeps running meanwhile.
    std::optional<int> waitForExit (double timeoutMs);
    // Asks the program to end (SIGTERM) and waits for it; kills it if it has not ended
    // within the time. A JACK server that ends so leaves no registration behind, where a
    // killed one keeps one of the few places a machine has for servers.
    void terminate (double timeoutMs);
    juce::String output() const { return log.loadFileAsString(); }

private:
    pid_t pid = -1;
    std::optional<int> status;
    juce::File log;

    JUCE_DECLARE_NON_COPYABLE (BackgroundProgram)
};

// The visible top-level windows whose title is exactly this one.
std::vector<WindowId> findWindows (const juce::String& title);
// Waits until exactly `count` such windows are visible; their ids, or nothing.
std::optional<std::vector<WindowId>> waitForWindows (const juce::String& title, size_t count, double timeoutMs = desktopWaitMs);

// The window's own area on the screen, without the frame the window manager puts round it.
juce::Rectangle<int> clientArea (WindowId window);
// Whether the window is mapped and can be seen (the window manager's own hidden windows, which
// hold the focus while no window does, cannot).
bool isViewable (WindowId window);
// Waits until the window has stopped moving and resizing (the window manager places a new
// window after it is mapped); false if it never did.
bool waitUntilSettled (WindowId window, double timeoutMs = desktopWaitMs);
// The window that has the keyboard focus.
WindowId focusedWindow();
// Asks the window to close, as the title bar's close button does. False if the display
// could not be reached.
bool closePolitely (WindowId window);

// A click at a point of a window's client area.
void clickIn (WindowId window, juce::Point<int> point);
} // namespace testenv
