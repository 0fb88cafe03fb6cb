/*
 * Turns the manager's device types into the entries of the input and output boxes, and tells
 * whether the manager's device runs. entriesOf gathers each type's device names and type name. It
 * hands them to entriesFromNames, which numbers the items and marks which of them can be picked.
 */
#include "views/settings/DeviceLists.h"

namespace DeviceLists
{
std::vector<DeviceEntry> entriesFromNames (const std::vector<juce::StringArray>& namesPerType, int currentType,
                                           int firstItemId, const juce::StringArray& typeNames)
{
    // A currentType out of range, anyType included, leaves no names to compare against. In the
    // anyType case the check below enables every entry anyway.
    const auto* currentNames = juce::isPositiveAndBelow (currentType, (int) namesPerType.size())
                                 ? &namesPerType[(size_t) currentType]
                                 : nullptr;
    std::vector<DeviceEntry> entries;
    int itemId = firstItemId;
    for (size_t type = 0; type < namesPerType.size(); ++type)
        for (const auto& name : namesPerType[type])
        {
            if (name.isNotEmpty())
                entries.push_back ({ name, itemId,
                                     currentType == anyType || (currentNames != nullptr && currentNames->contains (name)),
                                     typeNames[(int) type] });
            // The id is counted even for a skipped empty name, so an id stays tied to its position
            // across all types. For example, names {"A", "", "B"} and {"C"} starting from 2 give A
            // 2, B 4 and C 5.
            ++itemId;
        }
    return entries;
}

std::vector<DeviceEntry> entriesOf (juce::AudioDeviceManager& manager, bool wantInputs)
{
    const auto& types = manager.getAvailableDeviceTypes();
    // indexOf gives -1 when the running device's type is not in the list, the same value as
    // anyType.
    const auto current = isDeviceRunning (manager) ? types.indexOf (manager.getCurrentDeviceTypeObject()) : anyType;

    std::vector<juce::StringArray> namesPerType;
    juce::StringArray typeNames;
    for (auto* type : types)
    {
        namesPerType.push_back (type->getDeviceNames (wantInputs));
        typeNames.add (type->getTypeName());
    }
    return entriesFromNames (namesPerType, current, wantInputs ? firstInputItemId : firstOutputItemId, typeNames);
}

bool isDeviceRunning (juce::AudioDeviceManager& manager)
{
    auto* device = manager.getCurrentAudioDevice();
    return device != nullptr && device->isOpen() && device->isPlaying();
}

void scanAgain (juce::AudioDeviceManager& manager)
{
    for (auto* type : manager.getAvailableDeviceTypes())
        type->scanForDevices();
}

juce::String formatBufferSize (int samples)
{
    return juce::String (samples) + " samples";
}
} // namespace DeviceLists
