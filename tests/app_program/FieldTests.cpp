// Numbers typed into the program's fields, as a person types them: clicked, typed, Return.
#include "ProgramRig.h"

#include "views/chain/ChainGeometry.h"
#include "views/chain/ChainPanel.h"

namespace
{
// The first band's frequency field in the PRE-TAPE panel of the main window, with an EQ as
// its only module.
juce::Rectangle<int> firstEqFrequencyField()
{
    const auto viewport = ProgramRig::mainLayout().panels.reduced (ChainGeometry::panelMargin);
    const int types[] = { (int) ModuleType::eq };
    const auto strip = ChainGeometry::layoutStrip (true, types, viewport.getWidth(), viewport.getHeight());
    const auto face = ChainGeometry::layoutFace (ModuleType::eq, strip.faces[0]);
    return face.controls[2 * numEqBands] + viewport.getPosition(); // after the gains and the Qs
}

// That field as the program draws it with the band at a frequency.
juce::Image drawnField (float hz)
{
    TapeEngine model;
    ChainPanel panel (model);
    model.addModule (panel.getShownChain(), ModuleType::eq);
    model.setEqFrequency (panel.getShownChain(), 0, 0, hz);
    panel.refreshFromEngine();
    const auto panels = ProgramRig::mainLayout().panels;
    panel.setSize (panels.getWidth(), panels.getHeight());
    return panel.createComponentSnapshot (firstEqFrequencyField() - panels.getPosition(), true, 1.0f);
}

juce::Image shownArea (testenv::WindowId window, juce::Rectangle<int> area)
{
    return testenv::grabScreen (area + testenv::clientArea (window).getPosition());
}

// An EQ added from PRE-TAPE's "+" menu with Down, Down (Filter, EQ) and Return.
::testing::AssertionResult addAnEqToPreTape (testenv::WindowId window)
{
    const auto viewport = ProgramRig::mainLayout().panels.reduced (ChainGeometry::panelMargin);
    const auto addButton = ChainGeometry::layoutStrip (true, {}, viewport.getWidth(), viewport.getHeight()).addButton;
    testenv::clickIn (window, (addButton + viewport.getPosition()).getCentre());
    if (! testenv::waitForWindows ("menu", 1).has_value())
        return ::testing::AssertionFailure() << "\"+\" opened no menu";
    for (const auto* key : { "Down", "Down", "Return" })
        testenv::xdotool ({ "key", key });
    if (! testenv::waitForWindows ("menu", 0).has_value())
        return ::testing::AssertionFailure() << "the \"+\" menu took no EQ";
    return ::testing::AssertionSuccess();
}
} // namespace

// The EQ's first band starts at 80 Hz. A click in the middle of "80" and 100 typed must give
// 100 Hz, not "81000" (20 kHz).
TEST_F (ProgramRig, AFrequencyTypedIntoAnEqFieldReplacesTheOneItShows)
{
    auto& program = startProgram();
    const auto windows = waitForMainWindows (1);
    ASSERT_EQ (windows.size(), 1u);
    const auto window = windows[0];
    ASSERT_TRUE (testenv::pumpUntil ([&] { return testenv::focusedWindow() == window; }))
        << "the window manager did not give the window the keyboard";

    ASSERT_TRUE (addAnEqToPreTape (window));

    const auto field = firstEqFrequencyField();
    const auto unedited = drawnField (80.0f);
    int differences = -1;
    const auto waitUntilShown = [&] (const juce::Image& drawn)
    {
        return testenv::pumpUntil ([&] { return (differences = differingPixels (shownArea (window, field), drawn)) == 0; });
    };
    ASSERT_TRUE (waitUntilShown (unedited)) << "no EQ with its first band at 80 Hz shows; " << differences
                                            << " pixels of the field differ";

    // Clicked where a person clicks it, in the middle of "80": the field then looks edited.
    testenv::clickIn (window, field.getCentre());
    ASSERT_TRUE (testenv::pumpUntil ([&] { return differingPixels (shownArea (window, field), unedited) > 0; }))
        << "a click on the field began no edit";
    ASSERT_EQ (testenv::xdotool ({ "type", "--delay", "60", "100" }), 0);
    ASSERT_EQ (testenv::xdotool ({ "key", "Return" }), 0);
    EXPECT_TRUE (waitUntilShown (drawnField (100.0f))) << "the field does not show 100 (Hz); " << differences
                                                       << " pixels differ; 20 kHz would look so: "
                                                       << differingPixels (shownArea (window, field), drawnField (20000.0f));

    closeAndExpectCleanExit (window, program);
}
