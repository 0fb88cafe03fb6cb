// Offline mix export of a three-minute four-track mix with fader gains, balances, a reverb
// on SEND 1 and a delay on SEND 2, 24-bit stereo WAV at 48 kHz; side by side with the same
// mix rendered by ecasound and by sox from the same tape written out as WAV files, each
// round running all three one after the other. Reports our export's speed, its memory
// beyond the tape, and how many times longer the other two take (wall-clock and CPU time,
// medians of the rounds). A tool that is not installed is left out, and the label says so.
#include "BenchSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace
{
constexpr double rate = 48000.0;
constexpr int64_t tapeSamples = 180 * 48000;
constexpr double tailSeconds = 2.0;

// The mix: a fader gain and balance per track, and the two send levels.
constexpr float faderDb[numTracks] = { -3.0f, -3.0f, -4.0f, -6.0f };
constexpr float balance[numTracks] = { -0.6f, -0.2f, 0.2f, 0.6f };
constexpr float reverbSend = 0.5f, delaySend = 0.4f;

// A different slow-beating chord on every track, from recursive oscillators (cheap to fill).
void fillTape (TapeEngine& engine)
{
    engine.wantedChunkCount.store ((int32_t) (tapeSamples / TapeChunk::length + 1));
    engine.ensureTapeChunks();

    for (int k = 0; k < numTracks; ++k)
    {
        auto& track = engine.tracks[(size_t) k];
        const double w1 = 2.0 * juce::MathConstants<double>::pi * (110.0 * (k + 1)) / rate;
        const double w2 = w1 * 1.5013;
        double c1 = 1.0, s1 = 0.0, c2 = 1.0, s2 = 0.0;
        const double cw1 = std::cos (w1), sw1 = std::sin (w1), cw2 = std::cos (w2), sw2 = std::sin (w2);
        for (int64_t p = 0; p < tapeSamples; ++p)
        {
            track.writeSample (0, p, (float) (0.12 * s1 + 0.05 * s2));
            track.writeSample (1, p, (float) (0.05 * s1 + 0.12 * s2));
            const auto n1 = c1 * cw1 - s1 * sw1, n2 = c2 * cw2 - s2 * sw2;
            s1 = s1 * cw1 + c1 * sw1;
            s2 = s2 * cw2 + c2 * sw2;
            c1 = n1;
            c2 = n2;
        }
        track.tapeLength.store ((int32_t) tapeSamples);
    }
}

double tapeMiB (const TapeEngine& engine)
{
    int chunks = 0;
    for (const auto& track : engine.tracks)
        for (const auto& chunk : track.publishedChunks)
            chunks += chunk.load() != nullptr ? 1 : 0;
    return chunks * (double) (TapeChunk::numChannels * TapeChunk::length * sizeof (float)) / (1024.0 * 1024.0);
}

// Each track's tape as a 32-bit float stereo WAV, so that the other mixers read exactly
// the samples our export reads.
bool writeTrackFile (const TapeEngine& engine, int track, const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 32, {}, 0));
    if (writer == nullptr)
        return false;

    juce::AudioBuffer<float> block (2, 4096);
    for (int64_t start = 0; start < tapeSamples; start += block.getNumSamples())
    {
        const auto count = (int) std::min<int64_t> (block.getNumSamples(), tapeSamples - start);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < count; ++i)
                block.setSample (c, i, engine.readTapeSample (track, c, (int32_t) (start + i)));
        if (! writer->writeFromAudioSampleBuffer (block, 0, count))
            return false;
    }
    return true;
}

// What one run of a command cost: wall-clock and CPU seconds (user and system, with its
// children); negative when it could not be started or failed.
struct Cost
{
    double wall = -1.0, cpu = -1.0;
};

// A command that cannot be started is missing; one that fails gives no cost.
Cost runCommand (const std::vector<std::string>& args, bool anyExitStatus = false)
{
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back (const_cast<char*> (a.c_str()));
    argv.push_back (nullptr);

    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init (&quiet);
    posix_spawn_file_actions_addopen (&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&quiet, 2, "/dev/null", O_WRONLY, 0);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const auto spawned = posix_spawnp (&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&quiet);
    if (spawned != 0)
        return {};

    int status = 0;
    rusage usage {};
    if (wait4 (pid, &status, 0, &usage) != pid || ! WIFEXITED (status) || (WEXITSTATUS (status) != 0 && ! anyExitStatus))
        return {};

    const auto seconds = [] (timeval t) { return (double) t.tv_sec + (double) t.tv_usec * 1.0e-6; };
    return { std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count(),
             seconds (usage.ru_utime) + seconds (usage.ru_stime) };
}

