#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The buttons every face has in its title row, and the Saturation's switch. Message thread.

// The grip on a face's title row that a module is dragged by; paints nothing. A drag
// starts once the pointer is 4 px from where it was pressed.
class ModuleDragHandle final : public juce::Component
{
public:
    explicit ModuleDragHandle (int slot);
    void mouseDrag (const juce::MouseEvent&) override;

    const int slot;

private:
    JUCE_DECLARE_NON_COPYABLE (ModuleDragHandle)
};

// A button drawn in the shown chain's accent colour (white until it is given one).
class AccentButton : public juce::Button
{
public:
    AccentButton();
    void setAccentColour (juce::Colour colour);
    juce::Colour getAccentColour() const noexcept { return accent; }

protected:
    juce::Colour accent { 0xffffffff };

private:
    JUCE_DECLARE_NON_COPYABLE (AccentButton)
};

// The dot at a face's top left: a solid accent disc while the module runs, a ring
// while it is bypassed (toggled).
class BypassButton final : public AccentButton
{
public:
    BypassButton();
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

// The Saturation's "Heavy" switch (toggled: Heavy).
class SaturationModeButton final : public AccentButton
{
public:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

// The cross at a face's top right that removes the module.
class CloseButton final : public juce::Button
{
public:
    CloseButton();
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE (CloseButton)
};
