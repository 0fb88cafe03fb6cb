#pragma once

#include "engine/ChainHandle.h"
#include "engine/EffectChainState.h"
#include "engine/EngineTypes.h"
#include "engine/MixerLaw.h"
#include "engine/TapeChunk.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

// One tape track: its PRE-TAPE chain, its tape and its mixer strip.
struct TapeTrack
{
    static constexpr int maxChunks = 2048;
    static constexpr int32_t maxLength = maxChunks * TapeChunk::length; // 33,554,432 samples

    // Tape is kept allocated this many chunks (about 2.7 s at 48 kHz) past the playhead of
    // a track that records: the audio thread never allocates, and the housekeeping timer
    // (33 ms) allocates well before a running take gets there.
    static constexpr int chunksAhead = 8;

    // The chunk count a track needs for a take that reaches `position`.
    static int32_t chunksToReach (int64_t position) noexcept
    {
        return (int32_t) std::clamp (position / TapeChunk::length + chunksAhead, (int64_t) chunksAhead, (int64_t) maxChunks);
    }

    TapeTrack() = default;
    ~TapeTrack();

    // Tape access by the reading and writing rules: silence where nothing is published.
    // Positions are 64-bit so that no run length can overflow them. Either thread reads;
    // the audio thread writes.
    float readSample (int channel, int64_t position) const noexcept;
    bool writeSample (int channel, int64_t position, float value) noexcept;
    // count samples from `from` on, each as readSample gives it (the tape's length read once).
    void readSpan (int channel, int64_t from, int count, float* out) const noexcept;

    // Message thread: builds and publishes the missing chunks first..end-1 (clamped to the
    // table); false when the memory ran out, leaving the rest unpublished.
    bool publishMissingChunks (int first, int end) noexcept;
    // Armed to record over- or in place of the tape, now or at the next bar line: only such
    // a track gets tape ahead of the playhead (erasing tape that was never there is silence).
    bool wantsTapeAhead() const noexcept;

    EffectChainState chain;
    std::array<std::unique_ptr<TapeChunk>, maxChunks> ownedChunks;    // message thread
    std::array<std::atomic<TapeChunk*>, maxChunks> publishedChunks {}; // either thread (atomic)

    // either thread (atomic)
    std::atomic<int32_t> recordMode { 0 };
    std::atomic<int32_t> pendingRecordMode { 0 };
    std::atomic<int32_t> monitorMode { toInt (MonitorMode::automatic) };
    std::atomic<int32_t> inputSource { 0 };
    std::atomic<float> inputGain { 1.0f };
    std::atomic<float> volumeDb { mixerLaw::unityFaderDb };
    std::atomic<float> pan { mixerLaw::centrePan };
    std::array<std::atomic<float>, numSends> sendLevels {}; // mixerLaw::noSendLevel
    std::atomic<float> outputMeter { 0.0f };
    std::atomic<bool> muted { false };
    std::atomic<float> tapeMeter { 0.0f };
    std::atomic<bool> clipped { false };
    std::atomic<int32_t> tapeLength { 0 };
    float outputBlockPeak = 0.0f; // audio thread

    JUCE_DECLARE_NON_COPYABLE (TapeTrack)
};

// One send bus: its chain and the meter of its return.
struct SendBus
{
    SendBus() = default;

    EffectChainState chain;
    std::atomic<float> meter { 0.0f }; // either thread (atomic)
    float blockPeak = 0.0f;            // audio thread

    JUCE_DECLARE_NON_COPYABLE (SendBus)
};

// The one audio engine: four tape tracks, three sends, the transport and its clocks.
// Nothing here takes a lock. Members are grouped by who may touch them:
//   message thread              the views, the keyboard, the chain editor and the timers
//                               call these; setters clamp, so no caller keeps its own range
//   either thread (atomic)      getters and fields that read or are atomics
//   audio thread                the device callback and what only it may touch
class TapeEngine final : public juce::AudioIODeviceCallback
{
public:
    // === message thread =====================================================================
    TapeEngine(); // takes the start-up values from the settings store
    ~TapeEngine() override;

