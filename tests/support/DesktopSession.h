#pragma once

// What window tests need on the harness's display: running the message loop while
// waiting for something to happen, driving the mouse and keyboard from outside as a
// person would (xdotool), and reading the screen (ImageMagick's import).
// Header only: it needs the GUI modules, which only window suites link.
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/BoundedWaits.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

namespace juce::detail
{
// JUCE's own one-message step of the Linux message loop (declared in JUCE's sources).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace testenv
{
// How long a window test waits for the desktop by default. A loaded machine can hold the
// display server and the window manager for seconds before a window is mapped, focused or
// painted; a wait that holds returns at once, so the bound costs time only when it fails.
constexpr double desktopWaitMs = 30000.0;

// Whether JUCE has seen the pointer arrive over the component: a menu item once its menu
// has highlighted it (on the menu's own timer; a release elsewhere picks nothing), another
// component once the pointer's move reached it.
inline bool pointerIsOver (juce::Component& c)
{
    if (auto* handler = c.getAccessibilityHandler(); handler != nullptr && handler->getRole() == juce::AccessibilityRole::menuItem)
        return handler->getCurrentState().isSelected();
    auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    return under == &c || c.isParentOf (under);
}

// Runs the message loop until `done` holds or the time is up; returns whether it held.
// `done` must not ask the X server (Component::isShowing does): each round trip can move
// pending events into Xlib's queue, where the message loop, waiting on the connection,
// no longer sees them.
template <typename Condition>
bool pumpUntil (Condition&& done, double timeoutMs = desktopWaitMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    return true;
}

// Runs the message loop for a while: a window settling before a screenshot. To check that
// input had no effect, wait for eventsSentSoFarHandled instead, which knows it was handled.
inline void pumpFor (double ms)
{
    pumpUntil ([] { return false; }, ms);
}

// Runs the message loop until a message posted now has been handled: whatever JUCE queued
// before it (an async click, a posted command) has run by then.
inline ::testing::AssertionResult pumpPostedMessages (double timeoutMs = desktopWaitMs)
{
    const WaitingFor waiting ("a message posted behind the earlier ones to be handled");
    auto handled = std::make_shared<bool> (false); // outlives a wait that gave up
    juce::MessageManager::callAsync ([handled] { *handled = true; });
    if (! pumpUntil ([&handled] { return *handled; }, timeoutMs))
        return ::testing::AssertionFailure() << "a message posted behind the earlier ones was not handled within "
                                             << timeoutMs / 1000.0 << " s";
    return ::testing::AssertionSuccess();
}

// Runs a program to its end while the message loop keeps running; returns its exit code
// (-1 when it could not start or was killed at the limit, which fails the test).
inline int run (const juce::StringArray& command, juce::String* output = nullptr, double timeoutMs = 20000.0)
{
    const auto finished = runBounded (command, timeoutMs, true, []
    {
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    });
    if (output != nullptr)
        *output = finished.text();
    return finished.exitCode.value_or (-1);
}

// xdotool with the given arguments, e.g. xdotool ({ "mousemove", "100", "200", "click", "1" }).
// (Not "mousemove --sync": it waits for a move that never comes when the pointer is there already.)
inline int xdotool (juce::StringArray arguments)
{
    arguments.insert (0, "xdotool");
    return run (arguments);
}

// Moves the pointer onto a point of the component until JUCE has seen it there. A window
// that has just shown (an alert) may still be placed by a loaded window manager, or have
// come up under a pointer that then moved to where it already was (no motion reaches the
// window): the point is taken from where the component is now, and the move is sent again
// every second, a pixel to the side every other time.
inline ::testing::AssertionResult movePointerOnto (juce::Component& c, juce::Point<int> inComponent,
                                                   double timeoutMs = desktopWaitMs)
{
    const WaitingFor waiting ("the pointer to show over " + c.getName().quoted());
    juce::Point<int> onScreen;
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    for (int attempt = 0; juce::Time::getMillisecondCounterHiRes() < end; ++attempt)
    {
        onScreen = c.localPointToGlobal (inComponent + juce::Point<int> (attempt % 2, 0));
        if (xdotool ({ "mousemove", juce::String (onScreen.x), juce::String (onScreen.y) }) != 0)
            return ::testing::AssertionFailure() << "xdotool could not move the pointer";
        if (pumpUntil ([&c] { return pointerIsOver (c); }, 1000.0))
            return ::testing::AssertionSuccess();
    }
    // What JUCE and the X server each make of it, to tell a window placed elsewhere from
    // motion that never reached JUCE.
    const auto& mouse = juce::Desktop::getInstance().getMainMouseSource();
    const auto* under = mouse.getComponentUnderMouse();
    juce::String pointer, window;
    run ({ "xdotool", "getmouselocation" }, &pointer);
    if (auto* peer = c.getPeer())
        run ({ "xwininfo", "-id", juce::String ((juce::pointer_sized_int) peer->getNativeHandle()) }, &window);
    return ::testing::AssertionFailure() << "the pointer never showed over " << c.getName().quoted() << " ("
                                         << typeid (c).name() << "), last sent to " << onScreen.toString()
                                         << "\nJUCE: pointer at " << mouse.getScreenPosition().toString() << " over "
                                         << (under != nullptr ? typeid (*under).name() + (" " + under->getName().quoted()) : juce::String ("nothing"))
                                         << ", window at " << (c.getTopLevelComponent() != nullptr ? c.getTopLevelComponent()->getScreenBounds().toString() : juce::String())
                                         << "\nX: " << pointer.trim() << "\n" << window.trim();
}

// Instead of a fixed wait before checking that input had no effect: a Shift press and
// release sent after it, which the X server hands the program on the same connection and in
// order, waited for until JUCE has read both, then a posted message behind whatever those
// events queued. When it returns, every event sent before it has been handled and judged.
// Shift alone is no shortcut anywhere in the program. The key goes to the focused window:
// the window under test must hold the keyboard.
inline ::testing::AssertionResult eventsSentSoFarHandled (double timeoutMs = desktopWaitMs)
{
    const auto shiftDown = [] { return juce::ModifierKeys::currentModifiers.isShiftDown(); };
    for (const auto press : { true, false })
    {
        const WaitingFor waiting (press ? "the program to read a Shift press sent after the events under test"
                                        : "the program to read a Shift release sent after the events under test");
        if (xdotool ({ press ? "keydown" : "keyup", "shift" }) != 0)
            return ::testing::AssertionFailure() << "xdotool could not send the Shift marker";
        if (! pumpUntil ([&] { return shiftDown() == press; }, timeoutMs))
            return ::testing::AssertionFailure() << "the program did not read the Shift " << (press ? "press" : "release")
                                                 << " sent after the events under test within " << timeoutMs / 1000.0
                                                 << " s: has its window the keyboard focus?";
    }
    return pumpPostedMessages (timeoutMs);
}

// Waits until the window manager shows a top-level window of this title at the size it
// was given, and the window has stopped moving. JUCE maps a new window before it asks for
// its size, and on a loaded machine the manager now and then keeps a size of its own (1 x 1
// or 128 x 128 at the top left), which JUCE then takes as the window's: the size is asked
// for again. `wantedSize` for a window that may have taken such a size already.
inline ::testing::AssertionResult waitForWindowOnScreen (juce::Component& window, const juce::String& title,
                                                         juce::Point<int> wantedSize)
{
    const WaitingFor waiting ("the window \"" + title + "\" to show");
    if (! pumpUntil ([&] { return run ({ "xdotool", "search", "--onlyvisible", "--name", title }) == 0; }))
        return ::testing::AssertionFailure() << "no visible window \"" << title << "\" within "
                                             << desktopWaitMs / 1000.0 << " s";

    auto lastBounds = window.getScreenBounds();
    auto stableSince = juce::Time::getMillisecondCounterHiRes();
    auto askedAt = stableSince;
    const auto placed = pumpUntil ([&]
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        if (window.getScreenBounds() != lastBounds)
        {
            lastBounds = window.getScreenBounds();
            stableSince = now;
        }
        const auto sized = window.getWidth() == wantedSize.x && window.getHeight() == wantedSize.y;
        if (! sized && now - askedAt > 300.0)
        {
            window.setSize (wantedSize.x, wantedSize.y);
            askedAt = now;
        }
        return sized && now - stableSince > 150.0;
    });
    if (! placed)
        return ::testing::AssertionFailure() << "the window \"" << title << "\" did not settle at " << wantedSize.x << " x "
                                             << wantedSize.y << "; it is at " << window.getScreenBounds().toString();
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult waitForWindowOnScreen (juce::Component& window, const juce::String& title)
{
    return waitForWindowOnScreen (window, title, { window.getWidth(), window.getHeight() });
}

// A screenshot of a rectangle of the screen (null image when import failed).
inline juce::Image grabScreen (juce::Rectangle<int> area)
{
    const auto file = juce::File::createTempFile (".png");
    const auto geometry = juce::String (area.getWidth()) + "x" + juce::String (area.getHeight()) + "+"
                        + juce::String (area.getX()) + "+" + juce::String (area.getY());
    juce::Image image;
    if (run ({ "import", "-window", "root", "-crop", geometry, file.getFullPathName() }) == 0)
        image = juce::ImageFileFormat::loadFrom (file);
    file.deleteFile();
    return image;
}

// One pixel of the screen as it shows now (0 when import failed).
inline juce::uint32 screenPixel (juce::Point<int> onScreen)
{
    const auto image = grabScreen ({ onScreen.x, onScreen.y, 1, 1 });
    return image.isValid() ? image.getPixelAt (0, 0).getARGB() : 0;
}
} // namespace testenv