Cost runCommands (const std::vector<std::vector<std::string>>& commands)
{
    Cost total { 0.0, 0.0 };
    for (const auto& command : commands)
    {
        const auto cost = runCommand (command);
        if (cost.wall < 0.0)
            return {};
        total.wall += cost.wall;
        total.cpu += cost.cpu;
    }
    return total;
}

// ecasound answers --version with exit status 1.
bool isInstalled (const std::string& tool) { return runCommand ({ tool, "--version" }, true).wall >= 0.0; }

// Our mix law in the others' terms: each side's gain of a track.
float sideGain (int track, int side)
{
    const auto gain = std::pow (10.0f, faderDb[track] * 0.05f);
    const auto b = balance[track];
    if (side == 0)
        return b > 0.0f ? gain * (1.0f - b) : gain;
    return b < 0.0f ? gain * (1.0f + b) : gain;
}

std::string number (double v) { return juce::String (v, 4).toStdString(); }

// ecasound: per track a dry chain and one chain per send, all with the track's gain and
// balance; the send chains meet in loop devices that feed a reverb and a delay chain.
std::vector<std::string> ecasoundCommand (const std::vector<std::string>& inputs, const std::string& output)
{
    std::vector<std::string> args { "ecasound", "-q", "-z:mixmode,sum" };
    std::string dryChains;
    for (int k = 0; k < numTracks; ++k)
    {
        const auto n = std::to_string (k + 1);
        args.push_back ("-a:d" + n + ",r" + n + ",e" + n);
        args.push_back ("-i:" + inputs[(size_t) k]);
        if (k > 0)
            dryChains += ',';
        dryChains += "d" + n;
    }
    for (int k = 0; k < numTracks; ++k)
    {
        const auto n = std::to_string (k + 1);
        const auto gain = std::pow (10.0f, faderDb[k] * 0.05f);
        // -epp's 50 % is the centre; its pan turns one side down as our balance does.
        const auto pan = number (50.0 + 50.0 * balance[k]);
        for (const auto& [chain, level] : { std::pair { "d", 1.0f }, std::pair { "r", reverbSend }, std::pair { "e", delaySend } })
        {
            args.push_back (std::string ("-a:") + chain + n);
            args.push_back ("-ea:" + number (100.0 * gain * level));
            args.push_back ("-epp:" + pan);
        }
    }
    for (const auto& arg : { "-a:r1,r2,r3,r4", "-o:loop,1", "-a:e1,e2,e3,e4", "-o:loop,2",
                             "-a:reverb", "-i:loop,1", "-ete:10,35,25",
                             "-a:delay", "-i:loop,2", "-etd:500,0,1,25,35" })
        args.push_back (arg);
    args.push_back ("-a:" + dryChains + ",reverb,delay");
    args.push_back ("-f:s24_le,2,48000");
    args.push_back ("-o:" + output);
    return args;
}

// sox: one pass per bus over the four files merged into eight channels (the dry mix, the
// reverb send and the delay send), then the three buses summed at unity into the file.
std::vector<std::vector<std::string>> soxCommands (const std::vector<std::string>& inputs, const juce::File& folder,
                                                   const std::string& output)
{
    const auto remix = [] (int side, float level) {
        juce::StringArray spec;
        for (int k = 0; k < numTracks; ++k)
            spec.add (juce::String (2 * k + side + 1) + "v" + juce::String (level * sideGain (k, side), 4));
        return spec.joinIntoString (",").toStdString();
    };
    const auto bus = [&] (const std::string& name, float level, std::vector<std::string> effect) {
        std::vector<std::string> args { "sox", "-M" };
        args.insert (args.end(), inputs.begin(), inputs.end());
        for (const auto& a : { "-e", "floating-point", "-b", "32" })
            args.push_back (a);
        args.push_back (folder.getChildFile (name).getFullPathName().toStdString());
        args.push_back ("remix");
        args.push_back (remix (0, level));
        args.push_back (remix (1, level));
        args.insert (args.end(), effect.begin(), effect.end());
        return args;
    };
    const auto busFile = [&] (const char* name) { return folder.getChildFile (name).getFullPathName().toStdString(); };
    return { bus ("dry.wav", 1.0f, {}),
             bus ("reverb.wav", reverbSend, { "reverb", "35", "50", "45" }),
             bus ("delay.wav", delaySend, { "echos", "0.75", "0.25", "500", "0.35" }),
             { "sox", "-m", "-v", "1", busFile ("dry.wav"), "-v", "1", busFile ("reverb.wav"), "-v", "1",
               busFile ("delay.wav"), "-b", "24", output } };
}

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

