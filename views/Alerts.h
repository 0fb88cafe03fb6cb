#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// How a view tells the user something or asks before it acts. By default JUCE's
// asynchronous alert windows (no associated component); tests put recorders in their
// place and see what would be shown without running a modal loop. Message thread.
struct Alerts
{
    using Show = std::function<void (juce::MessageBoxIconType, const juce::String& title, const juce::String& message)>;
    // `answered` runs once with true for the confirming button, false for Cancel.
    using Ask = std::function<void (const juce::String& title, const juce::String& message,
                                    const juce::String& confirmText, std::function<void (bool confirmed)> answered)>;

    Show show = showWindow;
    Ask ask = askWindow;

    // A message box with JUCE's default button text.
    static void showWindow (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message);
    // A warning box with the confirming button and "Cancel".
    static void askWindow (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                           std::function<void (bool confirmed)> answered);
};
