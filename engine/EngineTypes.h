#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

// Values shared by the engine, the views and the chain editor. The numbers are part of
// the engine's contract (they are stored in atomics and compared as integers).

enum class RecordMode : int32_t
{
    off = 0,
    overdub = 1, // processed input added to the tape
    replace = 2, // processed input written over the tape
    erase = 3    // zeros written, the track is silent
};

enum class MonitorMode : int32_t
{
    in = 0,        // input always taken through the PRE-TAPE chain
    automatic = 1, // input taken while armed for overdub or replace
    off = 2        // as automatic, but left out of what the device plays
};

enum class ModuleType : int32_t
{
    empty = 0,
    filter = 1,
    eq = 2,
    compressor = 3,
    noiseGate = 4,
    limiter = 5,
    saturation = 6,
    delay = 7,
    reverb = 8,
    chorus = 9,
    phaser = 10,
    spectrumAnalyzer = 11,
    utility = 12
};

constexpr int32_t toInt (RecordMode m) noexcept { return static_cast<int32_t> (m); }
constexpr int32_t toInt (MonitorMode m) noexcept { return static_cast<int32_t> (m); }
constexpr int32_t toInt (ModuleType t) noexcept { return static_cast<int32_t> (t); }

// A track's input: the top byte is the kind, the low 24 bits the index.
namespace InputSource
{
constexpr int32_t stereoPair = 0x0000000;
constexpr int32_t monoChannel = 0x1000000;
constexpr int32_t trackOutput = 0x2000000;
constexpr int32_t master = 0x3000000;
constexpr int32_t indexMask = 0x0ffffff;

constexpr int32_t kindOf (int32_t code) noexcept { return (code < 0 ? 0 : code) & ~indexMask; }
constexpr int32_t indexOf (int32_t code) noexcept { return (code < 0 ? 0 : code) & indexMask; }
} // namespace InputSource

// A note value for tempo-synced modules: its label and its length in beats.
struct TempoDivision
{
    const char* label;
    double beats;
};

struct InputSourceOption
{
    int32_t code = 0;
    juce::String label;
};

// Export settings. ExportSettings::formatId has two codings: the settings store and the
// settings dialog keep an ExportFormat (1 = WAV, 2 = AIFF); a request handed to
// TapeEngine::exportMix codes it 1 = AIFF, anything else = WAV. Convert only with the
// functions below.
struct ExportSettings
{
    int formatId = 1;
    double sampleRate = 44100.0;
    int bitDepth = 24;
    double tailSeconds = 2.0;
};

// One field of ExportSettings, as the user chooses it.
enum class ExportChoice
{
    format,
    sampleRate,
    bitDepth,
    tail
};

enum class ExportFormat : int
{
    wav = 1,
    aiff = 2
};

// What each export choice may be, in the order the views list it: the store keeps exactly
// these (AppSettings::normalised) and stores anything else as ExportSettings' default.
inline constexpr std::array<ExportFormat, 2> exportFormats { ExportFormat::wav, ExportFormat::aiff };
inline constexpr std::array<double, 2> exportSampleRates { 44100.0, 48000.0 };
inline constexpr std::array<int, 2> exportBitDepths { 16, 24 };
inline constexpr std::array<double, 4> exportTailSeconds { 1.0, 2.0, 4.0, 8.0 };

// The stored coding: 2 is AIFF, anything else WAV.
constexpr ExportFormat storedExportFormat (int storedFormatId) noexcept
{
    return storedFormatId == static_cast<int> (ExportFormat::aiff) ? ExportFormat::aiff : ExportFormat::wav;
}

constexpr int storedFormatId (ExportFormat format) noexcept { return static_cast<int> (format); }

// The request's coding: 1 is AIFF, anything else WAV.
constexpr ExportFormat requestedExportFormat (int requestFormatId) noexcept
{
    return requestFormatId == 1 ? ExportFormat::aiff : ExportFormat::wav;
}

constexpr int requestFormatId (ExportFormat format) noexcept { return format == ExportFormat::aiff ? 1 : 0; }

// Stored export settings as the request for TapeEngine::exportMix.
constexpr ExportSettings toExportRequest (ExportSettings stored) noexcept
{
    stored.formatId = requestFormatId (storedExportFormat (stored.formatId));
    return stored;
}

// The tempo range of the transport and of the stored start-up tempo. The lower end also
// bounds all beat arithmetic, whatever tempo reaches it: a beat never lasts longer than
// two seconds, so samples per beat stay finite.
inline constexpr float lowestTempoBpm = 30.0f;
inline constexpr float highestTempoBpm = 300.0f;
inline constexpr int fewestBeatsPerBar = 1;
inline constexpr int mostBeatsPerBar = 16;

// The digits a typed tempo or beats per bar takes at most: as many as the largest kept.
constexpr int digitCount (int value) noexcept { return value < 10 ? 1 : 1 + digitCount (value / 10); }
inline constexpr int tempoDigits = digitCount ((int) highestTempoBpm);
inline constexpr int beatsPerBarDigits = digitCount (mostBeatsPerBar);

// Fast rewind winds the tape this many times faster than play; the tape view follows it
// at the same speed between the engine's blocks.
inline constexpr double rewindSpeed = 12.0;

inline double samplesPerBeat (double sampleRate, double bpm) noexcept
{
    return sampleRate * 60.0 / std::max (bpm, (double) lowestTempoBpm);
}

// The beat a whole sample lies in. Beat n begins on the first whole sample at or after
// n x samples per beat. Worked out from the tempo, not from samples per beat (rarely a
// whole number, and rounded): where a beat starts on a whole sample, it starts there.
inline int64_t beatOfSample (int64_t position, double sampleRate, double bpm) noexcept
{
    return (int64_t) std::floor ((double) position * std::max (bpm, (double) lowestTempoBpm)
                                 / (std::max (sampleRate, 1.0) * 60.0));
}

// The first whole sample of a beat (never below 0): a locate to a beat and the beat the
// audio thread counts meet on this sample, so a step from it finds the beat it is on.
inline int64_t firstSampleOfBeat (int64_t beat, double sampleRate, double bpm) noexcept
{
    auto position = std::max ((int64_t) std::llround ((double) beat * samplesPerBeat (std::max (sampleRate, 1.0), bpm)),
                              (int64_t) 0);
    while (position > 0 && beatOfSample (position - 1, sampleRate, bpm) >= beat)
        --position;
    while (beatOfSample (position, sampleRate, bpm) < beat)
        ++position;
    return position;
}

inline constexpr int numTracks = 4;
inline constexpr int numSends = 3;
inline constexpr int numSlots = 8;
inline constexpr int numEqBands = 6;
inline constexpr int maxLoopMarkers = 128;
