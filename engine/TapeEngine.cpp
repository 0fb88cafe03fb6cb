/*
 * Holds TapeEngine's start-up and its per-track mixer and tempo accessors. Every getter checks the
 * track (and send) index and gives a neutral fallback for a bad one; every setter ignores a bad
 * index, drops a non-finite float and clamps what it keeps to the mixerLaw or tempo ranges. Arming
 * while the transport plays only queues the mode in pendingRecordMode for the audio thread to take
 * at a bar line. Otherwise setRecordModeNow waits out any handoff in flight before storing. Both
 * paths then call keepTapeAheadOfRecording, so an armed track finds tape allocated ahead of the
 * playhead.
 */
#include "engine/TapeEngine.h"

#include "engine/AppSettings.h"
#include "engine/MixerLaw.h"

#include <algorithm>
#include <cmath>

namespace
{
// A setter keeps the stored value when handed something that is not a number.
template <typename T>
bool isUsable (T value) noexcept
{
    // Integer and enum values always pass. A float must be finite, so a NaN or an infinity leaves
    // the stored value as it was rather than being clamped to a range end.
    if constexpr (std::is_floating_point_v<T>)
        return std::isfinite (value);
    else
        return true;
}

bool isKnownRecordMode (RecordMode mode) noexcept
{
    // Relies on the RecordMode values running without gaps from off to erase, so a mode cast from
    // any other integer is refused.
    return toInt (mode) >= toInt (RecordMode::off) && toInt (mode) <= toInt (RecordMode::erase);
}
} // namespace

TapeEngine::TapeEngine()
{
    // Every loop-marker slot starts at -1 rather than at beat 0.
    for (auto& beat : loopMarkerBeats)
        beat.store (-1);

    // The settings file may have been edited by hand: take its values through our own clamps.
    auto& settings = AppSettings::getInstance();
    // Going through the setters means a hand-edited value of, say, 9999 BPM is clamped to
    // highestTempoBpm, and a non-finite one keeps the 120 default.
    setBpm (static_cast<float> (settings.getDefaultBpm()));
    setBeatsPerBar (settings.getDefaultBeatsPerBar());
    metronomeEnabled.store (settings.getDefaultMetronomeEnabled());
    countInEnabled.store (settings.getDefaultCountInEnabled());
}

TapeEngine::~TapeEngine() = default;

// --- tracks and mixer -----------------------------------------------------------------

RecordMode TapeEngine::getRecordMode (int track) const noexcept
{
    // Cast back without a range check: only setRecordModeNow and the pending path store into
    // recordMode, and both validate the mode first.
    return isTrack (track) ? static_cast<RecordMode> (tracks[(size_t) track].recordMode.load()) : RecordMode::off;
}

RecordMode TapeEngine::getPendingRecordMode (int track) const noexcept
{
    return isTrack (track) ? static_cast<RecordMode> (tracks[(size_t) track].pendingRecordMode.load()) : RecordMode::off;
}

bool TapeEngine::setRecordMode (int track, RecordMode mode) noexcept
{
    if (! isTrack (track) || ! isKnownRecordMode (mode))
        return false;
    if (refusesToRecord (mode))
        return false;

    auto& t = tracks[(size_t) track];
    // Only arming is deferred while playing; a disarm (off) falls through to setRecordModeNow and
    // takes effect at once.
    if (playing.load() && mode != RecordMode::off)
    {
        t.pendingRecordMode.store (toInt (mode));
        keepTapeAheadOfRecording();
        return true;
    }
    return setRecordModeNow (track, mode);
}

bool TapeEngine::setRecordModeNow (int track, RecordMode mode) noexcept
{
    if (! isTrack (track) || ! isKnownRecordMode (mode))
        return false;
    if (refusesToRecord (mode))
        return false;

    auto& t = tracks[(size_t) track];
    // Clearing the pending mode first, then waiting for the handoff, keeps the audio thread from
    // taking a queued mode after this store and overwriting it.
    t.pendingRecordMode.store (0);
    waitForArmHandoff (track); // a bar-line take in flight must not overwrite this mode
    t.recordMode.store (toInt (mode));
    keepTapeAheadOfRecording();
    return true;
}

MonitorMode TapeEngine::getMonitorMode (int track) const noexcept
{
    if (! isTrack (track))
        return MonitorMode::automatic;

    const auto stored = tracks[(size_t) track].monitorMode.load();
    // setMonitorMode stores any value unchecked, so anything other than in or off reads as
    // automatic.
    if (stored == toInt (MonitorMode::in) || stored == toInt (MonitorMode::off))
        return static_cast<MonitorMode> (stored);
    return MonitorMode::automatic;
}

