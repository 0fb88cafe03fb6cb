#pragma once

class TapeEngine;

// What the transport and track toggles do, one set for the keys and the tape view's
// buttons alike (arming has its own, views/RecordArming). Message thread.
namespace TransportActions
{
// Stops while playing or counting in; starts otherwise.
void togglePlayStop (TapeEngine& engine) noexcept;
void toggleMetronome (TapeEngine& engine) noexcept;
void toggleSolo (TapeEngine& engine, int track) noexcept;
void toggleMute (TapeEngine& engine, int track) noexcept;
} // namespace TransportActions
