#include "views/Alerts.h"

void Alerts::showWindow (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (icon, title, message);
}

std::unique_ptr<juce::AlertWindow> Alerts::makeQuestion (const juce::String& title, const juce::String& message,
                                                         const juce::String& confirmText, ReturnKey returnKey)
{
    // JUCE's two-button alert: the first button reports 1 and takes Return and its first
    // letter, the second reports 0 and takes Escape and its first letter.
    const auto cancelText = TRANS ("Cancel");
    std::unique_ptr<juce::AlertWindow> alert (juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow (
        title, message, confirmText, cancelText, {}, juce::MessageBoxIconType::WarningIcon, 2, nullptr));

    if (returnKey == ReturnKey::cancels)
    {
        if (auto* confirm = alert->getButton (confirmText))
        {
            confirm->clearShortcuts();
            // A focused button takes Return too: the keyboard focus never reaches this one.
            confirm->setWantsKeyboardFocus (false);
        }
        if (auto* cancel = alert->getButton (cancelText))
            cancel->addShortcut (juce::KeyPress (juce::KeyPress::returnKey));
    }
    return alert;
}

void Alerts::askWindow (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                        ReturnKey returnKey, std::function<void (bool confirmed)> answered)
{
    auto alert = makeQuestion (title, message, confirmText, returnKey);
    // Deleted as it is dismissed, as JUCE's own asynchronous alerts are.
    alert.release()->enterModalState (true, juce::ModalCallbackFunction::create ([answered = std::move (answered)] (int button)
    {
        if (answered)
            answered (button == 1);
    }), true);
}
