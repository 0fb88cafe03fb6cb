// A PRE-TAPE panel in a real window on the harness's desktop: the input box opens the panel's
// menu, never JUCE's own list, however it is opened.
#include "chain_panel_window/PanelWindow.h"

namespace
{
// What one item of an open menu tells accessibility: JUCE's menu windows are private, their
// items are not.
struct ShownItem
{
    juce::String title;
    bool canBeChosen;
    bool ticked;
    juce::Component* component;
};

juce::Component* findOpenMenu()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = desktop.getComponent (i); window != nullptr && window->getName() == "menu" && window->isVisible())
            return window;
    return nullptr;
}

std::vector<ShownItem> itemsOf (juce::Component& menu)
{
    std::vector<ShownItem> items;
    for (auto* child : menu.getChildren())
        if (auto* handler = child->getAccessibilityHandler())
            items.push_back ({ handler->getTitle(), handler->getActions().contains (juce::AccessibilityActionType::press),
                               handler->getCurrentState().isChecked(), child });
    return items;
}

const ShownItem* find (const std::vector<ShownItem>& items, const juce::String& title)
{
    for (const auto& item : items)
        if (item.title == title)
            return &item;
    return nullptr;
}

using panelwindow::clickAt;

struct PanelOnScreenTest : panelwindow::PanelWindowTest
{
    void SetUp() override
    {
        panelwindow::PanelWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        engine->setInputSource (1, InputSource::stereoPair);
        panel->setTrackIndex (1);
        panel->setInputSources (TapeEngine::buildInputSourceList ({ "L", "R" }));
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        testenv::pumpUntil ([] { return findOpenMenu() == nullptr; }, 2000);
        panelwindow::PanelWindowTest::TearDown();
    }

    // The panel's menu: track 2's own output shown but not choosable, the source ticked.
    void expectThePanelsMenu()
    {
        juce::Component* menu = nullptr;
        ASSERT_TRUE (testenv::pumpUntil ([&menu] { return (menu = findOpenMenu()) != nullptr; })) << "no menu opened";
        testenv::pumpFor (50);
        const auto items = itemsOf (*menu);
        ASSERT_EQ (items.size(), 8u);
        const auto* own = find (items, "Track 2");
        ASSERT_NE (own, nullptr);
        EXPECT_FALSE (own->canBeChosen) << "JUCE's own list offers the track's own output";
        ASSERT_NE (find (items, "Track 1"), nullptr);
        EXPECT_TRUE (find (items, "Track 1")->canBeChosen);
        ASSERT_NE (find (items, "Stereo 1/2"), nullptr);
        EXPECT_TRUE (find (items, "Stereo 1/2")->ticked);
    }

    void dismissMenu()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE (testenv::pumpUntil ([] { return findOpenMenu() == nullptr; }));
    }
};
} // namespace

// Also after a dismissed menu: a box that went JUCE's way would count its list as still open.
TEST_F (PanelOnScreenTest, AClickOnTheBoxOpensThePanelsMenu)
{
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        SCOPED_TRACE (attempt);
        clickAt (probe.inputSourceBox());
        expectThePanelsMenu();
        dismissMenu();
    }

    clickAt (probe.inputSourceBox());
    expectThePanelsMenu();

    // Choosing from it with the mouse reaches the engine (JUCE ignores a release in a menu's
    // first quarter of a second).
    testenv::pumpFor (300);
    auto* menu = findOpenMenu();
    ASSERT_NE (menu, nullptr);
    const auto items = itemsOf (*menu);
    const auto* masterItem = find (items, "Master");
    ASSERT_NE (masterItem, nullptr);
    clickAt (*masterItem->component);
    ASSERT_TRUE (testenv::pumpUntil ([this] { return engine->getInputSource (1) == InputSource::master; }));
    EXPECT_EQ (probe.inputSourceBox().getText(), "Master");
}

// Return on the focused box opens the panel's menu, and does so again after it was dismissed.
TEST_F (PanelOnScreenTest, ReturnOnTheFocusedBoxOpensThePanelsMenu)
{
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        SCOPED_TRACE (attempt);
        probe.inputSourceBox().grabKeyboardFocus();
        ASSERT_TRUE (testenv::pumpUntil ([this] { return probe.inputSourceBox().hasKeyboardFocus (false); }));
        ASSERT_EQ (testenv::xdotool ({ "key", "Return" }), 0);
        expectThePanelsMenu();
        dismissMenu();
    }
    EXPECT_EQ (engine->getInputSource (1), InputSource::stereoPair);
}

// Assistive software presses the box through its accessibility handler.
TEST_F (PanelOnScreenTest, AccessibilityOpensThePanelsMenu)
{
    for (auto action : { juce::AccessibilityActionType::press, juce::AccessibilityActionType::showMenu })
    {
        auto* handler = probe.inputSourceBox().getAccessibilityHandler();
        ASSERT_NE (handler, nullptr);
        ASSERT_TRUE (handler->getActions().invoke (action));
        expectThePanelsMenu();
        dismissMenu();
    }
}

TEST_F (PanelOnScreenTest, ADisabledBoxOpensNothing)
{
    panel->setInputSources ({});
    clickAt (probe.inputSourceBox());
    ASSERT_TRUE (testenv::eventsSentSoFarHandled());
    EXPECT_EQ (findOpenMenu(), nullptr);
}

// A refresh leaves the text being typed into an EQ frequency field alone and updates the rest.
TEST_F (PanelOnScreenTest, TheFocusedFrequencyFieldKeepsItsText)
{
    engine->addModule (panel->getShownChain(), ModuleType::eq);
    panel->refreshFromEngine();
    auto& typing = probe.eqFrequencyEditor (0, 1);
    typing.grabKeyboardFocus();
    ASSERT_TRUE (testenv::pumpUntil ([&typing] { return typing.hasKeyboardFocus (true); }));
    typing.setText ("25", false);

    engine->setEqFrequency (panel->getShownChain(), 0, 1, 3000.0f);
    engine->setEqFrequency (panel->getShownChain(), 0, 2, 5000.0f);
    panel->refreshFromEngine();
    EXPECT_EQ (typing.getText(), "25");
    EXPECT_EQ (probe.eqFrequencyEditor (0, 2).getText(), "5k");
}
