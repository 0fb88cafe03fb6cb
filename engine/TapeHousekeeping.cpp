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

void TapeHousekeeping::runChores()
{
    engine.keepTapeAheadOfRecording();
    engine.releaseUnusedModuleMemory();
}
