#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <initializer_list>
#include <utility>

namespace testenv
{
// Writes a settings file the way a user editing it by hand would.
inline void writeSettingsFile (const juce::File& file, std::initializer_list<std::pair<const char*, const char*>> values)
{
    juce::XmlElement root ("PROPERTIES");
    for (const auto& [key, value] : values)
    {
        auto* entry = root.createNewChildElement ("VALUE");
        entry->setAttribute ("name", key);
        entry->setAttribute ("val", value);
    }

    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (root.writeTo (file));
}

// What another copy of the program saving, or a hand edit, leaves in the file: the values
// it holds, with these set.
inline void editSettingsFile (const juce::File& file, std::initializer_list<std::pair<const char*, juce::String>> values)
{
    auto root = juce::parseXML (file);
    ASSERT_NE (root, nullptr) << file.getFullPathName();
    for (const auto& [key, value] : values)
    {
        auto* entry = root->getChildByAttribute ("name", key);
        if (entry == nullptr)
        {
            entry = root->createNewChildElement ("VALUE");
            entry->setAttribute ("name", key);
        }
        entry->setAttribute ("val", value);
    }
    ASSERT_TRUE (root->writeTo (file));
}
} // namespace testenv
