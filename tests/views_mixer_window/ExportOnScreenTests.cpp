// The export as a person does it: the mixer panel in a window on the harness's desktop, the
// Export button clicked with xdotool, the save dialog answered by a fake zenity, and the
// file read back with sox. What the panel would show or ask goes to a recorder, except in
// the test that answers JUCE's own alert windows.
#include "support/FakeZenity.h"
#include "views_mixer_window/MixerWindowRig.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cmath>

using namespace mixerwindow;

namespace
{
struct MixerWindowTest : MixerWindowRig
{
    testenv::FakeZenity zenity; // before the first chooser: JUCE looks for a dialog program once per process
};
} // namespace

TEST_F (MixerWindowTest, TheTapeExportsInTheChosenFormatAtTheFadersLevelAndPan)
{
    recordTone();
    // Fader at -6 dB, pan half right: the left side is halved, the right kept.
    panel->getLevelFader (0).setValue (-6.0, juce::sendNotificationSync);
    panel->getPanKnob (0).setValue (0.5, juce::sendNotificationSync);
    const auto gain = std::pow (10.0, -6.0 / 20.0);
    const double sideGain[] = { 0.5, 1.0 };

    struct Case
    {
        int formatId, rateId, depthId, tailId;
        const char* chosen;
        const char* written;
        const char* soxType;
        double rate;
        int bits;
        double tail;
        double tolerance; // the file's resolution, and at another rate the linear interpolation's error
        const char* message;
    };
    const Case cases[] = {
        { 1, 2, 2, 2, "take one", "take one.wav", "wav", 48000, 24, 2, 1e-5,
          "Your mix was exported successfully.\n\nFile: take one.wav\nFormat: WAV\nSample rate: 48 kHz\nBit depth: 24-bit\nTail: 2 sec" },
        { 2, 1, 1, 1, "Mix.AIFF", "Mix.AIFF", "aiff", 44100, 16, 1, 1e-3,
          "Your mix was exported successfully.\n\nFile: Mix.AIFF\nFormat: AIFF\nSample rate: 44.1 kHz\nBit depth: 16-bit\nTail: 1 sec" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.written);
        chooseInBoxes (c.formatId, c.rateId, c.depthId, c.tailId);
        zenity.choose (folder.file (c.chosen));
        ASSERT_TRUE (exportAndWait());

        ASSERT_EQ (shown.size(), 1u);
        EXPECT_TRUE (asked.empty());
        EXPECT_EQ (shown[0].icon, juce::MessageBoxIconType::InfoIcon);
        EXPECT_EQ (shown[0].title, "Export Complete");
        EXPECT_EQ (shown[0].message, c.message);
        shown.clear();

        // The dialog was the save dialog of this format, asked to confirm overwriting.
        const auto dialog = zenity.calls().getLast();
        for (const auto* argument : { "--file-selection", "--save", "--title=Export Mix", "--confirm-overwrite" })
            EXPECT_TRUE (dialog.contains (argument)) << argument;
        EXPECT_TRUE (dialog.contains (juce::String ("--file-filter=*.") + (c.formatId == 2 ? "aiff" : "wav")));

        const auto file = folder.file (c.written);
        EXPECT_EQ (testenv::namesIn (folder.folder), c.written);
        EXPECT_EQ (testenv::soxInfo (file, "-t"), c.soxType);
        const auto audio = testenv::readWithSox (file);
        ASSERT_TRUE (audio.has_value());
        EXPECT_EQ (audio->rate, c.rate);
        EXPECT_EQ (audio->bits, c.bits);
        ASSERT_EQ (audio->channels, 2);
        // One second of tape and the tail, at the file's rate.
        ASSERT_EQ (audio->frames(), (int64_t) std::ceil ((1.0 + c.tail) * c.rate));

        int mismatches = 0;
        for (int64_t n = 0; n < audio->frames(); ++n)
        {
            const auto tapePosition = (double) n * deviceRate / c.rate;
            if (tapePosition > deviceRate - 1.0 && tapePosition < deviceRate)
                continue; // between the last recorded sample and silence
            const auto tone = tapePosition < deviceRate ? toneLevel * std::sin (twoPi * toneHz * tapePosition / deviceRate) : 0.0;
            for (int side = 0; side < 2; ++side)
                if (std::abs (audio->samples[(size_t) side][(size_t) n] - tone * gain * sideGain[side]) > c.tolerance && ++mismatches < 5)
                    ADD_FAILURE() << "frame " << n << " side " << side << ": " << audio->samples[(size_t) side][(size_t) n]
                                  << ", expected " << tone * gain * sideGain[side];
        }
        EXPECT_EQ (mismatches, 0);
        file.deleteFile();
    }
}

