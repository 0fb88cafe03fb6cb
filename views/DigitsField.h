#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A number field typed in place: a click opens it with its number selected (JUCE's label
// does that), so what is typed replaces the number; it takes digits only and at most
// `maximumDigits` of them, and it looks alike wherever it stands (the tape view's tempo and
// beats, the settings dialog's start-up defaults). What a commit does is the owner's
// `onTextChange`. Message thread.
class DigitsField final : public juce::Label
{
public:
    DigitsField (int maximumDigits, float fontHeight);

    const int maximumDigits;

private:
    void editorShown (juce::TextEditor* editor) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DigitsField)
};
