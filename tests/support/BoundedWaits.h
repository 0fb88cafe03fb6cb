#pragma once

// Waits a test may make, each with a deadline: a helper program run to its end (xdotool,
// import, jack_lsp, sox), a forked copy of the test, a thread of the test. Whatever hangs
// past its deadline is killed or given up on, and the test is told what it waited for.
#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace testenv
{
struct ChildRun
{
    std::optional<int> exitCode; // nothing: it did not end by itself (killed, or never started)
    juce::MemoryBlock output;    // what it wrote to its standard output (and error, when asked)
    bool timedOut = false;

    juce::String text() const { return output.toString(); }
};

// Runs a program to its end and keeps what it writes. Past the deadline the program, and
// what it started, is killed, and the test gets a failure naming the command. `whileWaiting`
// runs between reads (the message loop of a window test).
ChildRun runBounded (const juce::StringArray& command, double timeoutMs, bool withStandardError = true,
                     const std::function<void()>& whileWaiting = {});

// Waits for a forked copy of the test to end, at most the time given; past it the copy is
// killed and the test gets a failure saying what it was doing (`what`). Its raw wait status.
std::optional<int> waitForChild (pid_t child, double timeoutMs, const char* what);

// Reads a pipe until its writer closes it, at most the time given (false past it).
bool readUntilClosed (int fd, std::string& into, double timeoutMs);

// Spins (yielding) until a condition holds, at most the time given; whether it held.
template <typename Condition>
bool spinUntil (Condition&& done, double timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli> (timeoutMs);
    while (! done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// What the test process is waiting for now, for the hang guard's message (empty: nothing).
juce::String currentWait();

// Names what the enclosed code waits for, for the hang guard.
class WaitingFor
{
public:
    explicit WaitingFor (const juce::String& what);
    ~WaitingFor();

private:
    juce::String previous;
};
} // namespace testenv
