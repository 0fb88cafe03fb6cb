#include "engine/TapeEngine.h"

#include <algorithm>
#include <cmath>
#include <thread>

double TapeEngine::samplesPerBeat() const noexcept
{
    return ::samplesPerBeat (sampleRate, bpm.load());
}

bool TapeEngine::willCountIn() const noexcept
{
    if (! countInEnabled.load() || ! metronomeEnabled.load())
        return false;

    return std::any_of (tracks.begin(), tracks.end(), [] (const TapeTrack& t) {
        const auto mode = t.recordMode.load();
        return mode == toInt (RecordMode::overdub) || mode == toInt (RecordMode::replace);
    });
}

void TapeEngine::revokeCountIn() noexcept
{
    countInTicket.store (0);

    // The audio thread may be between winning its compare-and-exchange and storing the
    // play state; whatever we store next must land after that.
    while (countInHandoffBusy.load())
        std::this_thread::yield();
}

void TapeEngine::cancelCountIn() noexcept
{
    revokeCountIn();
    countInRequest.store (false);
    countInRunning.store (false);
    countInClickActive.store (false);
    downbeatClickRequest.store (false);
    countInSampleCounter.store (0.0, std::memory_order_relaxed);
    countInBeats.store (0, std::memory_order_relaxed);
}

bool TapeEngine::canMoveTape() const noexcept
{
    // Only a running device moves the tape: without one a start would light the transport
    // and move the counter while nothing plays or records (the device's alert says why).
    return deviceRunning.load();
}

void TapeEngine::startTransport() noexcept
{
    if (! canMoveTape())
        return;

    rewinding.store (false);
    reversing.store (false);
    cancelCountIn();

    if (willCountIn())
    {
        // A ticket of 0 means none; skip it when the counter wraps.
        if (++lastIssuedCountInTicket == 0)
            ++lastIssuedCountInTicket;
        playing.store (false);
        countInTicket.store (lastIssuedCountInTicket);
        countInRequest.store (true);
        countInRunning.store (true);
        countInClickActive.store (true);
        return;
    }

    playing.store (true);
    keepTapeAheadOfRecording(); // the take's first moments, before the housekeeping's next round
}

void TapeEngine::stopTransport() noexcept
{
    cancelCountIn();
    playing.store (false);
    rewinding.store (false);
    reversing.store (false);
    clickSamplesLeft.store (0, std::memory_order_relaxed);

    // An arming that waited for a bar line takes effect now. This thread also makes every
    // disarm, so it needs no hand-over flag: the exchange alone decides who applies it.
    for (auto& t : tracks)
        if (const auto pending = t.pendingRecordMode.exchange (0); pending != 0)
            t.recordMode.store (pending);

    for (auto& t : tracks)
        t.tapeMeter.store (0.0f);
}

void TapeEngine::startReverse() noexcept
{
    if (! canMoveTape())
        return;

    cancelCountIn();
    rewinding.store (false);
    playing.store (false);
    reversing.store (true);
}

void TapeEngine::startRewind() noexcept
{
    if (! canMoveTape())
        return;

    cancelCountIn();
    playing.store (false);
    reversing.store (false);
    rewinding.store (true);
}

void TapeEngine::locate (double position) noexcept
{
    // A count-in that the audio thread ended while we cancelled it must not leave play
    // running: locating during a count-in ends idle.
    const auto interruptedCountIn = countInTicket.load() != 0 || countInRunning.load();
    cancelCountIn();
    if (interruptedCountIn)
        playing.store (false);

    rewinding.store (false);
    reversing.store (false);

    if (! (position > 0.0)) // also catches NaN
        position = 0.0;
    position = std::min (position, (double) TapeTrack::maxLength);
    shownPosition.store (position);
    locateRequest.store (position);

    // Have tape ready where play will start: the audio thread only asks for it while it
    // plays, which would drop the first moments of a take started right after the locate.
    const auto needed = TapeTrack::chunksToReach ((int64_t) position);
    if (needed > wantedChunkCount.load())
        wantedChunkCount.store (needed);
    keepTapeAheadOfRecording();
}

void TapeEngine::waitForArmHandoff (int index) const noexcept
{
    while (armHandoffBusy[(size_t) index].load())
        std::this_thread::yield();
}

void TapeEngine::applyPendingRecordMode (TapeTrack& track, int index) noexcept
{
    // The bar-line take on the audio thread. The busy flag is raised before the exchange:
    // a disarm that stored its pending 0 either makes the exchange find nothing, or sees
    // the flag and waits for us before storing its mode.
    auto pending = track.pendingRecordMode.load();
    if (pending == 0)
        return;

    armHandoffBusy[(size_t) index].store (true);
    if (track.pendingRecordMode.compare_exchange_strong (pending, 0) && pending != 0)
        track.recordMode.store (pending);
    armHandoffBusy[(size_t) index].store (false);
}

namespace
{
// A click is a decaying sine; the bar's first beat is longer, higher and louder.
struct ClickSound
{
    double seconds, frequencyHz;
    float amplitude;
};
constexpr ClickSound accentClick { 0.045, 1760.0, 0.24f };
constexpr ClickSound beatClick { 0.03, 1320.0, 0.16f };
} // namespace

void TapeEngine::startClick (bool accent) noexcept
{
    const auto& sound = accent ? accentClick : beatClick;
    const auto length = std::max (1, (int) std::lround (sampleRate * sound.seconds));
    clickPhase = 0.0;
    clickLength = length;
    clickSamplesLeft.store (length, std::memory_order_relaxed);
    clickPhaseIncrement = 2.0 * juce::MathConstants<double>::pi * sound.frequencyHz / sampleRate;
    clickAmplitude = sound.amplitude;
    clickCounter.fetch_add (1);
}

bool TapeEngine::takeCountInRequest (int32_t beats) noexcept
{
    if (! countInRequest.exchange (false))
        return false;

    // A request whose ticket is already revoked was cancelled before we saw it.
    takenCountInTicket = countInTicket.load();
    if (takenCountInTicket == 0)
        return false;

    countInSampleCounter.store (0.0, std::memory_order_relaxed);
    countInBeats.store (beats, std::memory_order_relaxed);
    clickSamplesLeft.store (0, std::memory_order_relaxed);
    return true;
}

bool TapeEngine::finishCountIn() noexcept
{
    countInHandoffBusy.store (true);
    auto expected = takenCountInTicket;
    const auto won = expected != 0 && countInTicket.compare_exchange_strong (expected, 0);
    if (won)
    {
        countInSampleCounter.store (0.0, std::memory_order_relaxed);
        countInBeats.store (0, std::memory_order_relaxed);
        countInRunning.store (false);
        countInClickActive.store (false);
        downbeatClickRequest.store (true);
        playing.store (true);
    }
    countInHandoffBusy.store (false);
    takenCountInTicket = 0;
    return won;
}