TEST_F (MixerWindowTest, ACancelledDialogWritesNothingAndShowsNothing)
{
    recordTone();
    zenity.cancel();
    clickExport();
    ASSERT_TRUE (testenv::pumpUntil ([this] { return zenity.calls().size() == 1; }, 10000.0));
    testenv::pumpFor (600); // the chooser looks for its program's end every 100 ms

    EXPECT_TRUE (shown.empty());
    EXPECT_TRUE (asked.empty());
    EXPECT_EQ (testenv::namesIn (folder.folder), "");
    EXPECT_NE (panel->getFileChooser(), nullptr) << "the finished dialog stays until the next export";
}

TEST_F (MixerWindowTest, APanelClosedWhileItsDialogIsOpenDropsTheAnswer)
{
    recordTone();
    zenity.choose (folder.file ("mix.wav"));
    zenity.takeSeconds (1.0);
    clickExport();
    ASSERT_TRUE (testenv::pumpUntil ([this] { return zenity.calls().size() == 1; }, 10000.0));

    window->clearContentComponent();
    panel.reset();
    testenv::pumpFor (1500); // past the moment the dialog would have answered

    EXPECT_TRUE (shown.empty());
    EXPECT_TRUE (asked.empty());
    EXPECT_EQ (testenv::namesIn (folder.folder), "");
}

TEST_F (MixerWindowTest, FailuresShowTheEnginesTextAndCreateNoFile)
{
    struct Case
    {
        bool recorded;
        juce::String chosen; // in the test's folder
        juce::String text;
    };
    const Case cases[] = {
        { false, "mix.wav", "There is no recorded audio to export." },
        { true, "no such folder/mix.wav", "Could not create the export file." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        if (c.recorded)
            recordTone();
        zenity.choose (folder.file (c.chosen));
        ASSERT_TRUE (exportAndWait());

        ASSERT_EQ (shown.size(), 1u);
        EXPECT_EQ (shown[0].icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (shown[0].title, "Export Failed");
        EXPECT_EQ (shown[0].message, c.text);
        EXPECT_EQ (testenv::namesIn (folder.folder), "");
        shown.clear();
    }
}

TEST_F (MixerWindowTest, AFailedWriteLeavesTheExistingFileAsItWas)
{
    recordTone();
    const auto target = folder.file ("mix.wav");
    ASSERT_TRUE (target.replaceWithText ("an earlier take that must survive"));
    const auto before = bytesOf (target);
    zenity.choose (target);

    // Files of this process may grow to 64 kB only: the export (about 860 kB) fails mid-way.
    // Root is bound by this limit too.
    rlimit previous {};
    ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &previous), 0);
    auto* const previousHandler = ::signal (SIGXFSZ, SIG_IGN);
    rlimit limited = previous;
    limited.rlim_cur = 65536;
    ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &limited), 0);
    const auto answered = exportAndWait();
    ::setrlimit (RLIMIT_FSIZE, &previous);
    ::signal (SIGXFSZ, previousHandler);

    ASSERT_TRUE (answered);
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].title, "Export Failed");
    EXPECT_EQ (shown[0].message, "Failed while writing exported audio.");
    EXPECT_TRUE (bytesOf (target) == before);
    EXPECT_EQ (testenv::namesIn (folder.folder), "mix.wav") << "no temporary file is left";
}

