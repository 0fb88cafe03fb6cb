/*
 * Works out the arming toggle and applies it to one track.
 */
#include "views/RecordArming.h"

#include "engine/TapeEngine.h"

RecordMode toggledRecordMode (RecordMode pressed, RecordMode recordMode, RecordMode pendingMode) noexcept
{
    // With overdub recording and nothing pending, pressing overdub gives off, while pressing
    // replace gives replace; pressing replace while replace pends also gives off.
    const auto disarms = pendingMode == pressed || (pendingMode == RecordMode::off && recordMode == pressed);
    return disarms ? RecordMode::off : pressed;
}

void toggleRecordMode (TapeEngine& engine, int track, RecordMode pressed) noexcept
{
    if (track < 0 || track >= numTracks)
        return;
    engine.setRecordMode (track, toggledRecordMode (pressed, engine.getRecordMode (track), engine.getPendingRecordMode (track)));
}