    // --- tracks and mixer -----------------------------------------------------------------
    // Both refuse (false) to arm overdub or replace while the tape is at another rate.
    bool setRecordMode (int track, RecordMode mode) noexcept; // at the next bar line while playing
    bool setRecordModeNow (int track, RecordMode mode) noexcept;
    void setMonitorMode (int track, MonitorMode mode) noexcept;
    void setInputSource (int track, int32_t code) noexcept;
    void setInputGain (int track, float gain) noexcept;
    void setVolumeDb (int track, float db) noexcept;
    void setPan (int track, float pan) noexcept;
    void setSendLevel (int track, int send, float level) noexcept;
    void setMuted (int track, bool muted) noexcept;
    void setSolo (int track, bool solo) noexcept;

    // --- transport ------------------------------------------------------------------------
    // The three starts do nothing while no device runs the engine.
    void startTransport() noexcept;
    void stopTransport() noexcept;
    void startReverse() noexcept;
    void stopReverse() noexcept { reversing.store (false); }
    void startRewind() noexcept;
    void cancelCountIn() noexcept;
    void locate (double positionInSamples) noexcept;
    void setBpm (float newBpm) noexcept;
    void setBeatsPerBar (int count) noexcept;
    void setMetronomeEnabled (bool on) noexcept { metronomeEnabled.store (on); }
    void setCountInEnabled (bool on) noexcept { countInEnabled.store (on); }

    // --- loop markers, tape, export -------------------------------------------------------
    void toggleMarkerAtPlayhead() noexcept;
    // Allocates chunks 0..wantedChunkCount-1 of every track (the device start, tests).
    void ensureTapeChunks();
    // Keeps tape allocated around and ahead of the playhead (and of a locate's target) for
    // the tracks that record or are armed to; the others get none, so winding or playing
    // past recorded tape costs no memory. The housekeeping timer calls it, and arming, a
    // start and a locate call it at once, so a take armed and started right away finds its
    // tape. Message thread (it allocates).
    void keepTapeAheadOfRecording() noexcept;
    // Renders the mix into a stereo WAV or AIFF file. The request codes the format as
    // requestFormatId does (toExportRequest turns stored settings into one). Returns an
    // empty text on success, otherwise what went wrong.
    juce::String exportMix (const juce::File& target, const ExportSettings& request);
    // Whether the audio thread has recorded (overdub, replace or erase) anything since the
    // last export that succeeded, or ever when nothing was exported, and the tape holds
    // what an export would write (findRecordedLength, the export's rule for silence): what
    // quitting loses. Reads the whole tape when something was recorded: for a close.
    bool hasUnexportedRecording() const noexcept;

    // --- effect chains: editing and parameters --------------------------------------------
    // Every chain accessor takes the handle of the chain it works on; a handle that names no
    // chain makes a setter or an edit do nothing and a getter give its fallback.
    EffectChainState* getChain (ChainHandle chain) noexcept;

    // The slot the module went into, or -1 (no chain, the empty type, no free slot).
    int addModule (ChainHandle chain, ModuleType type);
    void removeModule (ChainHandle chain, int slot) noexcept;
    // Moving prepares each slot for the module it takes; without the memory nothing moves.
    void moveModule (ChainHandle chain, int from, int to) noexcept;
    void setModuleBypass (ChainHandle chain, int slot, bool on) noexcept;
    // Gives back what removed or moved modules held in every slot the audio thread has
    // caught up with (adding, removing and moving do this themselves; a slot the audio
    // thread has not yet prepared keeps its memory until the next call).
    void releaseUnusedModuleMemory() noexcept;

#define VELLORAN_DECLARE_SLOT_SETTER(Name, field, Type, ...) \
    void set##Name (ChainHandle chain, int slot, Type value) noexcept;
    VELLORAN_SLOT_PARAMETERS (VELLORAN_DECLARE_SLOT_SETTER)
#undef VELLORAN_DECLARE_SLOT_SETTER
#define VELLORAN_DECLARE_EQ_SETTER(Name, field, ...) \
    void set##Name (ChainHandle chain, int slot, int band, float value) noexcept;
    VELLORAN_EQ_PARAMETERS (VELLORAN_DECLARE_EQ_SETTER)
#undef VELLORAN_DECLARE_EQ_SETTER

