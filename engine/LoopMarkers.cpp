/*
 * Loop markers are beats kept sorted in an array of atomics, guarded by a version that is odd
 * while a toggle writes. Readers copy them through copyLoopMarkers, which yields none if the copy
 * may be torn. Positions round to the nearest beat, and markers become positions as beat times
 * samples per beat.
 */
#include "engine/TapeEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
int64_t nearestBeat (double position, double spb) noexcept
{
    // e.g. 2.5 beats in rounds to beat 3; negative positions give beat 0.
    const auto beat = std::round (position / spb); // halves away from zero
    return beat > 0.0 ? (int64_t) beat : 0;
}
} // namespace

int32_t TapeEngine::copyLoopMarkers (int64_t (&out)[maxLoopMarkers]) const noexcept
{
    const auto startVersion = loopMarkerVersion.load();
    if ((startVersion & 1) != 0)
        return 0;

    const auto count = std::clamp (loopMarkerCount.load(), 0, maxLoopMarkers);
    for (int i = 0; i < count; ++i)
        out[i] = loopMarkerBeats[(size_t) i].load();

    const auto endVersion = loopMarkerVersion.load();
    // A changed version means the copy may mix old and new markers, so callers see none.
    return endVersion == startVersion ? count : 0;
}

void TapeEngine::toggleMarkerAtPlayhead() noexcept
{
    if (! isIdle())
        return;

    const auto beat = nearestBeat (playhead.load(), samplesPerBeat());

    int64_t current[maxLoopMarkers];
    // A torn read gives count 0, so the toggle then rebuilds from an empty list.
    const auto count = copyLoopMarkers (current);

    int64_t updated[maxLoopMarkers];
    int newCount = 0;
    bool found = false;
    for (int i = 0; i < count; ++i)
    {
        if (current[i] == beat)
            found = true;
        else
            updated[newCount++] = current[i];
    }

    // With the list full, a new beat is not added, though an existing one is still removed.
    if (! found && newCount < maxLoopMarkers)
    {
        auto* insertAt = std::upper_bound (updated, updated + newCount, beat);
        std::move_backward (insertAt, updated + newCount, updated + newCount + 1);
        *insertAt = beat;
        ++newCount;
    }

    // Odd during the stores and even after, so any overlapping reader rejects its copy.
    loopMarkerVersion.fetch_add (1);
    for (int i = 0; i < newCount; ++i)
        loopMarkerBeats[(size_t) i].store (updated[i]);
    loopMarkerCount.store (newCount);
    loopMarkerVersion.fetch_add (1);
}

bool TapeEngine::findAdjacentMarker (bool next, double position, double& out) const noexcept
{
    const auto spb = samplesPerBeat();
    int64_t markers[maxLoopMarkers];
    const auto count = copyLoopMarkers (markers);
    if (count == 0)
        return false;

    const auto beat = nearestBeat (position, spb);
    if (next)
    {
        for (int i = 0; i < count; ++i)
        {
            if (markers[i] > beat)
            {
                out = (double) markers[i] * spb;
                return true;
            }
        }
        return false;
    }

    for (int i = count - 1; i >= 0; --i)
    {
        if (markers[i] < beat)
        {
            out = (double) markers[i] * spb;
            return true;
        }
    }
    // Going back with no earlier marker lands on the start of the tape.
    out = 0.0;
    return true;
}

bool TapeEngine::isMarkerBeat (int64_t beat) const noexcept
{
    int64_t markers[maxLoopMarkers];
    const auto count = copyLoopMarkers (markers);
    return std::find (markers, markers + count, beat) != markers + count;
}

bool TapeEngine::isMarkerAtPlayhead() const noexcept
{
    return isMarkerBeat (nearestBeat (playhead.load(), samplesPerBeat()));
}

bool TapeEngine::findLoopJumpTarget (int64_t beat, const int64_t* list, int32_t count, int64_t& target) noexcept
{
    for (int32_t m = 0; m < count; ++m)
    {
        if (list[m] == beat)
        {
            // e.g. markers {4, 8}: beat 8 jumps to 4, beat 4 to 0.
            target = m > 0 ? list[m - 1] : 0;
            return true;
        }
    }
    return false;
}
