#pragma once

// What a combo box lists, for the tests of the boxes that list devices.
#include <juce_gui_basics/juce_gui_basics.h>

#include <ostream>
#include <vector>

namespace boxitems
{
struct ItemSeen
{
    int id;
    juce::String text;
    bool enabled;

    bool operator== (const ItemSeen&) const = default;
};

inline void PrintTo (const ItemSeen& item, std::ostream* out)
{
    *out << "{" << item.id << " \"" << item.text << "\" " << (item.enabled ? "enabled" : "disabled") << "}";
}

inline std::vector<ItemSeen> itemsOf (const juce::ComboBox& box)
{
    std::vector<ItemSeen> items;
    for (int index = 0; index < box.getNumItems(); ++index)
        items.push_back ({ box.getItemId (index), box.getItemText (index), box.isItemEnabled (box.getItemId (index)) });
    return items;
}

inline juce::StringArray itemTexts (const juce::ComboBox& box)
{
    juce::StringArray texts;
    for (int index = 0; index < box.getNumItems(); ++index)
        texts.add (box.getItemText (index));
    return texts;
}

// The id of the first item with the text; 0 when none has it.
inline int idOfText (const juce::ComboBox& box, const juce::String& text)
{
    for (int index = 0; index < box.getNumItems(); ++index)
        if (box.getItemText (index) == text)
            return box.getItemId (index);
    return 0;
}
} // namespace boxitems