    // --- device start, and the chains' preparation it makes (no callback running) ----------
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void prepareTrackChain (TapeTrack& track);
    void prepareSendChain (SendBus& send);
    // Either thread: JACK stops a device from its own thread when its server goes away.
    void audioDeviceStopped() override;

    // === either thread (atomic) =============================================================
    // --- tracks and mixer -----------------------------------------------------------------
    RecordMode getRecordMode (int track) const noexcept;
    RecordMode getPendingRecordMode (int track) const noexcept;
    MonitorMode getMonitorMode (int track) const noexcept;
    int32_t getInputSource (int track) const noexcept;
    float getInputGain (int track) const noexcept;
    float getVolumeDb (int track) const noexcept;
    float getPan (int track) const noexcept;
    float getSendLevel (int track, int send) const noexcept;
    bool isMuted (int track) const noexcept;
    bool isSolo (int track) const noexcept;
    int32_t getTapeLength (int track) const noexcept;
    bool isClipped (int track) const noexcept;
    float getTapeMeter (int track) const noexcept;
    float getOutputMeter (int track) const noexcept;

    // --- transport ------------------------------------------------------------------------
    bool isPlaying() const noexcept { return playing.load(); }
    bool isRewinding() const noexcept { return rewinding.load(); }
    bool isReversing() const noexcept { return reversing.load(); }
    bool isCountingIn() const noexcept { return countInRunning.load(); }
    bool isIdle() const noexcept;
    // Whether a device runs the engine now: set as one starts it, cleared as it stops,
    // whoever stopped it (the program, or a JACK server that went away).
    bool isDeviceRunning() const noexcept { return deviceRunning.load(); }
    bool willCountIn() const noexcept;
    float getBpm() const noexcept { return bpm.load(); }
    int getBeatsPerBar() const noexcept { return beatsPerBar.load(); }
    bool isMetronomeEnabled() const noexcept { return metronomeEnabled.load(); }
    bool isCountInEnabled() const noexcept { return countInEnabled.load(); }
    double getPlayhead() const noexcept { return playhead.load(); }
    double getShownPosition() const noexcept { return shownPosition.load(); }
    double getSampleRate() const noexcept { return sampleRate; }
    int32_t getClickCounter() const noexcept { return clickCounter.load(); }

    static constexpr int getTempoDivisionCount() noexcept { return 8; }
    static const TempoDivision& getTempoDivision (int index) noexcept;
    static juce::String getTempoDivisionLabel (int index);

    // --- loop markers ---------------------------------------------------------------------
    bool findAdjacentMarker (bool next, double position, double& out) const noexcept;
    bool isMarkerBeat (int64_t beat) const noexcept;
    bool isMarkerAtPlayhead() const noexcept;
    int32_t copyLoopMarkers (int64_t (&out)[maxLoopMarkers]) const noexcept;
    static bool findLoopJumpTarget (int64_t beat, const int64_t* list, int32_t count, int64_t& target) noexcept;

