#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <vector>

// What the technical section's boxes list, worked out apart from the boxes. Message thread.

// One entry of the input or the output device box.
struct DeviceEntry
{
    juce::String name;
    int itemId = 0;
    // While a device runs, only its type can open another: the section switches types only
    // when none runs, so a name the running type does not list would only be refused.
    bool enabled = true;
    juce::String typeName {}; // the device type that lists it

    bool operator== (const DeviceEntry&) const = default;
};

namespace DeviceLists
{
inline constexpr int noInputItemId = 1; // "None", the first input entry
inline constexpr int firstInputItemId = 2;
inline constexpr int firstOutputItemId = 1;

inline constexpr int anyType = -1;

// The names of every device type in the manager's order, appended as they come: a name
// that several types list stands once for each. Every name counts an item id, starting
// at `firstItemId`, but an empty name gets no entry. `currentType` indexes the type the
// manager opens devices with, or is anyType when any may (no device runs).
std::vector<DeviceEntry> entriesFromNames (const std::vector<juce::StringArray>& namesPerType, int currentType,
                                           int firstItemId, const juce::StringArray& typeNames = {});

// The input (after "None") or output entries of a manager's device types; scans for
// devices first when the manager has not yet done so.
std::vector<DeviceEntry> entriesOf (juce::AudioDeviceManager& manager, bool wantInputs);

// Whether the manager's device is open and calling back. A device can stop by itself (its
// JACK server went away) and stay the manager's current one, closed.
bool isDeviceRunning (juce::AudioDeviceManager& manager);

// Asks every device type for its devices again: JUCE scans once, and a JACK server or
// client that came up since would otherwise not be listed until the next start.
void scanAgain (juce::AudioDeviceManager& manager);

// "512 samples".
juce::String formatBufferSize (int samples);
} // namespace DeviceLists
