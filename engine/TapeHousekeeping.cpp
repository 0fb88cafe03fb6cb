/*
 * Runs the engine's chores on every timer tick, then restarts the timer at the resting period
 * while the engine is idle and at the moving period otherwise.
 */
#include "engine/TapeHousekeeping.h"

#include "engine/TapeEngine.h"

TapeHousekeeping::TapeHousekeeping (TapeEngine& e) : engine (e)
{
    startTimer (periodMs);
}

TapeHousekeeping::~TapeHousekeeping()
{
    stopTimer();
}

void TapeHousekeeping::timerCallback()
{
    runChores();
    if (const auto period = engine.isIdle() ? restingPeriodMs : periodMs; getTimerInterval() != period)
        startTimer (period);
}

void TapeHousekeeping::runChores()
{
    engine.keepTapeAheadOfRecording();
    engine.releaseUnusedModuleMemory();
}