    // --- tape -----------------------------------------------------------------------------
    float readTapeSample (int track, int channel, int32_t position) const noexcept;
    // The chunk that holds a track's tape from chunkNumber << TapeChunk::lengthBits on, null
    // where none is published (that tape reads as silence): for a reader that walks the tape
    // sample by sample and wants a chunk's pointer once, not once per sample.
    const TapeChunk* getPublishedTapeChunk (int track, int64_t chunkNumber) const noexcept;
    float readTapeInterpolated (int track, int channel, double position) const noexcept;
    // What readTapeInterpolated gives at positions (firstFrame + i) x step, i = 0..count-1,
    // a span at a time (the tape's length read once): step 1 reads the samples as they are.
    void readTapeFrames (int track, int channel, int64_t firstFrame, int count, double step, float* out) const noexcept;
    int32_t findRecordedLength() const noexcept;
    // The rate the tape's recordings were made at: the device's then. A tape with no audio
    // on it (nothing recorded, or all of it erased to what the export counts as silence)
    // takes the device's rate at each device start and each arming to record; a tape with
    // audio keeps its own, so that an export resamples from it and sounds as recorded.
    double getTapeSampleRate() const noexcept { return tapeSampleRate.load(); }
    // The device runs at another rate than the tape was recorded at: the tape plays off
    // speed, and no track can be armed to overdub or replace on it (that would mix two
    // speeds on one tape); erasing still can.
    bool isTapeAtAnotherRate() const noexcept;
    // Counts the armings refused for that, for the user interface to tell of each.
    uint32_t getRefusedArmings() const noexcept { return refusedArmings.load(); }
    static juce::Array<InputSourceOption> buildInputSourceList (const juce::StringArray& inputChannelNames);

    // --- effect chains --------------------------------------------------------------------
    const EffectChainState* getChain (ChainHandle chain) const noexcept;
    int countModules (ChainHandle chain) const noexcept;
    ModuleType getModuleType (ChainHandle chain, int slot) const noexcept;
    bool getModuleBypass (ChainHandle chain, int slot) const noexcept;
    float getSlotInputMeter (ChainHandle chain, int slot) const noexcept;
    float getSlotOutputMeter (ChainHandle chain, int slot) const noexcept;

#define VELLORAN_DECLARE_SLOT_GETTER(Name, field, Type, ...) \
    Type get##Name (ChainHandle chain, int slot) const noexcept;
    VELLORAN_SLOT_PARAMETERS (VELLORAN_DECLARE_SLOT_GETTER)
#undef VELLORAN_DECLARE_SLOT_GETTER
#define VELLORAN_DECLARE_EQ_GETTER(Name, field, ...) \
    float get##Name (ChainHandle chain, int slot, int band) const noexcept;
    VELLORAN_EQ_PARAMETERS (VELLORAN_DECLARE_EQ_GETTER)
#undef VELLORAN_DECLARE_EQ_GETTER

    // The tempo-synced time and rates as the modules use them.
    float getEffectiveDelayTime (ChainHandle chain, int slot) const noexcept;
    float getEffectiveChorusRate (ChainHandle chain, int slot) const noexcept;
    float getEffectivePhaserRate (ChainHandle chain, int slot) const noexcept;

    using AnalyserBands = std::array<float, AnalyserState::numBands>;
    AnalyserBands getAnalyserBands (ChainHandle chain, int slot) const noexcept;

    // === audio thread =======================================================================
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                           int numInputChannels,
                                           float* const* outputChannelData,
                                           int numOutputChannels,
                                           int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;

