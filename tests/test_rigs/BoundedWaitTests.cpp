// The waits the test rigs make end by themselves: a helper program that hangs is killed at
// its limit (with what it started), and the test is told what it waited for.
#include "support/BoundedWaits.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

TEST (BoundedWaits, AHelperThatEndsGivesItsOutputAndStatus)
{
    const auto run = testenv::runBounded ({ "sh", "-c", "echo listed; exit 3" }, 10000.0);
    EXPECT_FALSE (run.timedOut);
    EXPECT_EQ (run.exitCode, std::optional<int> (3));
    EXPECT_EQ (run.text(), "listed\n");
}

TEST (BoundedWaits, AHelperThatHangsIsKilledAtItsLimitAndTheTestSaysWhat)
{
    // It starts a child of its own that would hold the output open for ever.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    testenv::ChildRun run;
    // The limit leaves a loaded machine time to start the shell and run its echo.
    constexpr double limitMs = 3000.0;
    EXPECT_NONFATAL_FAILURE (run = testenv::runBounded ({ "sh", "-c", "echo begun; sleep 60 & sleep 60" }, limitMs),
                             "waiting for `sh -c echo begun; sleep 60 & sleep 60` to end");
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, limitMs + 5000.0);
    EXPECT_TRUE (run.timedOut);
    EXPECT_FALSE (run.exitCode.has_value());
    EXPECT_EQ (run.text(), "begun\n") << "what it wrote before it hung is kept";
}

TEST (BoundedWaits, AForkedCopyThatHangsIsKilledAtItsLimit)
{
    const auto child = ::fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        ::pause();
        ::_exit (0);
    }
    std::optional<int> status;
    EXPECT_NONFATAL_FAILURE (status = testenv::waitForChild (child, 300.0, "the copy to pause"), "waiting for the copy to pause");
    EXPECT_FALSE (status.has_value());
    EXPECT_EQ (::kill (child, 0), -1) << "the copy was killed and reaped";
}

TEST (BoundedWaits, SpinningEndsAtItsLimit)
{
    EXPECT_TRUE (testenv::spinUntil ([] { return true; }, 10.0));
    EXPECT_FALSE (testenv::spinUntil ([] { return false; }, 50.0));
}
