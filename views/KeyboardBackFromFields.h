#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Return and Escape in a text field end its edit as the field always does (Return keeps
// the text, Escape drops it) and then give the keyboard back to the component the field
// lies in, the home: the next key reaches the home's shortcuts (or, in a dialog, Escape
// closes it) instead of going on into the field. One of these serves every field inside
// its home, also fields made later (a label's editor). Message thread.
class KeyboardBackFromFields final : private juce::KeyListener,
                                     private juce::FocusChangeListener
{
public:
    // The home must want the keyboard, or it would pass it on to a field again.
    explicit KeyboardBackFromFields (juce::Component& home);
    ~KeyboardBackFromFields() override;

private:
    // A field inside the home that took the keyboard is listened to from now on.
    void globalFocusChanged (juce::Component* focused) override;
    bool keyPressed (const juce::KeyPress&, juce::Component* originator) override;
    void forgetDeletedFields();

    juce::Component& home;
    juce::Array<juce::Component::SafePointer<juce::TextEditor>> fields;

    JUCE_DECLARE_NON_COPYABLE (KeyboardBackFromFields)
};
