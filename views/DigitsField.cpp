/*
 * A label that opens a digits-only editor in place, styled once in its constructor, with the digit
 * limit applied each time the editor is shown.
 */
#include "views/DigitsField.h"

#include "theme/AppColours.h"
#include "theme/AppTypeface.h"

DigitsField::DigitsField (int maximumDigitCount, float fontHeight) : maximumDigits (maximumDigitCount)
{
    // Opens on a single or a double click, and losing the focus keeps what was typed.
    setEditable (true, true, false);
    setJustificationType (juce::Justification::centred);
    setFont (makeAppFont (fontHeight));
    setColour (juce::Label::textColourId, AppColours::text);
    setColour (juce::Label::backgroundColourId, AppColours::background);
    setColour (juce::Label::outlineColourId, AppColours::outline);
    setColour (juce::Label::textWhenEditingColourId, AppColours::text);
    setColour (juce::TextEditor::textColourId, AppColours::text);
    setColour (juce::TextEditor::backgroundColourId, AppColours::background);
    setColour (juce::TextEditor::outlineColourId, AppColours::panelOutline); // brighter while typed in
}

void DigitsField::editorShown (juce::TextEditor* shownEditor)
{
    // The label makes a new editor for each edit, so the limit is set on every show before the
    // base class handles it.
    shownEditor->setInputRestrictions (maximumDigits, "0123456789");
    juce::Label::editorShown (shownEditor);
}
