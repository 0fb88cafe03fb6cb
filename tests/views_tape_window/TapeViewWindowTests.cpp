// The tape view in a top-level window, clicked and typed at from outside as a person
// would: label editing and the held reverse button need a real window.
#include "theme/AppLookAndFeel.h"
#include "app/StrandedInputWatch.h"
#include "engine/TapeEngine.h"
#include "support/DesktopSession.h"
#include "device/TestAudioDevice.h"
#include "support/TestEnvironment.h"
#include "views/TapeView.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace
{
struct TapeViewWindowTest : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (testenv::hasDisplay()) << "needs the harness's display";
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        engine->audioDeviceAboutToStart (&device);

        window = std::make_unique<juce::DocumentWindow> ("Tape View Test", juce::Colours::black,
                                                         juce::DocumentWindow::closeButton);
        window->setUsingNativeTitleBar (true);
        window->setContentNonOwned (&view, true);
        strandedInput.emplace (*window); // as the program's main window has
        window->centreWithSize (1072, 630);
        window->setVisible (true);
        window->toFront (true);
        ASSERT_TRUE (testenv::waitForWindowOnScreen (*window, "Tape View Test"));

        // A click on a blank part of the header makes it the active window, as a person would.
        bool active = false;
        for (int attempt = 0; attempt < 5 && ! active; ++attempt)
        {
            clickAt ({ 300, 150 });
            active = testenv::pumpUntil ([this] { return window->isActiveWindow(); }, 2000.0);
        }
        ASSERT_TRUE (active);
    }

    void TearDown() override
    {
        strandedInput.reset();
        window.reset();
        engine->audioDeviceStopped();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // Screen coordinates of a point of the view, as xdotool wants them.
    juce::StringArray screenPoint (juce::Point<int> inView) const
    {
        const auto onScreen = view.localPointToGlobal (inView);
        return { juce::String (onScreen.x), juce::String (onScreen.y) };
    }

    void clickAt (juce::Point<int> inView)
    {
        auto args = juce::StringArray { "mousemove" };
        args.addArray (screenPoint (inView));
        args.addArray ({ "click", "1" });
        ASSERT_EQ (testenv::xdotool (args), 0);
    }

    // Clicks into a field; true once its editor is open (with the old text selected).
    bool openByClick (juce::Label& field)
    {
        clickAt (field.getBounds().getCentre());
        return testenv::pumpUntil ([&field] { return field.getCurrentTextEditor() != nullptr; });
    }

    void typeAndReturn (const juce::String& text)
    {
        ASSERT_EQ (testenv::xdotool ({ "type", "--delay", "20", text }), 0);
        ASSERT_EQ (testenv::xdotool ({ "key", "Return" }), 0);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    std::optional<StrandedInputWatch> strandedInput;
    AppLookAndFeel lookAndFeel;
    TestAudioDevice device { 48000.0, 512 };
    std::unique_ptr<TapeEngine> engine = std::make_unique<TapeEngine>();
    TapeView view { *engine };
    std::unique_ptr<juce::DocumentWindow> window;
};
} // namespace

TEST_F (TapeViewWindowTest, TempoTypedIntoTheFieldReachesTheEngine)
{
    ASSERT_TRUE (openByClick (view.getTempoField()));
    typeAndReturn ("9a6");
    ASSERT_TRUE (testenv::pumpUntil ([this] { return view.getTempoField().getCurrentTextEditor() == nullptr; }));
    EXPECT_EQ (engine->getBpm(), 96.0f);
    EXPECT_EQ (view.getTempoField().getText(), "96");

    // Out of range: the engine clamps, the field shows its value on the next tick.
    ASSERT_TRUE (openByClick (view.getTempoField()));
    typeAndReturn ("999");
    EXPECT_TRUE (testenv::pumpUntil ([this] { return view.getTempoField().getText() == "300"; }));
    EXPECT_EQ (engine->getBpm(), 300.0f);
}

TEST_F (TapeViewWindowTest, BeatsPerBarTypedIntoTheFieldReachTheEngine)
{
    ASSERT_TRUE (openByClick (view.getBeatsPerBarField()));
    typeAndReturn ("0");
    EXPECT_TRUE (testenv::pumpUntil ([this] { return view.getBeatsPerBarField().getText() == "1"; }));
    EXPECT_EQ (engine->getBeatsPerBar(), 1);
}

TEST_F (TapeViewWindowTest, ReverseRunsWhileHeldAndStopsOnReleaseOutsideTheWindow)
{
    auto args = juce::StringArray { "mousemove" };
    args.addArray (screenPoint (view.getLayout().reverseButton.getCentre()));
    args.addArray ({ "mousedown", "1" });
    ASSERT_EQ (testenv::xdotool (args), 0);
    ASSERT_TRUE (testenv::pumpUntil ([this] { return engine->isReversing(); }));
    EXPECT_TRUE (view.isReverseHeld());

    testenv::pumpFor (100);
    EXPECT_TRUE (engine->isReversing()) << "reverse runs as long as the button is held";

    ASSERT_EQ (testenv::xdotool ({ "mousemove", "3", "3", "mouseup", "1" }), 0);
    EXPECT_TRUE (testenv::pumpUntil ([this] { return ! engine->isReversing(); }));
    EXPECT_FALSE (view.isReverseHeld());
}