void TapeEngine::setMonitorMode (int track, MonitorMode mode) noexcept
{
    if (isTrack (track))
        tracks[(size_t) track].monitorMode.store (toInt (mode));
}

int32_t TapeEngine::getInputSource (int track) const noexcept
{
    return isTrack (track) ? tracks[(size_t) track].inputSource.load() : 0;
}

void TapeEngine::setInputSource (int track, int32_t code) noexcept
{
    // Negative source codes are stored as 0.
    if (isTrack (track))
        tracks[(size_t) track].inputSource.store (std::max (code, 0));
}

// Generates a clamped getter and setter pair per field. For example, setVolumeDb (2, 20.0f) stores
// 12 dB, and getVolumeDb (9) returns the 0 dB fallback.
#define VELLORAN_CLAMPED_TRACK_FLOAT(Getter, Setter, field, fallback, low, high) \
    float TapeEngine::Getter (int track) const noexcept                              \
    {                                                                                \
        return isTrack (track) ? tracks[(size_t) track].field.load() : (fallback);   \
    }                                                                                \
    void TapeEngine::Setter (int track, float value) noexcept                        \
    {                                                                                \
        if (isTrack (track) && isUsable (value))                                     \
            tracks[(size_t) track].field.store (std::clamp (value, (low), (high)));  \
    }

VELLORAN_CLAMPED_TRACK_FLOAT (getInputGain, setInputGain, inputGain, 1.0f, 0.0f, mixerLaw::highestInputGain)
VELLORAN_CLAMPED_TRACK_FLOAT (getVolumeDb, setVolumeDb, volumeDb, 0.0f, mixerLaw::lowestFaderDb, mixerLaw::highestFaderDb)
VELLORAN_CLAMPED_TRACK_FLOAT (getPan, setPan, pan, 0.0f, mixerLaw::farLeftPan, mixerLaw::farRightPan)

#undef VELLORAN_CLAMPED_TRACK_FLOAT

float TapeEngine::getSendLevel (int track, int send) const noexcept
{
    // Both indices must be valid, or the level reads as 0, which is no send.
    return isTrack (track) && isSend (send) ? tracks[(size_t) track].sendLevels[(size_t) send].load() : 0.0f;
}

void TapeEngine::setSendLevel (int track, int send, float level) noexcept
{
    if (isTrack (track) && isSend (send) && isUsable (level))
        tracks[(size_t) track].sendLevels[(size_t) send].store (std::clamp (level, 0.0f, mixerLaw::highestSendLevel));
}

bool TapeEngine::isMuted (int track) const noexcept
{
    return isTrack (track) && tracks[(size_t) track].muted.load();
}

void TapeEngine::setMuted (int track, bool muted) noexcept
{
    if (isTrack (track))
        tracks[(size_t) track].muted.store (muted);
}

bool TapeEngine::isSolo (int track) const noexcept
{
    return isTrack (track) && soloTrack.load() == track;
}

void TapeEngine::setSolo (int track, bool solo) noexcept
{
    // Solo is one shared track index, so soloing a track replaces whichever track was soloed
    // before.
    if (isTrack (track))
        soloTrack.store (solo ? track : -1);
}

int32_t TapeEngine::getTapeLength (int track) const noexcept
{
    return isTrack (track) ? tracks[(size_t) track].tapeLength.load() : 0;
}

bool TapeEngine::isClipped (int track) const noexcept
{
    return isTrack (track) && tracks[(size_t) track].clipped.load();
}

float TapeEngine::getTapeMeter (int track) const noexcept
{
    return isTrack (track) ? tracks[(size_t) track].tapeMeter.load() : 0.0f;
}

float TapeEngine::getOutputMeter (int track) const noexcept
{
    return isTrack (track) ? tracks[(size_t) track].outputMeter.load() : 0.0f;
}

// --- tempo ----------------------------------------------------------------------------

bool TapeEngine::isIdle() const noexcept
{
    // Idle only when none of play, count-in, rewind or reverse is running.
    return ! (playing.load() || countInRunning.load() || rewinding.load() || reversing.load());
}

void TapeEngine::setBpm (float newBpm) noexcept
{
    if (isUsable (newBpm))
        bpm.store (std::clamp (newBpm, lowestTempoBpm, highestTempoBpm));
}

void TapeEngine::setBeatsPerBar (int count) noexcept
{
    // An int needs no finiteness check, only the clamp.
    beatsPerBar.store (std::clamp (count, fewestBeatsPerBar, mostBeatsPerBar));
}

const TempoDivision& TapeEngine::getTempoDivision (int index) noexcept
{
    return tempoDivisionAt (index);
}

juce::String TapeEngine::getTempoDivisionLabel (int index)
{
    return getTempoDivision (index).label;
}