TEST_F (MixerWindowTest, ANameTheExtensionChangesOntoAnExistingFileIsReplacedOnlyWhenTheUserAgrees)
{
    recordTone();
    const auto existing = folder.file ("take.wav");
    ASSERT_TRUE (existing.replaceWithText ("an earlier take"));
    const auto before = bytesOf (existing);
    chooseInBoxes (1, 2, 2, 2); // WAV

    // Chosen as take.aiff, written as take.wav: the dialog warned about the wrong name.
    for (const auto agree : { false, true })
    {
        SCOPED_TRACE (agree ? "replace" : "cancel");
        zenity.choose (folder.file ("take.aiff"));
        ASSERT_TRUE (exportAndWait());
        ASSERT_EQ (asked.size(), 1u);
        EXPECT_TRUE (shown.empty());
        EXPECT_EQ (asked[0].title, "Replace Existing File?");
        EXPECT_TRUE (asked[0].message.contains ("\"take.wav\"")) << asked[0].message;
        EXPECT_EQ (asked[0].confirmText, "Replace");
        EXPECT_TRUE (bytesOf (existing) == before) << "nothing is written while the question is open";

        const auto answer = asked[0].answer;
        asked.clear();
        answer (agree);

        if (! agree)
        {
            EXPECT_TRUE (shown.empty());
            EXPECT_TRUE (bytesOf (existing) == before);
        }
        else
        {
            ASSERT_EQ (shown.size(), 1u);
            EXPECT_EQ (shown[0].title, "Export Complete");
            EXPECT_EQ (testenv::soxInfo (existing, "-t"), "wav");
            EXPECT_EQ (testenv::soxInfo (existing, "-s").getLargeIntValue(), 3 * 48000);
        }
        EXPECT_EQ (testenv::namesIn (folder.folder), "take.wav");
    }

    // No question where no file is in the way, nor where the chosen name is kept (the
    // dialog itself asked about that one).
    shown.clear();
    for (const auto* name : { "fresh.aiff", "take.wav" })
    {
        zenity.choose (folder.file (name));
        ASSERT_TRUE (exportAndWait());
        EXPECT_TRUE (asked.empty()) << name;
        ASSERT_EQ (shown.size(), 1u);
        EXPECT_EQ (shown[0].title, "Export Complete");
        shown.clear();
    }
    EXPECT_EQ (testenv::namesIn (folder.folder), "fresh.wav, take.wav");
}

