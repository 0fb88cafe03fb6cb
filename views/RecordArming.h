#pragma once

#include "engine/EngineTypes.h"

class TapeEngine;

// The arming toggle shared by the tape view's record buttons and the keyboard: pressing
// a mode that is pending, or that is the record mode with nothing pending, disarms;
// any other press asks for that mode.
RecordMode toggledRecordMode (RecordMode pressed, RecordMode recordMode, RecordMode pendingMode) noexcept;

// Applies the toggle to a track through the engine's transport-aware arming (while
// playing, arming waits for the next bar line; disarming is immediate). Message thread.
void toggleRecordMode (TapeEngine& engine, int track, RecordMode pressed) noexcept;
