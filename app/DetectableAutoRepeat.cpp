// Alone in its file: the X headers JUCE includes here define names (None, Bool, Status)
// that clash with other code.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/DetectableAutoRepeat.h"

bool useDetectableAutoRepeat()
{
   #if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return false;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    Bool detectable = False;
    XkbSetDetectableAutoRepeat (display, True, &detectable);
    return detectable == True;
   #else
    return false;
   #endif
}
