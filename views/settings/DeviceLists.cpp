#include "views/settings/DeviceLists.h"

namespace DeviceLists
{
std::vector<DeviceEntry> entriesFromNames (const std::vector<juce::StringArray>& namesPerType, int currentType,
                                           int firstItemId)
{
    const auto* currentNames = juce::isPositiveAndBelow (currentType, (int) namesPerType.size())
                                 ? &namesPerType[(size_t) currentType]
                                 : nullptr;
    std::vector<DeviceEntry> entries;
    int itemId = firstItemId;
    for (const auto& names : namesPerType)
        for (const auto& name : names)
        {
            if (name.isNotEmpty())
                entries.push_back ({ name, itemId, currentNames != nullptr && currentNames->contains (name) });
            ++itemId;
        }
    return entries;
}

std::vector<DeviceEntry> entriesOf (juce::AudioDeviceManager& manager, bool wantInputs)
{
    const auto& types = manager.getAvailableDeviceTypes();
    const auto* currentType = manager.getCurrentDeviceTypeObject();

    std::vector<juce::StringArray> namesPerType;
    int current = -1;
    for (auto* type : types)
    {
        if (type == currentType)
            current = (int) namesPerType.size();
        namesPerType.push_back (type->getDeviceNames (wantInputs));
    }
    return entriesFromNames (namesPerType, current, wantInputs ? firstInputItemId : firstOutputItemId);
}

juce::String formatBufferSize (int samples)
{
    return juce::String (samples) + " samples";
}
} // namespace DeviceLists
