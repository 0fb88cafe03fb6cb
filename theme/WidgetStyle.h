#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The colours the program's own widgets take, in one place. They are given per widget, not
// as the look's defaults, because JUCE's own dialogs share these widget classes and keep
// their look: the colour chooser's sliders, the file browser's buttons and scroll bars.
// Message thread.
namespace WidgetStyle
{
// A button of one body colour and one text colour, pressed, toggled or not.
void solidButton (juce::TextButton&, juce::Colour body, juce::Colour text);
// A button that is only its text, which brightens to white while toggled on.
void textOnlyButton (juce::TextButton&, juce::Colour text);
// A knob: its travel from 7 to 5 o'clock, the faint ring and a white thumb. The value arc
// takes the accent its owner gives.
void knob (juce::Slider&);
// A linear slider: the faint track and a white thumb over a groove of the given colour.
void linearSlider (juce::Slider&, juce::Colour groove);
// The faint scroll bar under a panel's strip.
void scrollBar (juce::ScrollBar&);
// A field typed into: white text and caret on black, in the given outline.
void textField (juce::TextEditor&, juce::Colour outline);
} // namespace WidgetStyle
