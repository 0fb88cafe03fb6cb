#pragma once

#include <juce_events/juce_events.h>

class TapeEngine;

// The engine's chores on the message thread: tape ahead of the playhead for the tracks that
// record, and the memory of removed or moved modules given back once the audio thread has
// let go of it. Every 33 ms while the tape moves, every 250 ms while it stands (a start, a
// locate and an arming see to their tape at once). Held beside the engine, so recording
// goes on whichever views are alive. Message thread.
class TapeHousekeeping final : private juce::Timer
{
public:
    static constexpr int periodMs = 33;
    static constexpr int restingPeriodMs = 250;

    explicit TapeHousekeeping (TapeEngine& engine);
    ~TapeHousekeeping() override;

    // One round of the chores (what each tick does).
    void runChores();

private:
    void timerCallback() override;

    TapeEngine& engine; // not owned; outlives this

    JUCE_DECLARE_NON_COPYABLE (TapeHousekeeping)
};
