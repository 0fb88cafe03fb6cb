#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <vector>

// What the technical section's boxes list, worked out apart from the boxes. Message thread.

// One entry of the input or the output device box.
struct DeviceEntry
{
    juce::String name;
    int itemId = 0;
    // Only the device type the manager uses can open it: the section never switches types,
    // so a name that type does not list would only be refused.
    bool enabled = true;

    bool operator== (const DeviceEntry&) const = default;
};

namespace DeviceLists
{
inline constexpr int noInputItemId = 1; // "None", the first input entry
inline constexpr int firstInputItemId = 2;
inline constexpr int firstOutputItemId = 1;

// The names of every device type in the manager's order, appended as they come: a name
// that several types list stands once for each. Every name counts an item id, starting
// at `firstItemId`, but an empty name gets no entry. `currentType` indexes the type the
// manager opens devices with.
std::vector<DeviceEntry> entriesFromNames (const std::vector<juce::StringArray>& namesPerType, int currentType,
                                           int firstItemId);

// The input (after "None") or output entries of a manager's device types; scans for
// devices first when the manager has not yet done so.
std::vector<DeviceEntry> entriesOf (juce::AudioDeviceManager& manager, bool wantInputs);

// "512 samples".
juce::String formatBufferSize (int samples);
} // namespace DeviceLists
