#pragma once

// A JACK client of the test's own. It plays a programme of sixteen channels into its
// sixteen output ports (the feeds) and, over a window of frames the test asks for, keeps
// what it fed on channels 1 and 2 and what came back on its two input ports (the
// returns), in memory allocated before it starts. Its process callback allocates,
// locks and waits on nothing.
#include <jack/jack.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

class LoopbackClient
{
public:
    static constexpr int numFeeds = 16;
    static constexpr int numReturns = 2;
    static constexpr int numTones = 3;
    static constexpr int64_t captureCapacity = 2 * 48000;

    // Tone frequencies of channels 1..3: no whole number of samples per period, so a tone
    // shifted by a few periods never matches itself sample for sample.
    static constexpr std::array<double, numTones> toneFrequencies { 997.0, 1499.0, 701.0 };

    LoopbackClient()
        : fedCapture { std::vector<float> ((size_t) captureCapacity), std::vector<float> ((size_t) captureCapacity) },
          returnCapture { std::vector<float> ((size_t) captureCapacity), std::vector<float> ((size_t) captureCapacity) }
    {
    }

    ~LoopbackClient() { close(); }

    // Connects to the server named by JACK_DEFAULT_SERVER without ever starting one.
    bool open (const char* wantedName)
    {
        jack_status_t status {};
        client = jack_client_open (wantedName, JackNoStartServer, &status);
        if (client == nullptr)
        {
            error = "could not reach the JACK server (status 0x" + toHex ((unsigned) status) + ")";
            return false;
        }

        name = jack_get_client_name (client);
        sampleRate = jack_get_sample_rate (client);
        period = (int) jack_get_buffer_size (client);

        for (int c = 0; c < numFeeds; ++c)
        {
            const auto portName = std::string (c < 9 ? "feed_0" : "feed_") + std::to_string (c + 1);
            feeds[(size_t) c] = jack_port_register (client, portName.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        }
        for (int c = 0; c < numReturns; ++c)
        {
            const auto portName = "return_" + std::to_string (c + 1);
            returns[(size_t) c] = jack_port_register (client, portName.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        }
        for (auto* port : feeds)
            if (port == nullptr)
                return fail ("could not register the feed ports");
        for (auto* port : returns)
            if (port == nullptr)
                return fail ("could not register the return ports");

        jack_set_process_callback (client, &LoopbackClient::processCallback, this);
        jack_set_xrun_callback (client, &LoopbackClient::xrunCallback, this);
        if (jack_activate (client) != 0)
            return fail ("could not activate the client");
        return true;
    }

    void close()
    {
        if (client == nullptr)
            return;
        jack_deactivate (client);
        jack_client_close (client);
        client = nullptr;
    }

    // Full names of the ports a port of this client is connected to.
    std::vector<std::string> connectionsOf (jack_port_t* port) const
    {
        std::vector<std::string> names;
        if (const char** list = jack_port_get_connections (port))
        {
            for (auto** n = list; *n != nullptr; ++n)
                names.emplace_back (*n);
            jack_free (list);
        }
        return names;
    }

    jack_port_t* feed (int index) const { return feeds[(size_t) index]; }
    jack_port_t* returnPort (int index) const { return returns[(size_t) index]; }

    // The device numbers its channels in the order the server lists the client's ports,
    // which need not be the order they were registered in: channel c is played on feed
    // feedOfChannel[c] and heard on return returnOfChannel[c].
    void route (const std::array<int, numFeeds>& feedOfChannel, const std::array<int, numReturns>& returnOfChannel)
    {
        for (size_t c = 0; c < feedRoute.size(); ++c)
            feedRoute[c].store (feedOfChannel[c]);
        for (size_t c = 0; c < returnRoute.size(); ++c)
            returnRoute[c].store (returnOfChannel[c]);
    }

    void setToneAmplitude (int tone, float amplitude) { toneAmplitudes[(size_t) tone].store (amplitude); }

    // The value tone t plays at client frame f.
    float toneSample (int tone, int64_t frame) const
    {
        const auto amplitude = toneAmplitudes[(size_t) tone].load (std::memory_order_relaxed);
        if (amplitude == 0.0f)
            return 0.0f;
        const auto phase = 2.0 * 3.14159265358979323846 * toneFrequencies[(size_t) tone] * (double) frame / (double) sampleRate;
        return (float) (amplitude * std::sin (phase));
    }

    // Sample k of the burst on channel 1 (side 0) or channel 2 (side 1): a known run that never
    // holds a zero and never repeats within a practical length, each value exact in float.
    static float burstSample (int side, int64_t k)
    {
        auto h = (uint64_t) k * 2u + (uint64_t) side + 0x9e3779b97f4a7c15ull;
        h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ull;
        h = (h ^ (h >> 27)) * 0x94d049bb133111ebull;
        h ^= h >> 31;
        const auto odd = (int) ((h & 0xffffu) | 1u) - 32768;
        return (float) odd / 65536.0f;
    }

    // Asks for a burst of `length` frames to start `offset` frames into the next cycle.
    // When a position is watched, its value at the start of that cycle plus the offset is
    // kept: the position at which a callback run after this one in the same cycle (or first
    // in the next one) sees the burst's first frame.
    void requestBurst (int64_t length, int offset, const std::atomic<double>* position)
    {
        burstStart.store (-1);
        positionAtBurst.store (-1);
        watchedPosition.store (position);
        burstLength.store (length);
        burstOffset.store (offset);
        burstRequested.store (true);
    }

    int64_t burstStartFrame() const { return burstStart.load(); }         // -1 until it started
    int64_t positionAtBurstStart() const { return positionAtBurst.load(); } // -1 when not watched

    // Frames processed since activation.
    int64_t framesDone() const { return frames.load(); }
    int xrunCount() const { return xruns.load(); }

    // Keeps frames first .. first + captureCapacity - 1; `first` must lie at least a cycle
    // ahead of framesDone(). A frame can be read once framesDone() has passed it.
    void capture (int64_t first) { captureStart.store (first); }
    bool isCaptured (int64_t frame) const
    {
        const auto first = captureStart.load();
        return frame >= first && frame < first + captureCapacity && frame < framesDone();
    }
    float fed (int side, int64_t frame) const { return fedCapture[(size_t) side][(size_t) (frame - captureStart.load())]; }
    float returned (int side, int64_t frame) const { return returnCapture[(size_t) side][(size_t) (frame - captureStart.load())]; }

    std::string name;
    std::string error;
    jack_nframes_t sampleRate = 0;
    int period = 0;

private:
    bool fail (const std::string& what)
    {
        error = what;
        close();
        return false;
    }

    static std::string toHex (unsigned value)
    {
        static constexpr char digits[] = "0123456789abcdef";
        std::string text;
        do
        {
            text.insert (text.begin(), digits[value & 15u]);
            value >>= 4;
        } while (value != 0);
        return text;
    }

    static int processCallback (jack_nframes_t n, void* self)
    {
        static_cast<LoopbackClient*> (self)->process ((int) n);
        return 0;
    }

    static int xrunCallback (void* self)
    {
        static_cast<LoopbackClient*> (self)->xruns.fetch_add (1);
        return 0;
    }

    void process (int n)
    {
        const auto start = frames.load (std::memory_order_relaxed); // written by this thread only

        if (burstRequested.exchange (false))
        {
            const auto offset = burstOffset.load();
            const auto* position = watchedPosition.load();
            positionAtBurst.store (position != nullptr ? (int64_t) position->load() + offset : -1);
            burstStart.store (start + offset);
        }
        const auto firstCaptured = captureStart.load();
        const auto firstBurstFrame = burstStart.load();
        const auto burstEnd = firstBurstFrame + burstLength.load();

        std::array<float*, numFeeds> out {};
        for (size_t c = 0; c < out.size(); ++c)
            out[c] = static_cast<float*> (jack_port_get_buffer (feeds[(size_t) feedRoute[c].load()], (jack_nframes_t) n));
        std::array<const float*, numReturns> in {};
        for (size_t c = 0; c < in.size(); ++c)
            in[c] = static_cast<const float*> (jack_port_get_buffer (returns[(size_t) returnRoute[c].load()], (jack_nframes_t) n));

        for (int i = 0; i < n; ++i)
        {
            const auto frame = start + i;
            for (int c = 0; c < numFeeds; ++c)
                out[(size_t) c][i] = c < numTones ? toneSample (c, frame) : 0.0f;

            if (firstBurstFrame >= 0 && frame >= firstBurstFrame && frame < burstEnd)
                for (int side = 0; side < 2; ++side)
                    out[(size_t) side][i] += burstSample (side, frame - firstBurstFrame);

            if (frame >= firstCaptured && frame < firstCaptured + captureCapacity)
                for (size_t side = 0; side < 2; ++side)
                {
                    fedCapture[side][(size_t) (frame - firstCaptured)] = out[side][i];
                    returnCapture[side][(size_t) (frame - firstCaptured)] = in[side][i];
                }
        }

        frames.store (start + n);
    }

    jack_client_t* client = nullptr;
    std::array<jack_port_t*, numFeeds> feeds {};
    std::array<jack_port_t*, numReturns> returns {};

    std::array<std::atomic<int>, numFeeds> feedRoute { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 };
    std::array<std::atomic<int>, numReturns> returnRoute { 0, 1 };
    std::array<std::atomic<float>, numTones> toneAmplitudes {};
    std::atomic<bool> burstRequested { false };
    std::atomic<int64_t> burstLength { 0 };
    std::atomic<int> burstOffset { 0 };
    std::atomic<const std::atomic<double>*> watchedPosition { nullptr };
    std::atomic<int64_t> burstStart { -1 };
    std::atomic<int64_t> positionAtBurst { -1 };

    std::atomic<int64_t> captureStart { std::numeric_limits<int64_t>::max() / 2 };
    std::atomic<int64_t> frames { 0 };
    std::atomic<int> xruns { 0 };
    std::array<std::vector<float>, 2> fedCapture;
    std::array<std::vector<float>, 2> returnCapture;
};
