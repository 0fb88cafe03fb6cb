#pragma once

// An engine started on a test device with tape put on it by hand, a folder of its own
// for the exported files, and two independent ways to read a file back: the framework's
// readers and the sox command (support/SoxReading.h).
#include "engine/TapeEngine.h"
#include "support/BoundedWaits.h"
#include "support/FolderContents.h"
#include "support/SoxReading.h"
#include "device/TestAudioDevice.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace mixexport
{
// Export requests use 1 for AIFF and anything else (0 from the mixer) for WAV.
constexpr int wav = 0;
constexpr int aiff = 1;

inline ExportSettings request (int formatId, double rate, int bits, double tail)
{
    ExportSettings r;
    r.formatId = formatId;
    r.sampleRate = rate;
    r.bitDepth = bits;
    r.tailSeconds = tail;
    return r;
}

using testenv::Audio;
using testenv::readWithSox;
using testenv::runProgram;
using testenv::soxInfo;

// The framework's reading of a file.
inline std::optional<Audio> readWithJuce (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return std::nullopt;

    Audio audio;
    audio.rate = reader->sampleRate;
    audio.channels = (int) reader->numChannels;
    audio.bits = (int) reader->bitsPerSample;
    juce::AudioBuffer<float> buffer (audio.channels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    for (int c = 0; c < audio.channels; ++c)
        audio.samples.emplace_back (buffer.getReadPointer (c), buffer.getReadPointer (c) + buffer.getNumSamples());
    return audio;
}

inline juce::MemoryBlock contentsOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

using testenv::namesIn;

// A fresh folder for one test's files, removed afterwards.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        // mkdtemp: tests run in parallel processes, and each needs a folder of its own.
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("velloran-export-XXXXXX")
                           .getFullPathName()
                           .toStdString();
        if (::mkdtemp (pattern.data()) == nullptr)
            throw std::runtime_error ("could not make a scratch folder");
        folder = juce::File (pattern);
        ::chmod (folder.getFullPathName().toRawUTF8(), 0755); // the other user of runInChild may look in
    }

    ~ScratchFolder()
    {
        ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
        folder.deleteRecursively();
    }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    const juce::File& path() const { return folder; }

private:
    juce::File folder;
};

// What a forked child may be restricted to while it exports.
struct ChildLimits
{
    int64_t fileSizeLimit = -1; // bytes; a write past it fails (SIGXFSZ is ignored)
    bool asOtherUser = false;   // runs as "nobody", so file permissions apply to it
};

struct ChildResult
{
    bool ran = false; // false: the child could not be set up (reason in `text`)
    juce::String text;
};

// Runs `work` in a forked copy of this process under the given limits and hands back
// the text it returned, through a pipe.
inline ChildResult runInChild (const std::function<juce::String()>& work, const ChildLimits& limits)
{
    int fds[2];
    if (::pipe (fds) != 0)
        return { false, "pipe failed" };

    const auto pid = ::fork();
    if (pid < 0)
        return { false, "fork failed" };

    if (pid == 0)
    {
        ::close (fds[0]);
        if (limits.asOtherUser)
        {
            const auto* nobody = ::getpwnam ("nobody");
            if (nobody == nullptr || ::setgid (nobody->pw_gid) != 0 || ::setuid (nobody->pw_uid) != 0)
                ::_exit (3);
        }
        if (limits.fileSizeLimit >= 0)
        {
            ::signal (SIGXFSZ, SIG_IGN);
            const rlimit limit { (rlim_t) limits.fileSizeLimit, (rlim_t) limits.fileSizeLimit };
            if (::setrlimit (RLIMIT_FSIZE, &limit) != 0)
                ::_exit (4);
        }
        const auto text = work().toStdString();
        const auto written = ::write (fds[1], text.data(), text.size());
        ::_exit (written == (ssize_t) text.size() ? 0 : 5);
    }

    ::close (fds[1]);
    // An export of minutes of audio under the sanitizers takes a while; one that hangs is
    // killed well before the test's own limit.
    constexpr double childLimitMs = 300000.0;
    std::string text;
    testenv::readUntilClosed (fds[0], text, childLimitMs);
    ::close (fds[0]);

    const auto ended = testenv::waitForChild (pid, 10000.0, "the forked copy running the export to end");
    if (! ended.has_value())
        return { false, "the child did not end" };
    const auto status = *ended;
    if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return { false, "child ended with status " + juce::String (status) };
    return { true, juce::String (text) };
}

// An engine started at a device rate, with tape written straight into its tracks.
class ExportRig
{
public:
    explicit ExportRig (double rate = 48000.0)
        : device (rate, 512, 2, 2)
    {
        engine->setCountInEnabled (false);
        engine->audioDeviceAboutToStart (&device);
    }

    TapeEngine& operator*() const { return *engine; }
    TapeEngine* operator->() const { return engine.get(); }

    // Writes `count` samples from `from` on, taking each value from `left` / `right`
    // (called with the tape position), and extends the tape over them.
    void putOnTape (int track, int64_t from, int64_t count,
                    const std::function<float (int64_t)>& left, const std::function<float (int64_t)>& right)
    {
        const auto end = from + count;
        engine->wantedChunkCount.store ((int32_t) std::min<int64_t> (end / 16384 + 1, 2048));
        engine->ensureTapeChunks();

        auto& t = engine->tracks[(size_t) track];
        for (auto p = from; p < end; ++p)
        {
            t.writeSample (0, p, left (p));
            t.writeSample (1, p, right (p));
        }
        t.tapeLength.store (std::max (t.tapeLength.load(), (int32_t) end));
    }

    void putConstant (int track, int64_t from, int64_t count, float left, float right)
    {
        putOnTape (track, from, count, [left] (int64_t) { return left; }, [right] (int64_t) { return right; });
    }

    std::unique_ptr<TapeEngine> engine = std::make_unique<TapeEngine>();
    TestAudioDevice device;
};
} // namespace mixexport
