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
} // namespace testenv
