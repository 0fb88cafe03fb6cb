// Keys pressed on a face's control reach the key listener that holds the panel before the
// control does, as the main window's shortcuts need: also on a face made after the holder
// listened to the panel's children.
#include "chain_panel_window/PanelWindow.h"

namespace
{
// What the main component is to its panels: a container that listens to every key pressed
// inside it, and here takes Return for itself.
struct ListeningHost final : juce::Component, juce::DragAndDropContainer, juce::KeyListener
{
    explicit ListeningHost (juce::Component& panel) : shown (panel)
    {
        addAndMakeVisible (shown);
        setSize (shown.getWidth(), shown.getHeight());
        listenTo (shown);
    }

    ~ListeningHost() override { forget (shown); }

    void listenTo (juce::Component& c)
    {
        c.addKeyListener (this);
        for (auto* child : c.getChildren())
            listenTo (*child);
    }

    void forget (juce::Component& c)
    {
        c.removeKeyListener (this);
        for (auto* child : c.getChildren())
            forget (*child);
    }

    void resized() override { shown.setBounds (getLocalBounds()); }

    bool keyPressed (const juce::KeyPress& key, juce::Component*) override
    {
        if (! key.isKeyCode (juce::KeyPress::returnKey))
            return false;
        ++returnsTaken;
        return true;
    }

    juce::Component& shown;
    int returnsTaken = 0;
};

using KeysOnScreenTest = panelwindow::PanelWindowTestWith<ListeningHost>;
} // namespace

// A focused button takes Return as a click: the holder's listener must see it first. The
// Delay is added after the holder listened, so its face is new to it.
TEST_F (KeysOnScreenTest, ReturnOnAFaceMadeLaterReachesTheHoldersListenerFirst)
{
    const auto chain = panel->getShownChain();
    ASSERT_EQ (engine->addModule (chain, ModuleType::delay), 0);
    panel->refreshFromEngine();
    const auto syncBefore = engine->getDelaySync (chain, 0);

    auto& button = probe.face<DelayFace> (0).getSyncButton();
    button.grabKeyboardFocus();
    ASSERT_TRUE (testenv::pumpUntil ([&button] { return button.hasKeyboardFocus (false); })) << "the button did not take the keyboard";

    ASSERT_EQ (testenv::xdotool ({ "key", "Return" }), 0);
    EXPECT_TRUE (testenv::pumpUntil ([this] { return host.returnsTaken > 0; })) << "the key never reached the holder";
    ASSERT_TRUE (testenv::eventsSentSoFarHandled()); // a click the button posted has run
    EXPECT_EQ (host.returnsTaken, 1);
    EXPECT_EQ (engine->getDelaySync (chain, 0), syncBefore) << "the button took the key";
}
