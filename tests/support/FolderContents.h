#pragma once

#include <juce_core/juce_core.h>

namespace testenv
{
// The names in a folder, hidden ones too, sorted and joined with ", ".
inline juce::String namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (entry.getFileName());
    names.sort (false);
    return names.joinIntoString (", ");
}
} // namespace testenv
