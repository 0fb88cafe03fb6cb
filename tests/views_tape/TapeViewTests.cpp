// The view's state, fields, selection, settings and timer, without a window.
#include "TapeViewRig.h"
#include "engine/AppSettings.h"

TEST_F (TapeViewRig, StartsFromTheEngine)
{
    engine->setBpm (96.5f);
    engine->setBeatsPerBar (3);
    engine->locate (12345.0);
    makeView();

    // A tempo of 96.5 is shown rounded, as "97".
    EXPECT_EQ (view->getTempoField().getText(), "97");
    EXPECT_EQ (view->getBeatsPerBarField().getText(), "3");
    // The locate is shown at once, although no audio block has run to take it.
    EXPECT_EQ (view->getMotion().displayPosition, 12345.0);
    // The first timer tick measures elapsed time from the moment the view was built.
    EXPECT_EQ (view->getMotion().lastTimerTime, now);
    EXPECT_EQ (view->getSelectedTrack(), 0);
    EXPECT_EQ (view->getZoomSlider().getValue(), 0.5);
    // These bounds hold for the rig's default size of 1072 x 630.
    EXPECT_EQ (view->getTempoField().getBounds(), juce::Rectangle<int> (46, 102, 64, 34));
    EXPECT_EQ (view->getBeatsPerBarField().getBounds(), juce::Rectangle<int> (46, 146, 40, 34));
    EXPECT_EQ (view->getZoomSlider().getBounds(), juce::Rectangle<int> (1038, 240, 20, 348));
    EXPECT_FLOAT_EQ (view->getTempoField().getFont().getHeight(), 22.0f);
    EXPECT_EQ (view->getTempoField().findColour (juce::Label::outlineColourId).getAlpha(), 46);
    EXPECT_EQ (view->getTempoField().findColour (juce::TextEditor::outlineColourId).getAlpha(), 56);
    EXPECT_EQ (view->getZoomSlider().findColour (juce::Slider::backgroundColourId).getAlpha(), 26);
}

TEST_F (TapeViewRig, TypedTempoGoesThroughTheEnginesClamp)
{
    makeView();
    // Values are clamped to 30..300 BPM. Where the text carries no digit, as with "" and "abc",
    // the tempo stays at the previous row's 30. "1x20" reads as 120.
    const struct { const char* typed; float bpm; } rows[] = {
        { "96", 96.0f }, { "999", 300.0f }, { "5", 30.0f }, { "", 30.0f }, { "abc", 30.0f }, { "1x20", 120.0f },
    };
    for (const auto& row : rows)
    {
        // A synchronous notification sets the engine before setText returns, so the check can
        // follow at once.
        view->getTempoField().setText (row.typed, juce::sendNotificationSync);
        EXPECT_EQ (engine->getBpm(), row.bpm) << row.typed;
        view->timerCallback();
        // On the next tick the field is rewritten from the engine's value, so "999" reads back as
        // the text for 300.
        EXPECT_EQ (view->getTempoField().getText(), formatTempoField (row.bpm)) << "the field shows the engine's value again";
    }
}

TEST_F (TapeViewRig, TypedBeatsPerBarGoThroughTheEnginesClamp)
{
    makeView();
    const struct { const char* typed; int beats; } rows[] = {
        { "3", 3 }, { "0", 1 }, { "99", 16 }, { "", 16 }, { "7", 7 },
    };
    for (const auto& row : rows)
    {
        view->getBeatsPerBarField().setText (row.typed, juce::sendNotificationSync);
        EXPECT_EQ (engine->getBeatsPerBar(), row.beats) << row.typed;
        view->timerCallback();
        EXPECT_EQ (view->getBeatsPerBarField().getText(), juce::String (row.beats));
    }
}

TEST_F (TapeViewRig, AnOpenEditorKeepsWhatIsTypedAndTakesOnlyDigits)
{
    makeView();
    auto& field = view->getTempoField();
    field.showEditor();
    auto* editor = field.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->setText ({});
    editor->insertTextAtCaret ("1a2b34");
    EXPECT_EQ (editor->getText(), "123"); // digits only, three at most

    engine->setBpm (140.0f); // changed elsewhere while the user types
    view->timerCallback();
    // While the editor is open, the timer neither overwrites the typed text nor closes the editor.
    EXPECT_EQ (editor->getText(), "123");
    EXPECT_EQ (field.getCurrentTextEditor(), editor);

    field.hideEditor (false); // focus lost: the entry is committed
    EXPECT_EQ (engine->getBpm(), 123.0f);
    engine->setBpm (140.0f);
    view->timerCallback();
    // Once the entry is committed, the field follows the engine again.
    EXPECT_EQ (field.getText(), "140");

    auto& beats = view->getBeatsPerBarField();
    beats.showEditor();
    ASSERT_NE (beats.getCurrentTextEditor(), nullptr);
    beats.getCurrentTextEditor()->setText ({});
    beats.getCurrentTextEditor()->insertTextAtCaret ("123");
    // The beats editor takes two digits at most.
    EXPECT_EQ (beats.getCurrentTextEditor()->getText(), "12");
}

