// Another copy of the program, as far as the settings store goes: the settings tests start
// it as a process of its own (a fork of the threaded test process could hang on a lock
// another thread held). It uses the settings of the HOME it is given, and its exit status
// says whether it did what it was asked.
//
//   another-copy write <bpm> <beats per bar> exit|shut-down|flush-and-shut-down
//       Stores the tempo, leaves the beats per bar to the properties file's delayed save,
//       and ends as the program ends: straight away, or after JUCE's shut-down (with or
//       without flushing the store first). Destroying the store at exit saves what is left.
//   another-copy export-choice <key of one choice> <format> <rate> <bits> <tail>
//       Stores one export choice (named by its key in the file) as a pick in the mixer or
//       the settings dialog does.
#include "engine/AppSettings.h"

#include <juce_events/juce_events.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

namespace
{
std::optional<ExportChoice> choiceNamed (std::string_view name)
{
    if (name == "exportFormatId")    return ExportChoice::format;
    if (name == "exportSampleRate")  return ExportChoice::sampleRate;
    if (name == "exportBitDepth")    return ExportChoice::bitDepth;
    if (name == "exportTailSeconds") return ExportChoice::tail;
    return std::nullopt;
}

int usage()
{
    std::fputs ("usage: another-copy write <bpm> <beats> exit|shut-down|flush-and-shut-down\n"
                "       another-copy export-choice exportFormatId|exportSampleRate|exportBitDepth|exportTailSeconds <format> <rate> <bits> <tail>\n",
                stderr);
    return 2;
}

// Only a test's own HOME: never the settings of the person running it.
bool homeIsAnotherThanTheAccounts()
{
    const char* home = std::getenv ("HOME");
    const auto* account = ::getpwuid (::getuid());
    return home != nullptr && account != nullptr && std::strcmp (home, account->pw_dir) != 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
        return usage();
    if (! homeIsAnotherThanTheAccounts())
    {
        std::fputs ("another-copy: HOME must be a test's own folder, not the account's\n", stderr);
        return 2;
    }

    const std::string_view command = argv[1];
    if (command == "write" && argc == 5)
    {
        const std::string_view end = argv[4];
        if (end != "exit" && end != "shut-down" && end != "flush-and-shut-down")
            return usage();

        // Left undestroyed, as at the end of the program's run: exit() ends the process.
        juce::initialiseJuce_GUI();
        auto& settings = AppSettings::getInstance();
        settings.configureStorage();
        settings.setDefaultBpm (std::atoi (argv[2]));
        // Left for the properties file's own delayed save, as after a save that failed.
        settings.getPropertiesFile()->setValue ("defaultBeatsPerBar", std::atoi (argv[3]));
        if (end == "flush-and-shut-down")
            settings.flush();
        if (end != "exit")
            juce::shutdownJuce_GUI(); // what the end of the application's run does
        std::exit (0);
    }

    if (command == "export-choice" && argc == 7)
    {
        const auto choice = choiceNamed (argv[2]);
        if (! choice.has_value())
            return usage();
        const ExportSettings shown { std::atoi (argv[3]), std::atof (argv[4]), std::atoi (argv[5]), std::atof (argv[6]) };

        const juce::ScopedJuceInitialiser_GUI runtime;
        auto& settings = AppSettings::getInstance();
        settings.configureStorage();
        settings.setExportChoice (*choice, shown);
        settings.flush();
        return 0;
    }

    return usage();
}
