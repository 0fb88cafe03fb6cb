// Right and Left pressed in the main window on the JACK server step through the beats at
// 110 BPM, where a beat is no whole number of samples (26181.8 at 48 kHz).
#include "support/DesktopSession.h"
#include "views/MainComponent.h"
#include "views_main_jack/MainWindowOnJack.h"

#include <gtest/gtest.h>

using namespace programjack;

TEST (MainWindowOnJack, RightAndLeftStepThroughTheBeatsAt110Bpm)
{
    MainWindowRig rig;
    ASSERT_NO_FATAL_FAILURE (rig.start ("velloran-beats-test"));

    auto& engine = rig.main->getEngine();
    engine.setBpm (110.0f);
    // Beat n starts on the first whole sample at or after n x 48000 x 60 / 110.
    const auto beatStart = [] (int beat) { return (double) ((beat * 2880000 + 109) / 110); };
    const auto step = [&engine] (const char* key, double target)
    {
        EXPECT_EQ (testenv::xdotool ({ "key", key }), 0);
        return testenv::pumpUntil ([&engine, target] { return engine.getPlayhead() == target; }, 5000.0);
    };

    for (int beat = 1; beat <= 4; ++beat)
        ASSERT_TRUE (step ("Right", beatStart (beat)))
            << "Right did not reach beat " << beat << " at " << beatStart (beat) << ": the playhead is at " << engine.getPlayhead();
    for (int beat = 3; beat >= 0; --beat)
        ASSERT_TRUE (step ("Left", beatStart (beat)))
            << "Left did not reach beat " << beat << " at " << beatStart (beat) << ": the playhead is at " << engine.getPlayhead();
}
