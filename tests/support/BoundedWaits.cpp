/*
 * Runs child processes and reads pipes under deadlines, and keeps a shared description of the
 * current wait for a hang guard to read. WaitingFor swaps that description in under a mutex and
 * restores the previous one when destroyed, so nested waits unwind in order. runBounded forks a
 * child wired to a pipe, then polls its output and its exit status in one loop; on timeout it
 * kills the child's process group and reaps it. A wait that passes its deadline is reported with
 * ADD_FAILURE, which does not abort the test.
 */
#include "support/BoundedWaits.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testenv
{
namespace
{
std::mutex waitLock;
juce::String waitDescription;

double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

// The negative pid reaches the group the child made with setpgid; the second kill reaches the
// child even if it had not yet made that group.
void killGroup (pid_t child)
{
    ::kill (-child, SIGKILL);
    ::kill (child, SIGKILL);
}
} // namespace

juce::String currentWait()
{
    const std::lock_guard<std::mutex> guard (waitLock);
    return waitDescription;
}

WaitingFor::WaitingFor (const juce::String& what)
{
    const std::lock_guard<std::mutex> guard (waitLock);
    previous = waitDescription;
    waitDescription = what;
}

WaitingFor::~WaitingFor()
{
    const std::lock_guard<std::mutex> guard (waitLock);
    waitDescription = previous;
}

ChildRun runBounded (const juce::StringArray& command, double timeoutMs, bool withStandardError,
                     const std::function<void()>& whileWaiting)
{
    ChildRun run;
    const auto described = command.joinIntoString (" ");
    const WaitingFor waiting ("`" + described + "` to end");

    std::vector<std::string> arguments;
    for (const auto& argument : command)
        arguments.push_back (argument.toStdString());
    // These pointers point into the strings in arguments, which stay alive until the function
    // returns, past the exec.
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    int fds[2] {};
    // An empty command or a failed pipe returns a run with no exit code and no output.
    if (arguments.empty() || ::pipe2 (fds, O_CLOEXEC) != 0)
        return run;
    const auto parent = ::getpid();
    const auto child = ::fork();
    if (child < 0)
    {
        ::close (fds[0]);
        ::close (fds[1]);
        return run;
    }
    if (child == 0)
    {
        // Only calls that are safe in a forked child of a threaded process. Its own process
        // group, so that what it starts is killed with it; it ends with the test.
        ::setpgid (0, 0);
        ::prctl (PR_SET_PDEATHSIG, SIGKILL);
        // If the parent had already died before prctl ran, the death signal would never come, so
        // the child exits at once with 126.
        if (::getppid() != parent)
            ::_exit (126);
        const auto nothing = ::open ("/dev/null", O_RDWR);
        ::dup2 (nothing, STDIN_FILENO);
        ::dup2 (fds[1], STDOUT_FILENO);
        ::dup2 (withStandardError ? fds[1] : nothing, STDERR_FILENO);
        ::execvp (argv[0], argv.data());
        ::_exit (127);
    }
    ::close (fds[1]);
    ::fcntl (fds[0], F_SETFL, ::fcntl (fds[0], F_GETFL) | O_NONBLOCK);

    const auto deadline = nowMs() + timeoutMs;
    bool open = true;
    std::optional<double> endedAt;
    char chunk[65536];
    while (true)
    {
        if (open)
        {
            // Waits at most 5 ms for data, then drains the non-blocking pipe until read reports no
            // more data (n < 0) or end of file (n == 0, which marks the pipe closed).
            pollfd readable { fds[0], POLLIN, 0 };
            ::poll (&readable, 1, 5);
            for (;;)
            {
                const auto n = ::read (fds[0], chunk, sizeof (chunk));
                if (n > 0)
                {
                    run.output.append (chunk, (size_t) n);
                    continue;
                }
                if (n == 0)
                    open = false;
                break;
            }
        }
        if (! endedAt.has_value())
        {
            int status = 0;
            if (::waitpid (child, &status, WNOHANG) == child)
            {
                // A child ended by a signal gets -1, so exitCode holds a value whenever the child
                // was reaped here.
                run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
                endedAt = nowMs();
            }
        }
        // Done once it ended and its output is read; something it left running may hold the
        // pipe open, which is not waited for long.
        if (endedAt.has_value() && (! open || nowMs() - *endedAt > 200.0))
            break;
        if (nowMs() > deadline)
        {
            run.timedOut = true;
            break;
        }
        // With the pipe still open and no whileWaiting, the 5 ms poll paces the loop instead of a
        // sleep.
        if (whileWaiting)
            whileWaiting();
        else if (! open)
            juce::Thread::sleep (1);
    }
    ::close (fds[0]);

    if (run.timedOut)
    {
        killGroup (child);
        // Reaps the killed child only when the loop has not reaped it already.
        if (! endedAt.has_value())
            ::waitpid (child, nullptr, 0);
        // A timed-out run reports no exit code, even when the child itself had ended and only its
        // pipe was still open.
        run.exitCode.reset();
        ADD_FAILURE() << "gave up after " << timeoutMs / 1000.0 << " s waiting for `" << described << "` to end";
    }
    return run;
}

std::optional<int> waitForChild (pid_t child, double timeoutMs, const char* what)
{
    const WaitingFor waiting (what);
    const auto deadline = nowMs() + timeoutMs;
    for (;;)
    {
        int status = 0;
        const auto ended = ::waitpid (child, &status, WNOHANG);
        if (ended == child)
            return status;
        // A waitpid error, such as a pid that is not this process's child, gives nullopt without a
        // test failure.
        if (ended < 0)
            return std::nullopt;
        if (nowMs() > deadline)
            break;
        juce::Thread::sleep (2);
    }
    ::kill (child, SIGKILL);
    ::waitpid (child, nullptr, 0);
    ADD_FAILURE() << "gave up after " << timeoutMs / 1000.0 << " s waiting for " << what << "; the child was killed";
    return std::nullopt;
}

bool readUntilClosed (int fd, std::string& into, double timeoutMs)
{
    const auto deadline = nowMs() + timeoutMs;
    char chunk[4096];
    for (;;)
    {
        const auto left = deadline - nowMs();
        if (left <= 0.0)
            return false;
        pollfd readable { fd, POLLIN, 0 };
        // Each poll waits at most about 100 ms, so the deadline is checked again; the +1 keeps a
        // remainder under a millisecond from becoming a zero, non-blocking poll.
        if (::poll (&readable, 1, (int) std::min (left, 100.0) + 1) <= 0)
            continue;
        const auto n = ::read (fd, chunk, sizeof (chunk));
        if (n == 0)
            return true;
        if (n < 0)
        {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            // Any other read error ends the read like a closed writer: true, with whatever was
            // read so far.
            return true;
        }
        into.append (chunk, (size_t) n);
    }
}
} // namespace testenv
