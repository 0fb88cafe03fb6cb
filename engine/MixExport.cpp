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

    // A send that no audible track feeds takes silence all along, and its chain gives
    // silence for it (every module starts clear), which adds nothing to the mix.
    bool isFed (int send) const noexcept
    {
        for (int track = 0; track < numTracks; ++track)
            if (audible[track] && sendLevel[track][send] > 0.0f)
                return true;
        return false;
    }
};

// One block of the render, channel by channel.
struct RenderBlock
{
    float tape[2][blockFrames];
    float trackOut[numTracks][2][blockFrames];
    float send[2][blockFrames];
    float mix[2][blockFrames];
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
    // Counted before the render: what the audio thread records while it runs may miss the file.
    const auto writtenBefore = tapeWriteBlocks.load();
    auto error = renderMix (target, request);
    if (error.isEmpty())
        exportedTapeWriteBlocks = writtenBefore;
    return error;
}

bool TapeEngine::hasUnexportedRecording() const noexcept
{
    // The count first: the export's own test for sound reads the tape backwards from the
    // end of every track, which a close can afford and a timer could not.
    return tapeWriteBlocks.load() != exportedTapeWriteBlocks && findRecordedLength() > 0;
}

juce::String TapeEngine::renderMix (const juce::File& target, const ExportSettings& request)
{
    if (target.getFullPathName().isEmpty())
        return "No export file selected.";

    // The tape plays back at the rate it was recorded at, whatever the device runs at now.
    const auto tapeRate = getTapeSampleRate() >= 1.0 ? getTapeSampleRate() : 1.0;
    const auto exportRate = request.sampleRate >= 1.0 ? request.sampleRate : 1.0;

    const auto length = findRecordedLength();
    if (length <= 0)
        return "There is no recorded audio to export.";

    const auto tail = request.tailSeconds > 0.0 ? std::min (request.tailSeconds, longestTailSeconds) : 0.0;
    const auto exactFrames = std::ceil (((double) length / tapeRate + tail) * exportRate);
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
        (*exportSends)[(size_t) send].chain.makeOfflineCopyOf (sends[(size_t) send].chain, exportRate);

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

    const auto step = tapeRate / exportRate;
    auto render = std::make_unique<RenderBlock>();
    bool fed[numSends];
    for (int send = 0; send < numSends; ++send)
        fed[send] = mix.isFed (send);
    auto lastTapeCheck = juce::Time::getMillisecondCounter();

    {
        juce::ScopedNoDenormals noDenormals;
        auto& b = *render;

        for (int64_t start = 0; start < frames; start += blockFrames)
        {
            const auto count = (int) std::min<int64_t> (blockFrames, frames - start);

            // Each frame reads the tape at frame x step, from the frame index, so that the
            // read position does not drift over a long file. Sums run in the same order as
            // the live mix: the tracks in turn, then each send's return.
            std::fill_n (b.mix[0], count, 0.0f);
            std::fill_n (b.mix[1], count, 0.0f);
            for (int track = 0; track < numTracks; ++track)
            {
                auto& out = b.trackOut[track];
                if (! mix.audible[track])
                {
                    std::fill_n (out[0], count, 0.0f);
                    std::fill_n (out[1], count, 0.0f);
                    continue;
                }

                readTapeFrames (track, 0, start, count, step, b.tape[0]);
                readTapeFrames (track, 1, start, count, step, b.tape[1]);
                for (int i = 0; i < count; ++i)
                {
                    const auto strip = mixerLaw::stripOutput ({ b.tape[0][i], b.tape[1][i] }, mix.gain[track], mix.balance[track]);
                    out[0][i] = strip.left;
                    out[1][i] = strip.right;
                    b.mix[0][i] += strip.left;
                    b.mix[1][i] += strip.right;
                }
            }

            for (int send = 0; send < numSends; ++send)
            {
                if (! fed[send])
                    continue;

                for (int i = 0; i < count; ++i)
                {
                    mixerLaw::StereoSample sendSignal;
                    for (int track = 0; track < numTracks; ++track)
                        mixerLaw::feedSend (sendSignal, { b.trackOut[track][0][i], b.trackOut[track][1][i] }, mix.sendLevel[track][send]);
                    b.send[0][i] = sendSignal.left;
                    b.send[1][i] = sendSignal.right;
                }
                runChainBlock ((*exportSends)[(size_t) send].chain, b.send[0], b.send[1], count, exportRate);
                for (int i = 0; i < count; ++i)
                {
                    b.mix[0][i] += b.send[0][i];
                    b.mix[1][i] += b.send[1][i];
                }
            }

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < count; ++i)
                    b.mix[c][i] = mixerLaw::finiteOrZero (b.mix[c][i]);

            const float* channels[] = { b.mix[0], b.mix[1] };
            if (! writer->writeFromFloatArrays (channels, 2, count))
                return "Failed while writing exported audio.";

            // This call blocks the housekeeping timer, which keeps tape allocated ahead of
            // a recording that may be running meanwhile.
            if (const auto now = juce::Time::getMillisecondCounter(); now != lastTapeCheck)
            {
                lastTapeCheck = now;
                keepTapeAheadOfRecording();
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
