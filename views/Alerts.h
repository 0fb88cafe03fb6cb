#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// How a view tells the user something or asks before it acts. By default JUCE's
// asynchronous alert windows (no associated component); tests put recorders in their
// place and see what would be shown without running a modal loop. Message thread.
struct Alerts
{
    // Which answer Return gives. Escape, and closing the alert, always answer Cancel.
    enum class ReturnKey
    {
        confirms, // JUCE's own keys: Return and the confirming text's first letter confirm
        cancels   // the confirming answer loses work: its button answers to a click only
    };

    using Show = std::function<void (juce::MessageBoxIconType, const juce::String& title, const juce::String& message)>;
    // `answered` runs once with true for the confirming button, false for Cancel.
    using Ask = std::function<void (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                                    ReturnKey, std::function<void (bool confirmed)> answered)>;

    Show show = showWindow;
    Ask ask = askWindow;

    // A message box with JUCE's default button text.
    static void showWindow (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message);
    // A warning box with the confirming button and "Cancel", shown modal.
    static void askWindow (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                           ReturnKey returnKey, std::function<void (bool confirmed)> answered);
    // The alert askWindow shows, made by the default look-and-feel and not yet shown. Its
    // confirming button ends its modal state with 1, Cancel with 0.
    static std::unique_ptr<juce::AlertWindow> makeQuestion (const juce::String& title, const juce::String& message,
                                                            const juce::String& confirmText, ReturnKey returnKey);
};
