/*
 * Sets colours on one widget at a time through that widget's own colour ids, so only the widget
 * passed in changes and the look-and-feel defaults stay as they are. Each function writes a fixed
 * set of ids from the AppColours palette, and the knob also takes the travel angles ThemePainting
 * paints with.
 */
#include "theme/WidgetStyle.h"

#include "theme/AppColours.h"
#include "theme/ThemePainting.h"

namespace WidgetStyle
{
void solidButton (juce::TextButton& button, juce::Colour body, juce::Colour text)
{
    // Body and on-colour match, and so do both text colours, so a pressed or toggled button looks
    // the same as one at rest.
    button.setColour (juce::TextButton::buttonColourId, body);
    button.setColour (juce::TextButton::buttonOnColourId, body);
    button.setColour (juce::TextButton::textColourOffId, text);
    button.setColour (juce::TextButton::textColourOnId, text);
}

void textOnlyButton (juce::TextButton& button, juce::Colour text)
{
    // The body is transparent in both states, so the toggle state shows only in the text colour.
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    button.setColour (juce::TextButton::textColourOffId, text);
    button.setColour (juce::TextButton::textColourOnId, AppColours::white);
}

void knob (juce::Slider& slider)
{
    // The final true stops the knob at its ends: a drag past the end does not wrap round to the
    // start.
    slider.setRotaryParameters (ThemePainting::knobStartAngle, ThemePainting::knobEndAngle, true);
    slider.setColour (juce::Slider::rotarySliderOutlineColourId, AppColours::outline);
    slider.setColour (juce::Slider::thumbColourId, AppColours::white);
}

void linearSlider (juce::Slider& slider, juce::Colour groove)
{
    slider.setColour (juce::Slider::trackColourId, AppColours::sliderTrack);
    slider.setColour (juce::Slider::thumbColourId, AppColours::white);
    slider.setColour (juce::Slider::backgroundColourId, groove);
}

void scrollBar (juce::ScrollBar& bar)
{
    bar.setColour (juce::ScrollBar::thumbColourId, AppColours::scrollThumb);
    bar.setColour (juce::ScrollBar::trackColourId, AppColours::scrollTrack);
}

void textField (juce::TextEditor& field, juce::Colour outline)
{
    field.setColour (juce::TextEditor::backgroundColourId, AppColours::background);
    field.setColour (juce::TextEditor::outlineColourId, outline);
    field.setColour (juce::TextEditor::textColourId, AppColours::text);
    field.setColour (juce::CaretComponent::caretColourId, AppColours::white);
}
} // namespace WidgetStyle
