#pragma once

// The musician's audio interface in the session, as a JACK client of the test's own: it
// plays known signals into the program's sixteen inputs (the feeds) and records the
// program's two outputs (the returns) from the moment it starts. A feed plays a sine, or
// the sine in bursts that start every `burstPeriod` frames of the server's clock. Its
// process callback allocates, locks and waits on nothing.
#include <jack/jack.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

class SessionClient
{
public:
    static constexpr int numFeeds = 16;
    static constexpr int numReturns = 2;
    // What the returns keep: the whole session, with room to spare.
    static constexpr int64_t returnCapacity = (int64_t) 48000 * 180;

    struct Signal
    {
        double frequency = 0.0;
        float amplitude = 0.0f; // 0: silence
        int64_t burstLength = 0; // frames; 0: the sine plays without a break
        int64_t burstPeriod = 1;
    };

    SessionClient()
        : returned { std::vector<float> ((size_t) returnCapacity), std::vector<float> ((size_t) returnCapacity) }
    {
    }

    ~SessionClient() { close(); }

    // Connects to the server named by JACK_DEFAULT_SERVER without ever starting one.
    bool open (const char* wantedName)
    {
        jack_status_t status {};
        client = jack_client_open (wantedName, JackNoStartServer, &status);
        if (client == nullptr)
        {
            error = "could not reach the JACK server";
            return false;
        }
        name = jack_get_client_name (client);
        sampleRate = jack_get_sample_rate (client);

        for (int c = 0; c < numFeeds; ++c)
            feeds[(size_t) c] = jack_port_register (client, ("feed_" + std::to_string (c + 1)).c_str(),
                                                    JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        for (int c = 0; c < numReturns; ++c)
            returns[(size_t) c] = jack_port_register (client, ("return_" + std::to_string (c + 1)).c_str(),
                                                      JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        for (auto* port : feeds)
            if (port == nullptr)
                return fail ("could not register the feed ports");
        for (auto* port : returns)
            if (port == nullptr)
                return fail ("could not register the return ports");

        jack_set_process_callback (client, &SessionClient::processCallback, this);
        jack_set_xrun_callback (client, &SessionClient::xrunCallback, this);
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

    // Wires feed c to the program's input c and its outputs to the returns, as a person does
    // with a patchbay: the program's client is the one whose ports start with `programClient`.
    // The number of connections made.
    int connectTo (const std::string& programClient)
    {
        int made = 0;
        for (int c = 0; c < numFeeds; ++c)
            made += jack_connect (client, jack_port_name (feeds[(size_t) c]),
                                  (programClient + ":in_" + std::to_string (c + 1)).c_str()) == 0 ? 1 : 0;
        for (int c = 0; c < numReturns; ++c)
            made += jack_connect (client, (programClient + ":out_" + std::to_string (c + 1)).c_str(),
                                  jack_port_name (returns[(size_t) c])) == 0 ? 1 : 0;
        return made;
    }

    // What feed c (0-based) plays from the next cycle on.
    void play (int feed, const Signal& signal)
    {
        auto& slot = signals[(size_t) feed];
        slot.amplitude.store (0.0f);
        slot.frequency.store (signal.frequency);
        slot.burstLength.store (signal.burstLength);
        slot.burstPeriod.store (std::max<int64_t> (1, signal.burstPeriod));
        slot.amplitude.store (signal.amplitude);
    }

    void silenceAll()
    {
        for (int feed = 0; feed < numFeeds; ++feed)
            play (feed, {});
    }

    // Frames of the server's clock since activation; every one of them was returned.
    int64_t framesDone() const { return frames.load(); }
    int xrunCount() const { return xruns.load(); }

    // Whether the server dropped a period that can have disturbed what came back over frames
    // from..to: a gap in the server's clock between two of this client's cycles there, or an
    // xrun reported there or up to `reportDelay` frames later (the report follows the drop,
    // from another thread).
    bool droppedAround (int64_t from, int64_t to, int64_t reportDelay) const
    {
        const auto count = std::min (dropCount.load(), dropCapacity);
        for (int i = 0; i < count; ++i)
        {
            const auto& drop = drops[(size_t) i];
            const auto frame = drop.frame.load();
            if (frame >= from && frame <= to + (drop.reported.load() ? reportDelay : 0))
                return true;
        }
        return false;
    }

    // The program's output `side` at a frame already done (0 beyond what was kept).
    float returnedSample (int side, int64_t frame) const
    {
        return frame >= 0 && frame < std::min (framesDone(), returnCapacity) ? returned[(size_t) side][(size_t) frame] : 0.0f;
    }

    std::string name;
    std::string error;
    jack_nframes_t sampleRate = 0;

private:
    struct SignalSlot
    {
        std::atomic<double> frequency { 0.0 };
        std::atomic<float> amplitude { 0.0f };
        std::atomic<int64_t> burstLength { 0 };
        std::atomic<int64_t> burstPeriod { 1 };
    };

    bool fail (const std::string& what)
    {
        error = what;
        close();
        return false;
    }

    static int processCallback (jack_nframes_t n, void* self)
    {
        static_cast<SessionClient*> (self)->process ((int) n);
        return 0;
    }

    static int xrunCallback (void* self)
    {
        auto& me = *static_cast<SessionClient*> (self);
        me.xruns.fetch_add (1);
        me.noteDrop (me.frames.load(), true);
        return 0;
    }

    // Either thread: the drops are kept in slots set aside before the client starts.
    void noteDrop (int64_t frame, bool reported)
    {
        const auto index = dropCount.fetch_add (1);
        if (index >= dropCapacity)
            return;
        drops[(size_t) index].reported.store (reported);
        drops[(size_t) index].frame.store (frame);
    }

    void process (int n)
    {
        constexpr double twoPi = 6.283185307179586;
        const auto start = frames.load (std::memory_order_relaxed); // written by this thread only
        const auto serverTime = jack_last_frame_time (client);
        if (lastPeriod > 0 && (jack_nframes_t) (serverTime - lastServerTime) != (jack_nframes_t) lastPeriod)
            noteDrop (start, false);
        lastServerTime = serverTime;
        lastPeriod = n;

        for (int c = 0; c < numFeeds; ++c)
        {
            auto* out = static_cast<float*> (jack_port_get_buffer (feeds[(size_t) c], (jack_nframes_t) n));
            const auto& slot = signals[(size_t) c];
            const auto amplitude = slot.amplitude.load();
            const auto frequency = slot.frequency.load();
            const auto burstLength = slot.burstLength.load();
            const auto burstPeriod = slot.burstPeriod.load();
            for (int i = 0; i < n; ++i)
            {
                const auto frame = start + i;
                const bool sounding = amplitude != 0.0f && (burstLength == 0 || frame % burstPeriod < burstLength);
                out[i] = sounding ? (float) (amplitude * std::sin (twoPi * frequency * (double) frame / (double) sampleRate)) : 0.0f;
            }
        }

        for (int c = 0; c < numReturns; ++c)
        {
            const auto* in = static_cast<const float*> (jack_port_get_buffer (returns[(size_t) c], (jack_nframes_t) n));
            for (int i = 0; i < n; ++i)
                if (start + i < returnCapacity)
                    returned[(size_t) c][(size_t) (start + i)] = in[i];
        }

        frames.store (start + n);
    }

    jack_client_t* client = nullptr;
    std::array<jack_port_t*, numFeeds> feeds {};
    std::array<jack_port_t*, numReturns> returns {};
    std::array<SignalSlot, numFeeds> signals;
    std::array<std::vector<float>, numReturns> returned;
    std::atomic<int64_t> frames { 0 };
    std::atomic<int> xruns { 0 };

    struct Drop
    {
        std::atomic<int64_t> frame { std::numeric_limits<int64_t>::min() / 2 }; // unset: never near
        std::atomic<bool> reported { false };
    };
    static constexpr int dropCapacity = 16384;
    std::array<Drop, dropCapacity> drops;
    std::atomic<int> dropCount { 0 };
    jack_nframes_t lastServerTime = 0; // the process thread's own
    int lastPeriod = 0;
};
