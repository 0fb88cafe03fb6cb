// The one mapping between the export boxes, the stored export settings and the export
// request; the panel's boxes kept in step with the store; the target file's name and the
// texts of the export's result.
#include "MixerRig.h"
#include "support/ExportPicks.h"
#include "support/SettingsFile.h"
#include "views/ExportChoices.h"

#include <vector>

namespace
{
// Plain field-by-field equality, so two settings with NaN in the same field do not compare equal.
bool sameSettings (const ExportSettings& a, const ExportSettings& b)
{
    return a.formatId == b.formatId && a.sampleRate == b.sampleRate && a.bitDepth == b.bitDepth
        && a.tailSeconds == b.tailSeconds;
}

// Stored codes: 1 WAV, 2 AIFF. Request codes: 1 AIFF, 0 WAV.
constexpr int storedWav = 1, storedAiff = 2, requestWav = 0, requestAiff = 1;

// Four stand-alone boxes wrapped in the view `ExportChoices` works on. `view` is declared after
// the boxes, so they are built before it binds to them. The constructor fills every box with its
// items.
struct Boxes
{
    juce::ComboBox format, rate, depth, tail;
    ExportChoices::Boxes view { format, rate, depth, tail };

    Boxes() { view.addItems(); }

    // In box order: format, rate, depth, tail.
    juce::StringArray texts() const { return { format.getText(), rate.getText(), depth.getText(), tail.getText() }; }
};
} // namespace

