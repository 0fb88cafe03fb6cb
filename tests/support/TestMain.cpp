// Test entry point. Every test process gets a home folder of its own, so nothing a
// test does can reach the real user's settings, and finds the display and the JACK
// server that the harness started (when the suite asked for them).
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "support/BoundedWaits.h"
#include "support/TestEnvironment.h"

namespace
{
std::string readFirstLine (const std::string& path)
{
    std::ifstream in (path);
    std::string line;
    std::getline (in, line);
    return line;
}

class TemporaryHome final : public ::testing::Environment
{
public:
    TemporaryHome()
    {
        char pattern[] = "/tmp/velloran-home-XXXXXX";
        if (const char* made = ::mkdtemp (pattern))
        {
            folder = made;
            ::setenv ("HOME", made, 1);
            ::unsetenv ("XDG_CONFIG_HOME");
        }
    }

    ~TemporaryHome() override
    {
        if (! folder.empty())
            juce::File (folder).deleteRecursively();
    }

private:
    std::string folder;
};

// Every wait in a test has its own limit; this guard catches a test that still runs well
// before ctest's limit of 600 s would end it without a word: it says which test and what it
// waited for, and ends the process (the programs it started end with it).
class HangGuard final : public ::testing::EmptyTestEventListener
{
public:
    // VELLORAN_HANG_GUARD_SECONDS sets another limit (to see the guard at work).
    const std::chrono::seconds limit { std::getenv ("VELLORAN_HANG_GUARD_SECONDS") != nullptr
                                           ? std::atoi (std::getenv ("VELLORAN_HANG_GUARD_SECONDS"))
                                           : 540 };

    // The watch outlives the listener (gtest deletes its listeners at exit while the
    // watching thread still runs): it is never freed.
    HangGuard() : watch (*new Watch())
    {
        std::thread ([&watch = watch, limit = limit]
        {
            for (;;)
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (500));
                const std::lock_guard<std::mutex> guard (watch.lock);
                if (watch.running.empty() || std::chrono::steady_clock::now() - watch.started < limit)
                    continue;
                const auto waiting = testenv::currentWait();
                std::fprintf (stderr, "\nhang guard: %s still runs after %d s; it waits for %s\n", watch.running.c_str(),
                              (int) limit.count(), waiting.isEmpty() ? "something without a name" : waiting.toRawUTF8());
                std::fflush (nullptr);
                std::_Exit (3);
            }
        }).detach();
    }

    void OnTestStart (const ::testing::TestInfo& test) override
    {
        const std::lock_guard<std::mutex> guard (watch.lock);
        watch.running = std::string (test.test_suite_name()) + "." + test.name();
        watch.started = std::chrono::steady_clock::now();
    }

    void OnTestEnd (const ::testing::TestInfo&) override
    {
        const std::lock_guard<std::mutex> guard (watch.lock);
        watch.running.clear();
    }

private:
    struct Watch
    {
        std::mutex lock;
        std::string running;
        std::chrono::steady_clock::time_point started;
    };
    Watch& watch;
};
} // namespace

namespace testenv
{
std::string harnessFile (const std::string& name)
{
    return readFirstLine (std::string (VELLORAN_HARNESS_DIR) + "/" + name);
}

bool hasDisplay() { return std::getenv ("DISPLAY") != nullptr && *std::getenv ("DISPLAY") != 0; }
bool hasJackServer() { return std::getenv ("JACK_DEFAULT_SERVER") != nullptr; }
} // namespace testenv

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Only suites that ask for the display see one: the others run as on a machine without
    // it, and never depend on a display whose harness may stop while they run.
    const auto* usesDisplay = std::getenv ("VELLORAN_USES_DISPLAY");
    if (const auto display = testenv::harnessFile ("display");
        ! display.empty() && usesDisplay != nullptr && std::string (usesDisplay) == "1")
        ::setenv ("DISPLAY", display.c_str(), 1);
    else
        ::unsetenv ("DISPLAY");
    if (const auto server = testenv::harnessFile ("jack-server"); ! server.empty())
    {
        ::setenv ("JACK_DEFAULT_SERVER", server.c_str(), 1);
        // A JACK client the test runs (jack_lsp) never starts a server of its own, which can
        // take long and leaves one behind, when the harness's server is gone.
        ::setenv ("JACK_NO_START_SERVER", "1", 1);
    }

    ::testing::AddGlobalTestEnvironment (new TemporaryHome());
    // ThreadSanitizer cannot start threads in a child forked from a process with threads of
    // its own, which the settings tests' forked copies do: there ctest's own limit serves.
   #if ! defined (__SANITIZE_THREAD__)
    ::testing::UnitTest::GetInstance()->listeners().Append (new HangGuard());
   #endif
    return RUN_ALL_TESTS();
}
