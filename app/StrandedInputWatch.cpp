// The X headers JUCE includes here define names (None, Bool, Status) that clash with other
// code: kept out of the header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_EventLoopInternal_linux.h>
#endif

#include "app/StrandedInputWatch.h"

StrandedInputWatch::StrandedInputWatch (juce::Component& window)
    : refresh (&window, [] { handOnStrandedEvents(); })
{
}

bool StrandedInputWatch::handOnStrandedEvents()
{
   #if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return false;

    int connection = -1;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        if (XEventsQueued (display, QueuedAlready) == 0)
            return false;
        connection = ConnectionNumber (display);
    }
    // The handler JUCE runs when the socket is readable: it takes every queued event.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (connection);
    return true;
   #else
    return false;
   #endif
}
