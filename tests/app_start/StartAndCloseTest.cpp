// The program started from a fresh home folder: its window appears, audio starts on the
// JACK server's default device, and a polite close ends it cleanly with its settings saved.
// Under the sanitizers any error or leak fails the program's exit status.
#include "app_program/ProgramRig.h"

#include "engine/AppSettings.h"
#include "engine/AudioDeviceController.h"

TEST_F (ProgramRig, StartsAudioAndClosesCleanly)
{
    auto& program = startProgram();
    const auto windows = waitForMainWindows (1);
    ASSERT_EQ (windows.size(), 1u);

    static constexpr int ports = AudioDeviceController::numInputChannelsWanted + AudioDeviceController::numOutputChannelsWanted;
    EXPECT_TRUE (testenv::pumpUntil ([] { return programPorts().size() == ports; }, 20000.0))
        << programPorts().joinIntoString (" ") << "\n" << program.output();

    // One close, as a person clicks it once.
    ASSERT_TRUE (testenv::closePolitely (windows[0])) << "the close could not be sent";
    const auto status = program.waitForExit (closeBoundMs);
    ASSERT_TRUE (status.has_value()) << "still running " << closeBoundMs / 1000.0 << " s after the close\n" << program.output();
    EXPECT_EQ (*status, 0) << program.output();
    EXPECT_TRUE (programPorts().isEmpty()) << "no client is left on the server";

    const auto settings = juce::parseXML (AppSettings::getSettingsFile());
    ASSERT_NE (settings, nullptr) << "no settings file was written";
    EXPECT_NE (settings->getChildByAttribute ("name", "audioDeviceState"), nullptr);
}
