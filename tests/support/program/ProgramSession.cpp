/*
 * Starts programs in the background and drives the program's windows from outside. A
 * BackgroundProgram forks and execs its command with output sent to a temporary log, then learns
 * of the child's end only by polling waitpid, so isRunning, waitForExit, terminate and the
 * destructor all share the pid and the kept status. The window helpers run xdotool or xwininfo
 * through runBounded with a 20 s limit and parse their text. closePolitely talks to the X server
 * directly, and each wait goes through pumpUntil, so the message loop keeps running.
 */
#include "support/program/ProgramSession.h"

#include <X11/Xlib.h>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testenv
{
namespace
{
// How long a helper program (xdotool, xwininfo) may take: seconds even on a loaded machine.
constexpr double childLimitMs = 20000.0;
} // namespace

BackgroundProgram::BackgroundProgram (const juce::StringArray& command)
    : log (juce::File::createTempFile (".log"))
{
    // The argument strings and pointers are built before fork, so the child calls only prctl,
    // getppid, open, dup2, execv and _exit, none of which allocates in a copy of a process that
    // has other threads.
    std::vector<std::string> arguments;
    for (const auto& argument : command)
        arguments.push_back (argument.toStdString());
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back (argument.data());
    argv.push_back (nullptr);
    const auto logPath = log.getFullPathName().toStdString();

    // Taken before fork for the check in the child below.
    const auto parent = ::getpid();
    pid = ::fork();
    if (pid == 0)
    {
        // Ends with the test process, even one the hang guard ends.
        ::prctl (PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no death signal would ever come, so the
        // child leaves at once.
        if (::getppid() != parent)
            ::_exit (126);
        const auto out = ::open (logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2 (out, STDOUT_FILENO);
        ::dup2 (out, STDERR_FILENO);
        ::execv (argv[0], argv.data());
        ::_exit (127);
    }
}

BackgroundProgram::~BackgroundProgram()
{
    // Only a child whose status was never collected is killed, and waitpid reaps it so no zombie
    // stays.
    if (pid > 0 && ! status.has_value())
    {
        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
    }
    log.deleteFile();
}

bool BackgroundProgram::isRunning()
{
    if (pid <= 0 || status.has_value())
        return false;

    int raw = 0;
    // waitpid with WNOHANG gives 0 while the child runs. Once it gives the pid, the child is
    // reaped and its status kept, so later calls answer from status alone.
    if (::waitpid (pid, &raw, WNOHANG) != pid)
        return true;
    status = WIFEXITED (raw) ? WEXITSTATUS (raw) : -1;
    return false;
}

void BackgroundProgram::terminate (double timeoutMs)
{
    if (! isRunning())
        return;
    ::kill (pid, SIGTERM);
    if (! waitForExit (timeoutMs).has_value())
    {
        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
        // Setting the status keeps the destructor from killing a reaped pid again.
        status = -1;
    }
}

std::optional<int> BackgroundProgram::waitForExit (double timeoutMs)
{
    // The wait's own result is not needed: status is set exactly when the child was seen to end.
    pumpUntil ([this] { return ! isRunning(); }, timeoutMs);
    return status;
}

//==============================================================================
std::vector<WindowId> findWindows (const juce::String& title)
{
    std::vector<WindowId> windows;
    // The name is anchored at both ends, so only an exact title matches.
    const auto listed = runBounded ({ "xdotool", "search", "--onlyvisible", "--name", "^" + title + "$" }, childLimitMs, false);
    for (const auto& line : juce::StringArray::fromLines (listed.text()))
        if (line.trim().isNotEmpty())
            windows.push_back ((WindowId) line.trim().getLargeIntValue());
    return windows;
}

std::optional<std::vector<WindowId>> waitForWindows (const juce::String& title, size_t count, double timeoutMs)
{
    const WaitingFor waiting (juce::String (count) + " visible windows titled \"" + title + "\"");
    std::vector<WindowId> found;
    // found is reassigned on each poll, so on success it holds the list whose size matched.
    if (! pumpUntil ([&] { return (found = findWindows (title)).size() == count; }, timeoutMs))
        return std::nullopt;
    return found;
}

namespace
{
juce::String runAndRead (const juce::StringArray& command)
{
    return runBounded (command, childLimitMs, false).text();
}

int valueAfter (const juce::String& text, const juce::String& label)
{
    // The rest of the label's line as a number: "Width: 640" gives 640. A missing label gives 0.
    return text.fromFirstOccurrenceOf (label, false, false).upToFirstOccurrenceOf ("\n", false, false).trim().getIntValue();
}
} // namespace

juce::Rectangle<int> clientArea (WindowId window)
{
    const auto info = runAndRead ({ "xwininfo", "-id", juce::String ((juce::int64) window) });
    return { valueAfter (info, "Absolute upper-left X:"), valueAfter (info, "Absolute upper-left Y:"),
             valueAfter (info, "Width:"), valueAfter (info, "Height:") };
}

bool isViewable (WindowId window)
{
    return runAndRead ({ "xwininfo", "-id", juce::String ((juce::int64) window) }).contains ("Map State: IsViewable");
}

bool waitUntilSettled (WindowId window, double timeoutMs)
{
    const WaitingFor waiting ("window " + juce::String ((juce::int64) window) + " to stand still");
    auto last = clientArea (window);
    auto stableSince = juce::Time::getMillisecondCounterHiRes();
    // Each poll measures the window again; it counts as settled once its area has stayed the same
    // for more than 200 ms.
    return pumpUntil ([&]
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        if (const auto area = clientArea (window); area != last)
        {
            last = area;
            stableSince = now;
        }
        return now - stableSince > 200.0;
    }, timeoutMs);
}

WindowId focusedWindow()
{
    return (WindowId) runAndRead ({ "xdotool", "getwindowfocus" }).trim().getLargeIntValue();
}

bool closePolitely (WindowId window)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (Window) window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    // The window may be gone by now (a close asked again while the program exits): an X error
    // must not end the test process.
    static bool failed = false;
    // The handler is a lambda without captures, turned into a plain function pointer, so it
    // reports through a static flag, reset on each call.
    failed = false;
    const auto previous = XSetErrorHandler ([] (Display*, XErrorEvent*) { failed = true; return 0; });
    const auto sent = XSendEvent (display, (Window) window, False, NoEventMask, &event) != 0;
    // XSync makes the server handle the event and deliver any error to the handler before the
    // previous handler is restored.
    XSync (display, False);
    XSetErrorHandler (previous);
    XCloseDisplay (display);
    return sent && ! failed;
}

void clickIn (WindowId window, juce::Point<int> point)
{
    // The point is relative to the client area: an area at (100, 50) and a point (10, 20) click at
    // (110, 70).
    const auto onScreen = clientArea (window).getPosition() + point;
    run ({ "xdotool", "mousemove", juce::String (onScreen.x), juce::String (onScreen.y), "click", "1" });
}
} // namespace testenv
