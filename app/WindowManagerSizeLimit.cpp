// Alone in its file: the X headers JUCE includes here define names (None, Bool, Status)
// that clash with other code.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/WindowManagerSizeLimit.h"

#include <cmath>

void tellWindowManagerSmallestSize (juce::Component& window, int width, int height)
{
   #if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    auto* peer = window.getPeer();
    if (display == nullptr || peer == nullptr)
        return;

    // The hints replace JUCE's, which hold the window's place and size: given again here.
    // (Reading them back would be a round trip to the server, which can leave input waiting
    // in Xlib's queue.)
    const auto scale = peer->getPlatformScaleFactor();
    const auto bounds = peer->getBounds();
    XSizeHints hints {};
    hints.flags = USPosition | USSize | PMinSize;
    hints.x = juce::roundToInt (bounds.getX() * scale);
    hints.y = juce::roundToInt (bounds.getY() * scale);
    hints.width = juce::roundToInt (bounds.getWidth() * scale);
    hints.height = juce::roundToInt (bounds.getHeight() * scale);
    hints.min_width = (int) std::ceil (width * scale);
    hints.min_height = (int) std::ceil (height * scale);
    juce::XWindowSystemUtilities::ScopedXLock lock;
    XSetWMNormalHints (display, (::Window) peer->getNativeHandle(), &hints);
   #else
    juce::ignoreUnused (window, width, height);
   #endif
}
