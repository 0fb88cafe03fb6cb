// An alert whose window the X server reports at another size than its layout's, as when
// a window manager on a loaded machine applies an earlier resize late and JUCE takes the
// size it then reports: the alert asks for its own size again, so its buttons stay inside
// it where a click reaches them.
#include "views_main_window/AlertsOnTheDesktop.h"
#include "views/Alerts.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
// Whether the component was ever at another size than the one given.
struct SizeWatch final : juce::ComponentListener
{
    SizeWatch (juce::Component& c, juce::Rectangle<int> laidOut) : component (&c), size (laidOut) { c.addComponentListener (this); }
    ~SizeWatch() override
    {
        if (component != nullptr)
            component->removeComponentListener (this);
    }

    void componentMovedOrResized (juce::Component& c, bool, bool) override
    {
        if (c.getLocalBounds() != size)
            otherSizeSeen = true;
    }

    juce::Component::SafePointer<juce::Component> component;
    const juce::Rectangle<int> size;
    bool otherSizeSeen = false;
};

struct AlertCase
{
    const char* name;
    const char* title;
    std::function<void()> show;
};

void PrintTo (const AlertCase& c, std::ostream* os) { *os << c.name; }

using AlertAtAnotherSize = AlertsOnTheDesktop<AlertCase>;
} // namespace

TEST_P (AlertAtAnotherSize, AsksForItsOwnSizeAgainAndKeepsItsButtonsInside)
{
    GetParam().show();
    ASSERT_TRUE (testenv::pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }))
        << "no alert shown";
    auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (alert, nullptr);
    ASSERT_TRUE (testenv::waitForWindowOnScreen (*alert, GetParam().title));
    juce::Component::SafePointer<juce::AlertWindow> shown (alert);
    const auto laidOut = alert->getLocalBounds();
    SizeWatch watch (*alert, laidOut);

    // The size of the alert before the look-and-feel added its margins, applied to its window
    // from outside as a late window manager applies it.
    const auto window = juce::String ((juce::pointer_sized_int) alert->getPeer()->getNativeHandle());
    ASSERT_EQ (testenv::xdotool ({ "windowsize", window, juce::String (laidOut.getWidth() - 50), juce::String (laidOut.getHeight() - 50) }), 0);
    ASSERT_TRUE (testenv::pumpUntil ([&watch] { return watch.otherSizeSeen; })) << "the window kept its size";

    EXPECT_TRUE (testenv::pumpUntil ([&] { return shown != nullptr && shown->getLocalBounds() == laidOut; }))
        << "the alert stays at " << (shown != nullptr ? shown->getLocalBounds().toString() : juce::String ("gone"))
        << ", laid out for " << laidOut.toString();
    ASSERT_NE (shown, nullptr);
    for (auto* child : shown->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            EXPECT_TRUE (shown->getLocalBounds().contains (button->getBounds()))
                << button->getButtonText() << " at " << button->getBounds().toString() << " lies outside the alert";
}

INSTANTIATE_TEST_SUITE_P (
    Alerts, AlertAtAnotherSize,
    ::testing::Values (AlertCase { "Message", "Export Complete",
                                   [] { Alerts::showWindow (juce::MessageBoxIconType::InfoIcon, "Export Complete",
                                                            "Your mix was exported successfully.\n\nFile: take.wav"); } },
                       AlertCase { "Question", "Quit Without Exporting\\?",
                                   [] { Alerts::askWindow ("Quit Without Exporting?", "The take would be lost.", "Quit",
                                                           Alerts::ReturnKey::cancels, [] (bool) {}); } }),
    [] (const auto& info) { return std::string (info.param.name); });
