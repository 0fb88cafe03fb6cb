// The keys of a question shown in JUCE's own alert window, pressed on the harness's desktop
// as a person presses them: where the confirming answer loses work, Return (the keypad's
// too, and after Tab) answers Cancel, and only a click confirms; otherwise Return confirms.
#include "views_main_window/AlertsOnTheDesktop.h"
#include "views/Alerts.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
struct KeyCase
{
    const char* name;
    Alerts::ReturnKey returnKey;
    const char* keys;                 // as xdotool names them, pressed one after another
    std::optional<bool> confirmed;    // the answer they give; none: the question stays
};

void PrintTo (const KeyCase& c, std::ostream* os) { *os << c.name; }

using QuestionKeys = AlertsOnTheDesktop<KeyCase>;
} // namespace

TEST_P (QuestionKeys, GiveTheAnswerTheyShould)
{
    const juce::String title = "Lose It?";
    std::optional<bool> answer;
    Alerts::askWindow (title, "Something would be lost.", "Lose", GetParam().returnKey,
                       [&answer] (bool confirmed) { answer = confirmed; });

    auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (alert, nullptr) << "no question shown";
    ASSERT_TRUE (testenv::waitForWindowOnScreen (*alert, title));
    ASSERT_TRUE (testenv::pumpUntil ([alert] { return alert->hasKeyboardFocus (true); })) << "the question never took the keyboard";

    for (const auto& key : juce::StringArray::fromTokens (GetParam().keys, false))
        ASSERT_EQ (testenv::xdotool ({ "key", key }), 0) << key;

    if (GetParam().confirmed.has_value())
    {
        ASSERT_TRUE (testenv::pumpUntil ([&answer] { return answer.has_value(); })) << "the question was not answered";
        EXPECT_EQ (*answer, *GetParam().confirmed);
    }
    else
    {
        ASSERT_TRUE (testenv::eventsSentSoFarHandled());
        testenv::pumpFor (300);
        EXPECT_FALSE (answer.has_value()) << "answered " << *answer;
        EXPECT_NE (juce::Component::getCurrentlyModalComponent(), nullptr) << "the question went";
    }
}

INSTANTIATE_TEST_SUITE_P (
    Alerts, QuestionKeys,
    ::testing::Values (KeyCase { "ReturnCancels", Alerts::ReturnKey::cancels, "Return", false },
                       KeyCase { "KeypadEnterCancels", Alerts::ReturnKey::cancels, "KP_Enter", false },
                       KeyCase { "TabThenReturnCancels", Alerts::ReturnKey::cancels, "Tab Return", false },
                       KeyCase { "EscapeCancels", Alerts::ReturnKey::cancels, "Escape", false },
                       KeyCase { "TheConfirmingLetterDoesNothing", Alerts::ReturnKey::cancels, "l", std::nullopt },
                       KeyCase { "ElsewhereReturnConfirms", Alerts::ReturnKey::confirms, "Return", true },
                       KeyCase { "ElsewhereEscapeCancels", Alerts::ReturnKey::confirms, "Escape", false }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });
