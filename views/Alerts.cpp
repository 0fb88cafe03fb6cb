#include "views/Alerts.h"

void Alerts::showWindow (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (icon, title, message);
}

void Alerts::askWindow (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                        std::function<void (bool confirmed)> answered)
{
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::WarningIcon)
                             .withTitle (title)
                             .withMessage (message)
                             .withButton (confirmText)
                             .withButton (TRANS ("Cancel"));
    // With two buttons JUCE reports the first as 1 and the second as 0.
    juce::AlertWindow::showAsync (options, [answered = std::move (answered)] (int button)
    {
        if (answered)
            answered (button == 1);
    });
}