    float readInputSample (int track, const float* const* inputs, int numInputs, int side, int sampleIndex) const noexcept;
    void prepareAllSlots() noexcept;
    void prepareModuleSlot (EffectChainState& chain, int slot, ModuleType type) noexcept;
    // Audio-safe: clears one slot's DSP state and meters, keeping what was prepared.
    static void clearSlot (EffectChainState& chain, int slot) noexcept;
    // On the live chains, audio thread; the export runs its own copies on the message thread.
    float processModuleSample (EffectChainState& chain, int slot, int channel, float x, double rate) noexcept;
    float processTrackChain (TapeTrack& track, int channel, float x) noexcept;
    // One frame through a send chain: each slot takes left, then right.
    void runSendChain (EffectChainState& chain, float& left, float& right, double rate) noexcept;
    // The same a block at a time, in place: a block of frames through one slot, through a
    // track's input gain and PRE-TAPE chain, or through a whole chain, gives exactly what
    // its frames give one at a time (every module keeps its own state per channel). The
    // parameters, bypass flags and tempo are read once per block.
    void processSlotBlock (EffectChainState& chain, int slot, float* left, float* right, int count, double rate) noexcept;
    void processTrackChainBlock (TapeTrack& track, float* left, float* right, int count) noexcept;
    void runChainBlock (EffectChainState& chain, float* left, float* right, int count, double rate) noexcept;
    void startClick (bool accent) noexcept;
    // The seven live chains: tracks 0..3, then sends 0..2.
    std::array<EffectChainState*, numTracks + numSends> allChains() noexcept;

    // === state: public, so that the views read it directly ===================================
    // --- either thread (atomic); each track and send marks its own fields ------------------
    std::array<TapeTrack, numTracks> tracks;
    std::array<SendBus, numSends> sends;

    std::atomic<bool> playing { false };
    std::atomic<bool> rewinding { false };
    std::atomic<bool> reversing { false };
    std::atomic<float> bpm { 120.0f };
    std::atomic<int32_t> beatsPerBar { 4 };
    std::atomic<bool> metronomeEnabled { false };
    std::atomic<bool> countInEnabled { true };
    std::atomic<bool> countInRequest { false };
    std::atomic<bool> countInRunning { false };
    std::atomic<bool> countInClickActive { false };
    std::atomic<bool> downbeatClickRequest { false };
    std::atomic<int32_t> clickCounter { 0 };
    std::atomic<double> playhead { 0.0 };
    std::atomic<double> shownPosition { 0.0 };
    std::atomic<double> locateRequest { -1.0 };
    std::atomic<int32_t> wantedChunkCount { TapeTrack::chunksAhead };
    std::atomic<int32_t> soloTrack { -1 };
    std::array<std::atomic<int64_t>, maxLoopMarkers> loopMarkerBeats {};
    std::atomic<int32_t> loopMarkerCount { 0 };
    std::atomic<int32_t> loopMarkerVersion { 0 };
    std::atomic<bool> deviceRunning { false };
    // Written by the message thread only (device start, arming).
    std::atomic<double> tapeSampleRate { 44100.0 };
    std::atomic<uint32_t> refusedArmings { 0 };
    // Counts the blocks in which the audio thread wrote to tape; only it writes.
    std::atomic<uint64_t> tapeWriteBlocks { 0 };

    // Written by the audio thread, reset by the message thread when it cancels or stops.
    std::atomic<int32_t> clickSamplesLeft { 0 };
    std::atomic<double> countInSampleCounter { 0.0 };
    std::atomic<int32_t> countInBeats { 0 };

    // Count-in ownership: the message thread issues a ticket with every count-in and
    // revokes it on cancel; the audio thread may end only the count-in whose ticket it
    // took, and only by compare-and-exchange, so a cancelled count-in never ends in play.
    std::atomic<uint32_t> countInTicket { 0 };
    std::atomic<bool> countInHandoffBusy { false };

    // Set by the audio thread around its take of a pending record mode, so that a disarm
    // on the message thread always lands after it.
    std::array<std::atomic<bool>, numTracks> armHandoffBusy {};

    // --- written only while no callback runs (device start); every thread reads ------------
    double sampleRate = 44100.0;
    int32_t blockCapacity = 512;
    // Device input channel -> index in the packed channel list the device hands the
    // callback (-1: not enabled).
    static constexpr int maxDeviceInputs = 256;
    std::array<int16_t, maxDeviceInputs> inputChannelMap {};
    int32_t deviceInputCount = -1; // -1: the callback's channels are the device's channels