TEST_F (TapeViewRig, TrackSelectionIsClampedAndReportedOnce)
{
    makeView();
    std::vector<int> reported;
    view->onTrackSelected = [&] (int track) { reported.push_back (track); };

    view->setSelectedTrack (7);
    view->setSelectedTrack (3);
    view->setSelectedTrack (-2);
    view->setSelectedTrack (0);
    view->setSelectedTrack (2);

    // 7 clamps to 3 and -2 clamps to 0. Repeats of the current track are not reported, so the list
    // is 3, 0, 2.
    EXPECT_EQ (reported, (std::vector<int> { 3, 0, 2 }));
    EXPECT_EQ (view->getSelectedTrack(), 2);
    // The zoom slider's track colour follows the selected track.
    EXPECT_EQ (view->getZoomSlider().findColour (juce::Slider::trackColourId), AppColours::getTrackColour (2));
}

TEST_F (TapeViewRig, AColourChangeInTheSettingsRecoloursTheZoomSlider)
{
    // Sets up the settings storage before the view uses the settings.
    AppSettings::getInstance().configureStorage();
    makeView();
    view->setSelectedTrack (1);

    AppColours::setTrackColour (1, juce::Colour (0xff123456));
    view->changeListenerCallback (nullptr); // not the settings store: nothing happens
    EXPECT_NE (view->getZoomSlider().findColour (juce::Slider::trackColourId).getARGB(), 0xff123456u);

    view->changeListenerCallback (&AppSettings::getInstance());
    EXPECT_EQ (view->getZoomSlider().findColour (juce::Slider::trackColourId).getARGB(), 0xff123456u);
}

TEST_F (TapeViewRig, TheTimerSmoothsThePositionAndFlashesOnClicks)
{
    makeView();
    engine->setCountInEnabled (false);
    engine->startTransport();
    runBlock();
    const auto engineAt = engine->getShownPosition();

    now += 0.033;
    view->timerCallback();
    // 33 ms at 48 kHz is 1584 samples, the distance the timer moves the shown position ahead of
    // the engine.
    EXPECT_NEAR (view->getMotion().displayPosition, engineAt + rate * 0.033, 1e-6);
    // The reel angle is the shown position times 0.00018.
    EXPECT_NEAR (view->getMotion().reelAngle, (engineAt + rate * 0.033) * 0.00018, 1e-4);

    engine->clickCounter.fetch_add (1);
    now += 0.033;
    view->timerCallback();
    EXPECT_EQ (view->getMotion().clickFlash, 1.0);

    engine->stopTransport();
    runBlock (1);
    now += 0.5; // a stall counts as 0.1 s
    view->timerCallback();
    EXPECT_EQ (view->getMotion().displayPosition, engine->getShownPosition());
    // The decay is computed for 0.1 s, giving 1 - 0.1/0.14, about 0.286; the stopped tape snaps to
    // the engine's shown position.
    EXPECT_NEAR (view->getMotion().clickFlash, 1.0 - 0.1 / 0.14, 1e-9);
    now += 0.1;
    view->timerCallback();
    // Another 0.1 s takes the total past 0.14 s, and the flash stops at 0 instead of going
    // negative.
    EXPECT_EQ (view->getMotion().clickFlash, 0.0);
}

TEST_F (TapeViewRig, VisibleSpanFollowsZoomAndTempo)
{
    makeView();
    view->getZoomSlider().setValue (1.0);
    // At zoom 1.0 and the default 120 BPM the span is 4 beats, 4 × 24000 = 96000 samples.
    EXPECT_EQ (view->getVisibleSpan(), 96000.0);
    engine->setBpm (60.0f);
    // At 60 BPM a beat is 48000 samples, so the same 4 beats span 192000.
    EXPECT_EQ (view->getVisibleSpan(), 192000.0);
}
