// Test entry point. Every test process gets a home folder of its own, so nothing a
// test does can reach the real user's settings, and finds the display and the JACK
// server that the harness started (when the suite asked for them).
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <fstream>
#include <string>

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
        ::setenv ("JACK_DEFAULT_SERVER", server.c_str(), 1);

    ::testing::AddGlobalTestEnvironment (new TemporaryHome());
    return RUN_ALL_TESTS();
}