    // --- audio thread: not for the views -----------------------------------------------------
    // The last sample's track outputs and master sum: the track and master input sources.
    float lastTrackOutput[numTracks][2] {};
    float masterBus[2] {};
    // The click voice.
    int32_t clickLength = 1;
    double clickPhase = 0.0;
    double clickPhaseIncrement = 0.0;
    float clickAmplitude = 0.0f;

private:
    // === audio thread =======================================================================
    struct Block;
    struct Strip;
    struct Strips;
    struct FrameEnd;

    // A run of a block's frames, taken a step at a time for all of them: the transport,
    // the PRE-TAPE chains, the tracks' mix, the send chains, the returns and outputs. What
    // each step leaves for the next is kept here, frame by frame.
    struct FrameRun
    {
        static constexpr int capacity = moduleSupport::maxBlockFrames;
        int length = 0;
        int64_t position[capacity];
        bool playing[capacity];
        int32_t recordMode[numTracks][capacity];
        bool clicked[capacity];
        float click[capacity];
        float input[numTracks][2][capacity];
        float master[2][capacity], heard[2][capacity];
        float send[numSends][2][capacity];
        float totalWeight[numSends][capacity], heardWeight[numSends][capacity];
    };
    std::unique_ptr<FrameRun> frameRun = std::make_unique<FrameRun>();

    void processBlock (const float* const* inputs, int numInputs, float* left, float* right,
                       bool monoOutput, int offset, int length) noexcept;
    void beginBlock (Block& block) noexcept;
    void takeStrips (Strips& strips, int32_t solo) noexcept;
    void stepTransport (Block& block, FrameRun& run) noexcept;
    void jumpAtLoopMarker (Block& block) noexcept;
    bool anyTrackRecords() const noexcept;
    void stopAtTapeEnd (Block& block) noexcept;
    void runTrackChains (const Strips& strips, FrameRun& run, const float* const* inputs, int numInputs,
                         int firstSample) noexcept;
    void mixTracks (Block& block, const Strips& strips, FrameRun& run, FrameEnd& end) noexcept;
    void returnSends (FrameRun& run, FrameEnd& end, float* left, float* right, bool monoOutput, int firstSample) noexcept;
    bool soundClicksAndCountIn (Block& block, int64_t beat, bool beatStarts, float& click) noexcept;
    void endBlock (Block& block) noexcept;
    float readInputSample (int track, int32_t source, const float* const* inputs, int numInputs, int side,
                           int sampleIndex) const noexcept;
    const float* deviceInputChannel (int32_t source, const float* const* inputs, int numInputs, int side) const noexcept;
    bool takeCountInRequest (int32_t beats) noexcept;
    bool finishCountIn() noexcept;
    void applyPendingRecordMode (TapeTrack& track, int index) noexcept;
    float faderGain (int track, float volumeDb) noexcept;

    struct FaderCache
    {
        float db = 0.0f;
        float gain = 1.0f;
    };
    std::array<FaderCache, numTracks> faderCache {};
    std::array<float, numSends> heardShare {}; // the last heard share of each send's return
    uint32_t takenCountInTicket = 0;

    // === message thread =====================================================================
    void revokeCountIn() noexcept;
    void takeDeviceRateIfTapeIsEmpty() noexcept;
    bool refusesToRecord (RecordMode mode) noexcept; // counts a refusal
    void waitForArmHandoff (int index) const noexcept;
    juce::String renderMix (const juce::File& target, const ExportSettings& request);
    uint32_t lastIssuedCountInTicket = 0;
    uint64_t exportedTapeWriteBlocks = 0; // the count when the last successful export began

    // === either thread ======================================================================
    double samplesPerBeat() const noexcept;
    bool canMoveTape() const noexcept;
    static bool isTrack (int track) noexcept { return track >= 0 && track < numTracks; }
    static bool isSend (int send) noexcept { return send >= 0 && send < numSends; }

    JUCE_DECLARE_NON_COPYABLE (TapeEngine)
    JUCE_DECLARE_NON_MOVEABLE (TapeEngine)
};
