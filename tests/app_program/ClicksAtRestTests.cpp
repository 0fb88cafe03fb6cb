// A click that comes after the window has rested acts as one that comes at once: the program started with
// the pointer outside its window and left alone, then the pointer moved straight onto a
// control and clicked, as a person reaching for it does.
#include "ProgramRig.h"

#include "engine/AppSettings.h"
#include "engine/EngineTypes.h"
#include "views/TrackMixerLayout.h"
#include "views/chain/ChainGeometry.h"

namespace
{
constexpr juce::Point<int> outsideTheWindow { 5, 5 }; // on the screen; the window opens centred

// The PRE-TAPE strip as the program lays it out with these modules, in the main component.
ChainGeometry::StripLayout preTapeStrip (std::initializer_list<int> types)
{
    const auto viewport = ProgramRig::mainLayout().panels.reduced (ChainGeometry::panelMargin);
    auto strip = ChainGeometry::layoutStrip (true, { types.begin(), types.size() }, viewport.getWidth(), viewport.getHeight());
    strip.addButton += viewport.getPosition();
    for (auto& face : strip.faces)
        face += viewport.getPosition();
    return strip;
}

// The MIXER tab's format box, in the main component (the row fits: it does not scroll).
juce::Rectangle<int> mixerFormatBox()
{
    const auto panel = ProgramRig::mainLayout().panels;
    const auto viewport = mixerViewportBounds (panel.getWidth(), panel.getHeight());
    return layoutTrackMixer (viewport.getWidth(), viewport.getHeight()).exportBlock.formatBox
         + panel.getPosition() + viewport.getPosition();
}

// The export format the program stored, as its settings file holds it (0 before any choice).
int formatIdInSettingsFile()
{
    const auto root = juce::parseXML (AppSettings::getSettingsFile());
    const auto* entry = root != nullptr ? root->getChildByAttribute ("name", "exportFormatId") : nullptr;
    return entry != nullptr ? entry->getIntAttribute ("val") : 0;
}

// Once a click has opened a menu: the menu stays open to be used. Down picks its first item
// (in a combo box's list the one after the current), Return takes it, and the menu goes.
::testing::AssertionResult takeTheMenusFirstItem (const char* opener)
{
    if (! testenv::waitForWindows ("menu", 1).has_value())
        return ::testing::AssertionFailure() << opener << " opened nothing";
    if (testenv::xdotool ({ "key", "Down", "Return" }) != 0)
        return ::testing::AssertionFailure() << "xdotool could not type";
    if (! testenv::waitForWindows ("menu", 0).has_value())
        return ::testing::AssertionFailure() << "the menu of " << opener << " stays open after Return";
    return ::testing::AssertionSuccess();
}
} // namespace

// JUCE let a window that had not painted for 3 s make its back buffer anew at the next paint,
// which placed the window again; the window manager's answer closed the menu the click had
// just opened. Rests from none to well past those 3 s, each in a fresh start.
TEST_F (ProgramRig, AClickAfterAnyRestOpensTheAddMenuAndTheFormatList)
{
    const auto leftAlone = [this] (double restSeconds)
    {
        ASSERT_TRUE (AppSettings::getSettingsFile().deleteFile()); // the format box starts at WAV
        ASSERT_EQ (testenv::xdotool ({ "mousemove", juce::String (outsideTheWindow.x), juce::String (outsideTheWindow.y) }), 0);
        auto& program = startProgram();
        const auto windows = waitForMainWindows (1);
        ASSERT_EQ (windows.size(), 1u);
        const auto window = windows[0];
        ASSERT_FALSE (testenv::clientArea (window).contains (outsideTheWindow));
        const auto reachFromOutside = [&] (juce::Point<int> target)
        {
            testenv::pumpFor (restSeconds * 1000.0);
            testenv::clickIn (window, target);
        };

        // "+": its menu adds a Filter, whose face then stands where the first face goes.
        const auto filterFace = preTapeStrip ({ toInt (ModuleType::filter) }).faces[0];
        const auto onScreen = [&] { return testenv::grabScreen (filterFace + testenv::clientArea (window).getPosition()); };
        const auto empty = onScreen();
        ASSERT_TRUE (empty.isValid());
        reachFromOutside (preTapeStrip ({}).addButton.getCentre());
        const auto addMenuUsed = takeTheMenusFirstItem ("\"+\"");
        EXPECT_TRUE (addMenuUsed);
        if (addMenuUsed)
        {
            EXPECT_TRUE (testenv::pumpUntil ([&] {
                const auto shown = onScreen();
                return shown.isValid() && differingPixels (shown, empty) > 200;
            })) << "no Filter shows in PRE-TAPE";
        }

        // The MIXER tab's format box, reached the same way after the same rest: its list picks AIFF.
        ASSERT_EQ (testenv::xdotool ({ "mousemove", juce::String (outsideTheWindow.x), juce::String (outsideTheWindow.y), "key", "2" }), 0);
        reachFromOutside (mixerFormatBox().getCentre());
        const auto formatListUsed = takeTheMenusFirstItem ("the format box");
        EXPECT_TRUE (formatListUsed);
        if (formatListUsed)
        {
            EXPECT_TRUE (testenv::pumpUntil ([] { return formatIdInSettingsFile() == storedFormatId (ExportFormat::aiff); }))
                << "the format stored is " << formatIdInSettingsFile();
        }

        closeAndExpectCleanExit (window, program);
    };

    for (const auto restSeconds : { 0.0, 3.0, 6.0, 10.0 })
    {
        SCOPED_TRACE ("left alone for " + juce::String (restSeconds) + " s");
        leftAlone (restSeconds);
        if (! programs.empty())
            programs.back()->terminate (closeBoundMs); // one that a failed check left running
    }
}