double median (std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort (v.begin(), v.end());
    const auto n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

struct Tool
{
    const char* name;
    bool installed;
    std::vector<double> wall, cpu, wallRatio, cpuRatio;

    void add (Cost cost, Cost ours)
    {
        if (cost.wall < 0.0)
            return;
        wall.push_back (cost.wall);
        cpu.push_back (cost.cpu);
        wallRatio.push_back (cost.wall / ours.wall);
        cpuRatio.push_back (cost.cpu / ours.cpu);
    }

    void report (benchmark::State& state) const
    {
        if (wall.empty())
            return;
        const std::string n (name);
        state.counters[n + "_s"] = median (wall);
        state.counters[n + "_cpu_s"] = median (cpu);
        state.counters[n + "_over_export"] = median (wallRatio);
        state.counters[n + "_cpu_over_export"] = median (cpuRatio);
    }
};
} // namespace

static void BM_ExportMix (benchmark::State& state)
{
    TestAudioDevice device (rate, 512);
    auto engine = std::make_unique<TapeEngine>();
    engine->audioDeviceAboutToStart (&device);
    fillTape (*engine);

    engine->addModule (ChainHandle::send (0), ModuleType::reverb);
    engine->addModule (ChainHandle::send (1), ModuleType::delay);
    for (int k = 0; k < numTracks; ++k)
    {
        engine->setVolumeDb (k, faderDb[k]);
        engine->setPan (k, balance[k]);
        engine->setSendLevel (k, 0, reverbSend);
        engine->setSendLevel (k, 1, delaySend);
    }

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("velloran-bench-", "", false);
    folder.createDirectory();
    const auto target = folder.getChildFile ("mix.wav");

    Tool tools[] = { { "ecasound", isInstalled ("ecasound"), {}, {}, {}, {} },
                     { "sox", isInstalled ("sox"), {}, {}, {}, {} } };
    std::vector<std::string> inputs;
    if (tools[0].installed || tools[1].installed)
    {
        for (int k = 0; k < numTracks; ++k)
        {
            const auto file = folder.getChildFile ("track" + juce::String (k + 1) + ".wav");
            if (! writeTrackFile (*engine, k, file))
            {
                state.SkipWithError ("could not write the tracks for the command-line mixers");
                folder.deleteRecursively();
                return;
            }
            inputs.push_back (file.getFullPathName().toStdString());
        }
    }
    const auto ecasoundOut = folder.getChildFile ("ecasound.wav").getFullPathName().toStdString();
    const auto soxOut = folder.getChildFile ("sox.wav").getFullPathName().toStdString();

    ExportSettings request;
    request.formatId = 0; // WAV
    request.sampleRate = rate;
    request.bitDepth = 24;
    request.tailSeconds = tailSeconds;

    // The export's own memory: the peak over what was resident before, measured from the
    // second round on, when the code the first round ran is resident already.
    double residentBefore = 0.0;
    std::vector<double> ourWall, ourCpu;
    for (auto _ : state)
    {
        if (ourWall.size() == 1)
        {
            state.counters["peak_rss_MiB"] = bench::peakResidentMiB(); // the tape, the engine and one export
            residentBefore = bench::residentMiB();
            bench::resetPeakResident();
        }
        const auto cpuStart = threadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        const auto result = engine->exportMix (target, request);
        const Cost ours { std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count(),
                          threadCpuSeconds() - cpuStart };
        state.SetIterationTime (ours.wall);
        if (result.isNotEmpty())
        {
            state.SkipWithError (result.toRawUTF8());
            break;
        }
        if (ourWall.size() == 1)
            state.counters["export_added_MiB"] = bench::peakResidentMiB() - residentBefore;
        ourWall.push_back (ours.wall);
        ourCpu.push_back (ours.cpu);

        if (tools[0].installed)
            tools[0].add (runCommand (ecasoundCommand (inputs, ecasoundOut)), ours);
        if (tools[1].installed)
            tools[1].add (runCommands (soxCommands (inputs, folder, soxOut)), ours);
    }

    const auto exportedSeconds = std::ceil (((double) tapeSamples / rate + tailSeconds) * rate) / rate;
    state.counters["realtime_factor"] = exportedSeconds / median (ourWall);
    state.counters["export_s"] = median (ourWall);
    state.counters["export_cpu_s"] = median (ourCpu);
    state.counters["tape_MiB"] = tapeMiB (*engine);
    state.counters["file_MB"] = (double) target.getSize() / 1.0e6;

    juce::String missing;
    for (const auto& tool : tools)
    {
        tool.report (state);
        if (! tool.installed)
            missing << (missing.isEmpty() ? "" : ", ") << tool.name;
        else if (tool.wall.empty())
            missing << (missing.isEmpty() ? "" : ", ") << tool.name << " failed";
    }
    if (missing.isNotEmpty())
        state.SetLabel ((missing + ": not installed or failed, so not compared").toStdString());
    folder.deleteRecursively();
}
BENCHMARK (BM_ExportMix)->Iterations (5)->UseManualTime()->Unit (benchmark::kSecond);