// Each row ties one set of item ids to the texts shown, the stored settings and the request.
// Stored and request differ only in the format code. Rate, depth and tail ids map the same way in
// both; for example, tail id 3 is 4 seconds. The final check shows `idsForStored` undoes
// `storedForIds`.
TEST (ExportChoices, EveryItemStandsForItsStoredValueAndItsRequest)
{
    struct Case
    {
        ExportChoiceIds ids;
        juce::StringArray texts;
        ExportSettings stored, request;
    };
    const std::vector<Case> cases = {
        { { 1, 1, 1, 1 }, { "WAV", "44.1 kHz", "16-bit", "1 sec" }, ExportSettings { storedWav, 44100, 16, 1 }, ExportSettings { requestWav, 44100, 16, 1 } },
        { { 2, 2, 2, 2 }, { "AIFF", "48 kHz", "24-bit", "2 sec" }, ExportSettings { storedAiff, 48000, 24, 2 }, ExportSettings { requestAiff, 48000, 24, 2 } },
        { { 2, 1, 1, 3 }, { "AIFF", "44.1 kHz", "16-bit", "4 sec" }, ExportSettings { storedAiff, 44100, 16, 4 }, ExportSettings { requestAiff, 44100, 16, 4 } },
        { { 1, 2, 2, 4 }, { "WAV", "48 kHz", "24-bit", "8 sec" }, ExportSettings { storedWav, 48000, 24, 8 }, ExportSettings { requestWav, 48000, 24, 8 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.texts.joinIntoString (" "));
        Boxes boxes;
        boxes.view.select (c.ids);
        EXPECT_EQ (boxes.texts(), c.texts);
        EXPECT_EQ (boxes.view.getSelectedIds(), c.ids);
        EXPECT_TRUE (sameSettings (ExportChoices::storedForIds (c.ids), c.stored));
        EXPECT_TRUE (sameSettings (ExportChoices::requestForIds (c.ids), c.request));
        EXPECT_EQ (ExportChoices::idsForStored (c.stored), c.ids);
    }
}

// Every box falls back on its own. Id 0, ids past the last item and negative ids all give the same
// defaults, in both the store's and the request's format codes.
TEST (ExportChoices, IdsThatAreNoItemStandForTheDefaults)
{
    // Nothing selected (id 0) or an id no box holds: WAV, 44.1 kHz, 24 bits, 2 seconds.
    for (const auto ids : { ExportChoiceIds {}, ExportChoiceIds { 7, 3, 9, 5 }, ExportChoiceIds { -1, -1, -1, -1 } })
    {
        EXPECT_TRUE (sameSettings (ExportChoices::storedForIds (ids), ExportSettings { storedWav, 44100, 24, 2 }));
        EXPECT_TRUE (sameSettings (ExportChoices::requestForIds (ids), ExportSettings { requestWav, 44100, 24, 2 }));
    }
}

// The stored values go through `idsForStored` and are shown as the texts the boxes then hold. A
// rate within half a hertz of 48000 shows 48 kHz, but 47999 falls back to 44.1 kHz. Unknown format
// codes (5, 0, -2) show WAV, depths other than 16 and 24 show 24-bit, and an unlisted or NaN tail
// shows 2 sec. A NaN rate shows 44.1 kHz.
TEST (ExportChoices, StoredValuesTheStoreWouldNotKeepShowWhatItWouldMakeOfThem)
{
    struct Case
    {
        ExportSettings stored;
        juce::StringArray shown;
    };
    const std::vector<Case> cases = {
        { ExportSettings { 5, 44100, 24, 2 }, { "WAV", "44.1 kHz", "24-bit", "2 sec" } },    // no such format
        { ExportSettings { 0, 47999.5, 24, 3 }, { "WAV", "48 kHz", "24-bit", "2 sec" } },   // half a hertz off; no 3 s tail
        { ExportSettings { 2, 48000.9, 32, 8 }, { "AIFF", "48 kHz", "24-bit", "8 sec" } },  // no 32 bits
        { ExportSettings { 1, 47999.0, 16, 1 }, { "WAV", "44.1 kHz", "16-bit", "1 sec" } }, // a whole hertz off is not 48 kHz
        { ExportSettings { -2, 96000, 8, 4.5 }, { "WAV", "44.1 kHz", "24-bit", "2 sec" } },
        { ExportSettings { 2, std::nan (""), 16, std::nan ("") }, { "AIFF", "44.1 kHz", "16-bit", "2 sec" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shown.joinIntoString (" "));
        Boxes boxes;
        boxes.view.select (ExportChoices::idsForStored (c.stored));
        EXPECT_EQ (boxes.texts(), c.shown);
    }
}

// `requestFormat` reads request codes, where AIFF is 1. The stored AIFF code 2 is therefore read
// as WAV.
TEST (ExportChoices, FormatsNamesAndExtensions)
{
    EXPECT_EQ (ExportChoices::requestFormat (ExportSettings { requestAiff, 48000, 24, 2 }), ExportFormat::aiff);
    EXPECT_EQ (ExportChoices::requestFormat (ExportSettings { requestWav, 48000, 24, 2 }), ExportFormat::wav);
    EXPECT_EQ (ExportChoices::requestFormat (ExportSettings { storedAiff, 48000, 24, 2 }), ExportFormat::wav) << "2 is no AIFF request";
    EXPECT_EQ (ExportChoices::formatName (ExportFormat::aiff), "AIFF");
    EXPECT_EQ (ExportChoices::formatName (ExportFormat::wav), "WAV");
    EXPECT_EQ (ExportChoices::fileExtension (ExportFormat::aiff), ".aiff");
    EXPECT_EQ (ExportChoices::fileExtension (ExportFormat::wav), ".wav");
}

//==============================================================================
TEST_F (MixerRig, TheBoxesShowTheStoredSettingsAndStoreWhatIsChosen)
{
    // The store is written before `makePanel`, so the boxes must show it from construction. The
    // request carries the same choice with the request's AIFF code.
    AppSettings::getInstance().setExportSettings (ExportSettings { storedAiff, 48000, 16, 8 });
    makePanel();
    const auto boxes = panel->getExportBoxes();
    EXPECT_EQ (boxes.format.getText(), "AIFF");
    EXPECT_EQ (boxes.rate.getText(), "48 kHz");
    EXPECT_EQ (boxes.depth.getText(), "16-bit");
    EXPECT_EQ (boxes.tail.getText(), "8 sec");
    EXPECT_TRUE (sameSettings (panel->getExportRequest(), ExportSettings { requestAiff, 48000, 16, 8 }));

    // A choice is stored at once, with the store's codes.
    boxes.format.setSelectedId (1, juce::sendNotificationSync);
    // Format id 1 is WAV and tail id 1 is 1 second. Both are in the store right after these
    // synchronous selections, with no message delivered in between.
    boxes.tail.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_TRUE (sameSettings (AppSettings::getInstance().getExportSettings(), ExportSettings { storedWav, 48000, 16, 1 }));
    EXPECT_TRUE (sameSettings (panel->getExportRequest(), ExportSettings { requestWav, 48000, 16, 1 }));
}

TEST_F (MixerRig, TwoViewsOfTheExportSettingsFollowEachOtherThroughTheStore)
{
    // Default settings set a known starting point: the other panel shows 44.1 kHz before the
    // change.
    AppSettings::getInstance().setExportSettings (ExportSettings {});
    makePanel();
    // A second panel on the same engine stands in for the other view.
    TrackMixerPanel other (*engine);

    panel->getExportBoxes().rate.setSelectedId (2, juce::sendNotificationSync);
    // The write goes to the store at once, but the other panel only follows when the store's
    // change message is delivered.
    EXPECT_EQ (other.getExportBoxes().rate.getText(), "44.1 kHz") << "until the change message arrives";
    deliverSettingsChange();
    EXPECT_EQ (other.getExportBoxes().rate.getText(), "48 kHz");

    // A write by another view (the settings dialog) reaches this one the same way.
    AppSettings::getInstance().setExportSettings (ExportSettings { storedAiff, 44100, 24, 4 });
    // An outside write reaches this panel through the same delivered message, not through its own
    // boxes.
    deliverSettingsChange();
    EXPECT_EQ (panel->getExportBoxes().format.getText(), "AIFF");
    EXPECT_EQ (panel->getExportBoxes().rate.getText(), "44.1 kHz");
    EXPECT_EQ (panel->getExportBoxes().tail.getText(), "4 sec");
}

// Two copies of the program on one settings file: a pick in this mixer stores only that
// choice, and what the other copy chose for the others stays.
TEST_F (MixerRig, APickKeepsWhatAnotherCopyChoseForTheOtherChoices)
{
    makePanel();
    // The callback lets the helper deliver the settings change whenever it needs to, inside its
    // own steps.
    testenv::expectAPickKeepsWhatAnotherCopyChose (panel->getExportBoxes(), [] { deliverSettingsChange(); });
}

TEST_F (MixerRig, ShowingHandEditedSettingsStoresNothing)
{
    // Values the store would normalise are shown as it would, but the file keeps them until
    // the user chooses something.
    const auto file = AppSettings::getSettingsFile();
    // Every value here is one the store would normalise: format 5, half a hertz off 48 kHz, and a
    // 3 s tail. Depth 16 is kept as it is.
    testenv::writeSettingsFile (file, { { "exportFormatId", "5" }, { "exportSampleRate", "47999.5" },
                                        { "exportBitDepth", "16" }, { "exportTailSeconds", "3" } });
    // Reloading makes the store see the file's new contents.
    AppSettings::getInstance().getPropertiesFile()->reload();
    const auto before = file.loadFileAsString();

    makePanel();
    deliverSettingsChange();
    const auto boxes = panel->getExportBoxes();
    EXPECT_EQ (boxes.format.getText(), "WAV");
    EXPECT_EQ (boxes.rate.getText(), "48 kHz");
    EXPECT_EQ (boxes.depth.getText(), "16-bit");
    EXPECT_EQ (boxes.tail.getText(), "2 sec");
    // Showing normalised values must not write them back; the file stays the same to the byte.
    EXPECT_EQ (file.loadFileAsString(), before);
}

//==============================================================================
TEST (ExportTarget, TheChosenNameGetsTheFormatsExtension)
{
    struct Case
    {
        const char* chosen;
        ExportFormat format;
        const char* written;
    };
    // The extension is compared case-insensitively, and only the last dot's part is replaced. A
    // name that begins with its only dot keeps that dot and gets the extension appended.
    const Case cases[] = {
        { "mix", ExportFormat::wav, "mix.wav" },
        { "MIX.WAV", ExportFormat::wav, "MIX.WAV" },          // the extension ignores case
        { "Take.Aiff", ExportFormat::aiff, "Take.Aiff" },
        { "take.aiff", ExportFormat::wav, "take.wav" },        // replaced, not take.aiff.wav
        { "mix.wav", ExportFormat::aiff, "mix.aiff" },
        { "my.song", ExportFormat::aiff, "my.aiff" },
        { "a.b.c", ExportFormat::wav, "a.b.wav" },             // only the last part is the extension
        { "take.", ExportFormat::wav, "take.wav" },
        { ".hidden", ExportFormat::wav, ".hidden.wav" },       // a hidden name has no extension to replace
        { ".wav", ExportFormat::wav, ".wav.wav" },
        { ".mix.aiff", ExportFormat::aiff, ".mix.aiff" },
        { "song 1 (final)", ExportFormat::aiff, "song 1 (final).aiff" },
    };
    const auto folder = juce::File ("/home/someone/Music");
    for (const auto& c : cases)
        EXPECT_EQ (TrackMixerPanel::exportTargetFile (folder.getChildFile (c.chosen), c.format), folder.getChildFile (c.written))
            << c.chosen;
}

// Seven lines: a heading, a blank line, then file name, format, rate, depth and tail. The
// request's format code picks WAV or AIFF.
TEST (ExportResult, TheSuccessMessageInSevenLines)
{
    EXPECT_EQ (TrackMixerPanel::exportSuccessMessage (juce::File ("/tmp/x/mix.wav"), ExportSettings { requestWav, 44100, 24, 2 }),
               "Your mix was exported successfully.\n"
               "\n"
               "File: mix.wav\n"
               "Format: WAV\n"
               "Sample rate: 44.1 kHz\n"
               "Bit depth: 24-bit\n"
               "Tail: 2 sec");
    EXPECT_EQ (TrackMixerPanel::exportSuccessMessage (juce::File ("/srv/takes/Take 3.aiff"), ExportSettings { requestAiff, 48000, 16, 8 }),
               "Your mix was exported successfully.\n"
               "\n"
               "File: Take 3.aiff\n"
               "Format: AIFF\n"
               "Sample rate: 48 kHz\n"
               "Bit depth: 16-bit\n"
               "Tail: 8 sec");
    // A fractional tail is shown as it is, not rounded to whole seconds.
    EXPECT_TRUE (TrackMixerPanel::exportSuccessMessage (juce::File ("/a/b.wav"), ExportSettings { requestWav, 44100, 24, 2.5 })
                     .endsWith ("\nTail: 2.5 sec"));
}
