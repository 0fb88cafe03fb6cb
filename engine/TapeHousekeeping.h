#pragma once

#include <juce_events/juce_events.h>

class TapeEngine;

// The engine's chores on the message thread, every 33 ms from construction on: tape ahead
// of the playhead for the tracks that record, and the memory of removed or moved modules
// given back once the audio thread has let go of it. Held beside the engine, so recording
// goes on whichever views are alive. Message thread.
class TapeHousekeeping final : private juce::Timer
{
public:
    static constexpr int periodMs = 33;

    explicit TapeHousekeeping (TapeEngine& engine);
    ~TapeHousekeeping() override;

    // One round of the chores (what each tick does).
    void runChores();

private:
    void timerCallback() override { runChores(); }

    TapeEngine& engine; // not owned; outlives this

    JUCE_DECLARE_NON_COPYABLE (TapeHousekeeping)
};
