/*
 * Each toggle reads the engine's current state and writes its opposite back through the matching
 * setter, so a key and a button act alike whatever the state was.
 */
#include "views/TransportActions.h"

#include "engine/TapeEngine.h"

namespace TransportActions
{
void togglePlayStop (TapeEngine& engine) noexcept
{
    // A count-in counts as running, so a press during it stops rather than starting again.
    if (engine.isPlaying() || engine.isCountingIn())
        engine.stopTransport();
    else
        engine.startTransport();
}

void toggleMetronome (TapeEngine& engine) noexcept
{
    engine.setMetronomeEnabled (! engine.isMetronomeEnabled());
}

void toggleSolo (TapeEngine& engine, int track) noexcept
{
    engine.setSolo (track, ! engine.isSolo (track));
}

void toggleMute (TapeEngine& engine, int track) noexcept
{
    engine.setMuted (track, ! engine.isMuted (track));
}
} // namespace TransportActions
