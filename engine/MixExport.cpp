#include "engine/TapeEngine.h"

#include "engine/FileReplacement.h"
#include "engine/MixerLaw.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
constexpr int blockFrames = 512;
constexpr double longestTailSeconds = 30.0;

// The mixer as it was when the export started.
struct MixSnapshot
{
    bool audible[numTracks] {};
    float gain[numTracks] {};
    float balance[numTracks] {};
    float sendLevel[numTracks][numSends] {};
};

bool formatOffersRate (juce::AudioFormat& format, double rate)
{
    // The writers take any rate, but a WAV header keeps only whole hertz: a rate the
    // format does not list would give a file that plays at the wrong speed.
    for (auto offered : format.getPossibleSampleRates())
        if (std::abs ((double) offered - rate) < 0.01)
            return true;
    return false;
}
} // namespace

juce::String TapeEngine::exportMix (const juce::File& target, const ExportSettings& request)
{
    if (target.getFullPathName().isEmpty())
        return "No export file selected.";

    const auto engineRate = sampleRate >= 1.0 ? sampleRate : 1.0;
    const auto exportRate = request.sampleRate >= 1.0 ? request.sampleRate : 1.0;

    const auto length = findRecordedLength();
    if (length <= 0)
        return "There is no recorded audio to export.";

    const auto tail = request.tailSeconds > 0.0 ? std::min (request.tailSeconds, longestTailSeconds) : 0.0;
    const auto exactFrames = std::ceil (((double) length / engineRate + tail) * exportRate);
    const auto frames = (int64_t) std::clamp (exactFrames, 1.0, 9.0e18);

    std::unique_ptr<juce::AudioFormat> format;
    if (requestedExportFormat (request.formatId) == ExportFormat::aiff)
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    // Checked before anything is prepared for the rate: an absurd one would size huge buffers.
    if (! formatOffersRate (*format, exportRate))
        return "Could not initialise the export writer.";

    MixSnapshot mix;
    const auto solo = soloTrack.load();
    for (int track = 0; track < numTracks; ++track)
    {
        const auto& t = tracks[(size_t) track];
        mix.audible[track] = mixerLaw::isAudible (track, solo, t.muted.load());
        mix.gain[track] = mixerLaw::faderGain (t.volumeDb.load());
        mix.balance[track] = t.pan.load();
        for (int send = 0; send < numSends; ++send)
            mix.sendLevel[track][send] = t.sendLevels[(size_t) send].load();
    }

    // Private send chains at the export rate: the live ones belong to the audio thread.
    // Made before the file objects, so that they are released after them.
    auto exportSends = std::make_unique<std::array<SendBus, numSends>>();
    for (int send = 0; send < numSends; ++send)
    {
        auto& copy = (*exportSends)[(size_t) send].chain;
        copy.copySettingsFrom (sends[(size_t) send].chain);
        for (int s = 0; s < numSlots; ++s)
        {
            auto type = copy.slotTypes[(size_t) s].load();
            if (type == toInt (ModuleType::spectrumAnalyzer))
                type = toInt (ModuleType::empty);
            copy.slotTypes[(size_t) s].store (type);
            copy.preparedTypes[(size_t) s] = type;
            copy.prepareModuleForRate (s, static_cast<ModuleType> (type), exportRate);
            copy.resetSlotState (s);
        }
    }

    // Rendered beside the target, which is replaced only by a complete file.
    FileReplacement replacement (target);
    if (replacement.getStatus() == FileReplacement::Status::cannotReplace)
        return "Could not replace the existing export file.";

    bool writeFailed = false;
    auto stream = replacement.createOutputStream (writeFailed);
    if (stream == nullptr)
        return "Could not create the export file.";

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), exportRate, 2, request.bitDepth, {}, 0));
    if (writer == nullptr)
        return "Could not initialise the export writer.";
    static_cast<void> (stream.release()); // the writer owns it now

    const auto step = engineRate / exportRate;
    juce::AudioBuffer<float> work (2, blockFrames);
    auto lastTapeCheck = juce::Time::getMillisecondCounter();

    {
        juce::ScopedNoDenormals noDenormals;

        for (int64_t start = 0; start < frames; start += blockFrames)
        {
            const auto count = (int) std::min<int64_t> (blockFrames, frames - start);
            auto* outLeft = work.getWritePointer (0);
            auto* outRight = work.getWritePointer (1);

            for (int i = 0; i < count; ++i)
            {
                // From the frame index, so that the read position does not drift over a long file.
                const auto readPosition = (double) (start + i) * step;
                mixerLaw::StereoSample trackOut[numTracks];
                mixerLaw::StereoSample sum;

                for (int track = 0; track < numTracks; ++track)
                {
                    if (! mix.audible[track])
                        continue;

                    const mixerLaw::StereoSample tape { readTapeInterpolated (track, 0, readPosition),
                                                        readTapeInterpolated (track, 1, readPosition) };
                    trackOut[track] = mixerLaw::stripOutput (tape, mix.gain[track], mix.balance[track]);
                    sum.left += trackOut[track].left;
                    sum.right += trackOut[track].right;
                }

                for (int send = 0; send < numSends; ++send)
                {
                    mixerLaw::StereoSample sendSignal;
                    for (int track = 0; track < numTracks; ++track)
                        mixerLaw::feedSend (sendSignal, trackOut[track], mix.sendLevel[track][send]);
                    runSendChain ((*exportSends)[(size_t) send].chain, sendSignal.left, sendSignal.right, exportRate);
                    sum.left += sendSignal.left;
                    sum.right += sendSignal.right;
                }

                outLeft[i] = mixerLaw::finiteOrZero (sum.left);
                outRight[i] = mixerLaw::finiteOrZero (sum.right);
            }

            if (! writer->writeFromFloatArrays (work.getArrayOfReadPointers(), 2, count))
                return "Failed while writing exported audio.";

            // This call blocks the tape view's timer, which keeps tape allocated ahead of
            // a recording that may be running meanwhile.
            if (const auto now = juce::Time::getMillisecondCounter(); now != lastTapeCheck)
            {
                lastTapeCheck = now;
                ensureTapeChunks();
            }
        }
    }

    // Closing the writer completes the header; its stream then flushes, syncs and reports.
    // (The AIFF writer has no flush of its own, so closing is the one flush both formats have.)
    writer.reset();
    if (writeFailed)
        return "Failed while writing exported audio.";

    switch (replacement.commit())
    {
        case FileReplacement::Status::ready: return {};
        case FileReplacement::Status::cannotReplace: return "Could not replace the existing export file.";
        case FileReplacement::Status::cannotCreate: break;
    }
    return "Could not create the export file.";
}
