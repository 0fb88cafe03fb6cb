// The export section shows what the store holds, as the store would keep it, and follows
// the mixer's export block through the store, as the mixer follows it.
#include "SettingsRig.h"
#include "support/ExportPicks.h"
#include "views/TrackMixerPanel.h"
#include "views/settings/ExportSettingsSection.h"

#include <vector>

namespace
{
juce::StringArray shownTexts (ExportChoices::Boxes boxes)
{
    juce::StringArray texts;
    for (auto* box : boxes.all())
        texts.add (box->getText());
    return texts;
}
} // namespace

using ExportSection = SettingsRig;

TEST_F (ExportSection, ShowsTheStoredValuesAsTheStoreWouldKeepThem)
{
    struct Case
    {
        int format;
        double rate;
        int depth;
        double tail;
        juce::StringArray shown;
    };
    const std::vector<Case> cases = {
        { 1, 44100.0, 16, 1.0, { "WAV", "44.1 kHz", "16-bit", "1 sec" } },
        { 2, 48000.0, 24, 8.0, { "AIFF", "48 kHz", "24-bit", "8 sec" } },
        { 2, 44100.0, 24, 4.0, { "AIFF", "44.1 kHz", "24-bit", "4 sec" } },
        // Values edited by hand: what the store would make of them.
        { 5, 47999.5, 32, 3.0, { "WAV", "48 kHz", "24-bit", "2 sec" } },
        { 0, 47999.0, 8, 2.5, { "WAV", "44.1 kHz", "24-bit", "2 sec" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shown.joinIntoString (" "));
        storeRaw ("exportFormatId", c.format);
        storeRaw ("exportSampleRate", c.rate);
        storeRaw ("exportBitDepth", c.depth);
        storeRaw ("exportTailSeconds", c.tail);

        ExportSettingsSection section;
        EXPECT_EQ (shownTexts (section.getBoxes()), c.shown);
    }
}

TEST_F (ExportSection, APickIsStoredAndTheMixerFollowsIt)
{
    settings().setExportSettings ({ 1, 44100.0, 24, 2.0 });
    TrackMixerPanel mixer (*engine);
    ExportSettingsSection section;
    section.setSize (804, 196);
    deliverMessages();

    section.getBoxes().tail.setSelectedId (4, juce::sendNotificationSync);
    section.getBoxes().format.setSelectedId (2, juce::sendNotificationSync);

    const auto stored = settings().getExportSettings();
    EXPECT_EQ (stored.tailSeconds, 8.0);
    EXPECT_EQ (stored.formatId, 2);
    EXPECT_EQ (stored.sampleRate, 44100.0);
    EXPECT_EQ (stored.bitDepth, 24);
    EXPECT_EQ (shownTexts (mixer.getExportBoxes()), (juce::StringArray { "WAV", "44.1 kHz", "24-bit", "2 sec" }))
        << "the mixer follows the store's message, not the section";

    deliverMessages();
    EXPECT_EQ (shownTexts (mixer.getExportBoxes()), (juce::StringArray { "AIFF", "44.1 kHz", "24-bit", "8 sec" }));
    EXPECT_EQ (shownTexts (section.getBoxes()), (juce::StringArray { "AIFF", "44.1 kHz", "24-bit", "8 sec" }));
}

TEST_F (ExportSection, FollowsAPickInTheMixer)
{
    settings().setExportSettings ({ 1, 44100.0, 24, 2.0 });
    TrackMixerPanel mixer (*engine);
    ExportSettingsSection section;
    deliverMessages();

    mixer.getExportBoxes().rate.setSelectedId (2, juce::sendNotificationSync);
    mixer.getExportBoxes().depth.setSelectedId (1, juce::sendNotificationSync);
    deliverMessages();

    EXPECT_EQ (shownTexts (section.getBoxes()), (juce::StringArray { "WAV", "48 kHz", "16-bit", "2 sec" }));
}

// Two copies of the program on one settings file: a pick in this section stores only that
// choice, and what the other copy chose for the others stays.
TEST_F (ExportSection, APickKeepsWhatAnotherCopyChoseForTheOtherChoices)
{
    ExportSettingsSection section;
    testenv::expectAPickKeepsWhatAnotherCopyChose (section.getBoxes(), [] { deliverMessages(); });
}

TEST_F (ExportSection, ReloadingStoresNothing)
{
    settings().setExportSettings ({ 2, 48000.0, 16, 1.0 });
    ExportSettingsSection section;
    deliverMessages();

    ChangeCounter changes (settings());

    section.loadExportSettings();
    settings().sendSynchronousChangeMessage(); // the section reloads on it
    changes.count = 0;
    deliverMessages();
    EXPECT_EQ (changes.count, 0);
}
