#include "views/KeyboardBackFromFields.h"

KeyboardBackFromFields::KeyboardBackFromFields (juce::Component& homeComponent) : home (homeComponent)
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

KeyboardBackFromFields::~KeyboardBackFromFields()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    for (auto& field : fields)
        if (field != nullptr)
            field->removeKeyListener (this);
}

void KeyboardBackFromFields::globalFocusChanged (juce::Component* focused)
{
    forgetDeletedFields();
    auto* field = dynamic_cast<juce::TextEditor*> (focused);
    if (field == nullptr || ! home.isParentOf (field))
        return;
    for (auto& known : fields)
        if (known == field)
            return;

    field->addKeyListener (this);
    fields.add (field);
}

void KeyboardBackFromFields::forgetDeletedFields()
{
    fields.removeIf ([] (const juce::Component::SafePointer<juce::TextEditor>& field) { return field == nullptr; });
}

// Called before the field sees the key. The field's own end of edit arrives as a message
// it posts; the keyboard moves after that message, so a label's editor is gone by then and
// a field that stores on losing the keyboard finds its entry stored or dropped already.
bool KeyboardBackFromFields::keyPressed (const juce::KeyPress& key, juce::Component* originator)
{
    auto* field = dynamic_cast<juce::TextEditor*> (originator);
    if (field == nullptr || ! field->hasKeyboardFocus (false))
        return false;
    const auto ends = key.isKeyCode (juce::KeyPress::escapeKey)
                   || (key.isKeyCode (juce::KeyPress::returnKey) && ! field->getReturnKeyStartsNewLine());
    if (! ends)
        return false;

    field->keyPressed (key);
    juce::MessageManager::callAsync ([safeHome = juce::Component::SafePointer<juce::Component> (&home)]
    {
        if (safeHome == nullptr || safeHome->isCurrentlyBlockedByAnotherModalComponent())
            return;
        // Unless the user has moved on to another window meanwhile.
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        if (focused == nullptr || safeHome->isParentOf (focused))
            safeHome->grabKeyboardFocus();
    });
    return true;
}
