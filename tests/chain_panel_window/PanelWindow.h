#pragma once

// A chain panel in a real window on the harness's desktop, inside a drag-and-drop container
// as in the program, and the clicks that reach it from outside.
#include "app/BackBufferKeeper.h"
#include "app/StrandedInputWatch.h"
#include "chain_panel/ChainPanelProbe.h"
#include "support/DesktopSession.h"
#include "support/TestEnvironment.h"

namespace panelwindow
{
inline void clickAt (juce::Component& c)
{
    ASSERT_TRUE (testenv::movePointerOnto (c, c.getLocalBounds().getCentre()));
    ASSERT_EQ (testenv::xdotool ({ "click", "1" }), 0);
}

// What the main component is to the panels in the program: the container that runs drags.
struct DragHost final : juce::Component, juce::DragAndDropContainer
{
    explicit DragHost (juce::Component& panel) : shown (panel)
    {
        addAndMakeVisible (shown);
        setSize (shown.getWidth(), shown.getHeight());
    }

    void resized() override { shown.setBounds (getLocalBounds()); }

    juce::Component& shown;
};

// The panel in its host (a DragHost, or a host of the test's own) in a window on screen.
template <typename Host>
struct PanelWindowTestWith : ChainPanelTest
{
    void SetUp() override
    {
        ASSERT_TRUE (testenv::hasDisplay()) << "needs the harness's display";
        window.setUsingNativeTitleBar (true);
        window.setContentNonOwned (&host, true);
        window.centreWithSize (host.getWidth(), host.getHeight());
        window.setVisible (true);
        window.toFront (true);
        // Placed, decorated and at its own size (a loaded window manager may keep one of its own).
        ASSERT_TRUE (testenv::waitForWindowOnScreen (window, window.getName()));
        ASSERT_TRUE (testenv::pumpUntil ([this] { return window.isActiveWindow(); }));
    }

    void TearDown() override { window.clearContentComponent(); }

    Host host { *panel };
    juce::DocumentWindow window { "Chain", juce::Colours::black, juce::DocumentWindow::closeButton };
    StrandedInputWatch strandedInput { window }; // as the program's main window has
    BackBufferKeeper backBuffers { window };     // likewise
};

using PanelWindowTest = PanelWindowTestWith<DragHost>;
} // namespace panelwindow