TEST_F (MixerWindowTest, JucesAlertWindowsAskAndReport)
{
    // The seam's default: JUCE's own alerts, answered by clicking their buttons.
    panel->alerts = Alerts {};
    recordTone();
    const auto existing = folder.file ("take.wav");
    ASSERT_TRUE (existing.replaceWithText ("an earlier take"));
    const auto before = bytesOf (existing);
    chooseInBoxes (1, 2, 2, 2);

    const auto waitForAlert = [] (const juce::String& title) -> juce::AlertWindow*
    {
        juce::AlertWindow* found = nullptr;
        if (! testenv::pumpUntil ([&]
            {
                auto* modal = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
                found = modal != nullptr && modal->getName() == title ? modal : nullptr;
                return found != nullptr;
            }))
        {
            const auto* modal = juce::Component::getCurrentlyModalComponent();
            ADD_FAILURE() << "waited for the alert \"" << title << "\"; the modal component is "
                          << (modal == nullptr ? juce::String ("none") : modal->getName().quoted());
        }
        // At the size it was laid out at: the window manager may give a new window its own.
        if (found != nullptr)
        {
            EXPECT_TRUE (testenv::waitForWindowOnScreen (*found, title));
        }
        return found;
    };
    // Clicks a button of an alert until the alert has gone (a first click on a window that
    // has just opened may only bring it to the front).
    const auto clickButton = [] (juce::AlertWindow& alert, const juce::String& text)
    {
        juce::Component::SafePointer<juce::AlertWindow> open (&alert);
        juce::TextButton* target = nullptr;
        for (auto* child : alert.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
                target = button;
        ASSERT_NE (target, nullptr) << "no button " << text;
        for (int attempt = 0; attempt < 5 && open != nullptr && open->isCurrentlyModal(); ++attempt)
        {
            clickAt (*target, target->getLocalBounds().getCentre());
            testenv::pumpUntil ([&open] { return open == nullptr || ! open->isCurrentlyModal(); }, 2000.0);
        }
        ASSERT_TRUE (open == nullptr || ! open->isCurrentlyModal());
    };
    const auto gone = [] { return juce::Component::getCurrentlyModalComponent() == nullptr; };

    for (const auto agree : { false, true })
    {
        SCOPED_TRACE (agree ? "replace" : "cancel");
        zenity.choose (folder.file ("take.aiff"));
        clickExport();
        auto* question = waitForAlert ("Replace Existing File?");
        ASSERT_NE (question, nullptr);
        if (! agree)
            testenv::saveRender (testenv::grabScreen (window->getScreenBounds().getUnion (question->getScreenBounds())),
                                 "mixer-replace-question");
        clickButton (*question, agree ? "Replace" : "Cancel");

        if (! agree)
        {
            ASSERT_TRUE (testenv::pumpUntil (gone, 10000.0));
            testenv::pumpFor (300);
            EXPECT_TRUE (gone()) << "nothing else is shown";
            EXPECT_TRUE (bytesOf (existing) == before);
        }
        else
        {
            auto* result = waitForAlert ("Export Complete");
            ASSERT_NE (result, nullptr);
            EXPECT_EQ (testenv::soxInfo (existing, "-s").getLargeIntValue(), 3 * 48000);
            clickButton (*result, "OK");
            EXPECT_TRUE (testenv::pumpUntil (gone, 10000.0));
        }
    }
}

TEST_F (MixerWindowTest, OnScreenTheMetersMoveWithTheEngine)
{
    for (int track = 0; track < numTracks; ++track)
    {
        panel->getLevelFader (track).setValue (-4.0 * track, juce::sendNotificationSync);
        panel->getPanKnob (track).setValue (0.5 - 0.3 * track, juce::sendNotificationSync);
        for (int send = 0; send < numSends; ++send)
            panel->getSendKnob (send, track).setValue (0.08 * (track + 4 * send), juce::sendNotificationSync);
        engine->tracks[(size_t) track].outputMeter.store (0.9f - 0.2f * (float) track);
    }
    engine->tracks[3].outputMeter.store (0.0f);
    const auto meterAt = [this] (int track) { return 14 + panel->getLayout().tracks[(size_t) track].meterX - 3; };
    // The panel's timer draws the meters: the screen shows them once it has run and the
    // display server has the picture, which on a loaded machine may take a while.
    juce::Image image;
    ASSERT_TRUE (testenv::pumpUntil ([&]
    {
        image = testenv::grabScreen (panel->getScreenBounds());
        return image.isValid() && image.getPixelAt (meterAt (0), 14 + 40) == AppColours::getTrackColour (0);
    })) << "the first track's meter never showed in its colour";
    testenv::saveRender (image, "mixer-on-screen");
    // The panel's black and, in the same picture, the silent fourth meter not lit.
    EXPECT_EQ (image.getPixelAt (2, 100), juce::Colour (0xff000000));
    EXPECT_EQ (image.getPixelAt (meterAt (0), 14 + 40), AppColours::getTrackColour (0));
    EXPECT_NE (image.getPixelAt (meterAt (3), 14 + 40), AppColours::getTrackColour (3));

    // The meters move with the audio, not with the controls: the panel's timer shows them.
    engine->tracks[3].outputMeter.store (1.0f);
    ASSERT_TRUE (testenv::pumpUntil ([&]
    {
        image = testenv::grabScreen (panel->getScreenBounds());
        return image.isValid() && image.getPixelAt (meterAt (3), 14 + 40) == AppColours::getTrackColour (3);
    })) << "the fourth track's meter never lit";
}
