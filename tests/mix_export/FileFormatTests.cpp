// The exported file: format, channels, rate, bit depth and length with its tail, read
// back both by the framework and by sox.
#include "mix_export/ExportRig.h"

using namespace mixexport;

namespace
{
struct FileCase
{
    int formatId;
    double engineRate;
    double exportRate;
    int bits;
    int64_t recorded; // samples at the engine rate; the last one is the last non-silent one
    double tail;      // as requested
    double tailUsed;  // after the export's 0..30 s limit
};

int64_t expectedFrames (const FileCase& c)
{
    return std::max<int64_t> (1, (int64_t) std::ceil (((double) c.recorded / c.engineRate + c.tailUsed) * c.exportRate));
}
} // namespace

TEST (MixExportFile, HeaderAndLengthFollowTheRequest)
{
    const FileCase cases[] = {
        { wav, 48000.0, 48000.0, 16, 48000, 2.0, 2.0 },  // one second of tape: three seconds of file
        { aiff, 44100.0, 48000.0, 24, 44100, 2.0, 2.0 },
        { wav, 44100.0, 44100.0, 24, 12345, 1.0, 1.0 },
        { aiff, 48000.0, 44100.0, 16, 1000, 45.0, 30.0 }, // the tail is limited to 30 s
        { wav, 48000.0, 48000.0, 24, 500, -3.0, 0.0 },    // a negative tail counts as none
        { wav, 44100.0, 48000.0, 16, 1, 0.0, 0.0 },       // one sample of tape still makes a file
        { aiff, 48000.0, 48000.0, 24, 20000, 8.0, 8.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (c.formatId == aiff ? "AIFF" : "WAV") << " " << c.engineRate << " -> "
                                         << c.exportRate << " " << c.bits << " bit, " << c.recorded << " samples, tail " << c.tail);
        ExportRig rig (c.engineRate);
        ScratchFolder folder;
        rig.putConstant (0, 0, c.recorded, 0.25f, -0.25f);

        const auto target = folder.file (c.formatId == aiff ? "mix.aiff" : "mix.wav");
        ASSERT_EQ (rig->exportMix (target, request (c.formatId, c.exportRate, c.bits, c.tail)), juce::String());

        const auto frames = expectedFrames (c);
        const auto magic = contentsOf (target);
        ASSERT_GE (magic.getSize(), 12u);
        const auto head = juce::String::fromUTF8 (static_cast<const char*> (magic.getData()), 4);
        EXPECT_EQ (head, c.formatId == aiff ? "FORM" : "RIFF");

        const auto viaJuce = readWithJuce (target);
        ASSERT_TRUE (viaJuce.has_value());
        EXPECT_EQ (viaJuce->rate, c.exportRate);
        EXPECT_EQ (viaJuce->channels, 2);
        EXPECT_EQ (viaJuce->bits, c.bits);
        EXPECT_EQ (viaJuce->frames(), frames);

        EXPECT_EQ (soxInfo (target, "-t"), c.formatId == aiff ? "aiff" : "wav");
        EXPECT_EQ (soxInfo (target, "-r").getDoubleValue(), c.exportRate);
        EXPECT_EQ (soxInfo (target, "-c").getIntValue(), 2);
        EXPECT_EQ (soxInfo (target, "-b").getIntValue(), c.bits);
        EXPECT_EQ (soxInfo (target, "-s").getLargeIntValue(), frames);

        // The tape ends where it was recorded: the rest of the file is silent tail.
        const auto tapeEnd = (int64_t) std::ceil ((double) c.recorded * c.exportRate / c.engineRate);
        for (auto i = tapeEnd + 1; i < frames; ++i)
        {
            ASSERT_EQ (viaJuce->samples[0][(size_t) i], 0.0f) << i;
            ASSERT_EQ (viaJuce->samples[1][(size_t) i], 0.0f) << i;
        }
        if (c.recorded > 2)
        {
            EXPECT_NEAR (viaJuce->samples[0][0], 0.25f, 1.0e-4f);
            EXPECT_NEAR (viaJuce->samples[1][0], -0.25f, 1.0e-4f);
        }
    }
}

TEST (MixExportFile, ReplacesAnExistingFileWholeAndLeavesNothingElse)
{
    ExportRig rig (48000.0);
    ScratchFolder folder;
    rig.putOnTape (0, 0, 30000, [] (int64_t p) { return 0.3f * (float) std::sin (0.01 * (double) p); },
                   [] (int64_t p) { return 0.2f * (float) std::cos (0.013 * (double) p); });
    const auto req = request (wav, 48000.0, 24, 1.0);

    const auto fresh = folder.file ("fresh.wav");
    ASSERT_EQ (rig->exportMix (fresh, req), juce::String());

    // A larger file in the way: none of it may survive.
    const auto target = folder.file ("mix.wav");
    juce::MemoryBlock junk (fresh.getSize() * 3, false);
    for (size_t i = 0; i < junk.getSize(); ++i)
        junk[i] = (char) (i * 7 + 3);
    ASSERT_TRUE (target.replaceWithData (junk.getData(), junk.getSize()));

    ASSERT_EQ (rig->exportMix (target, req), juce::String());
    EXPECT_TRUE (contentsOf (target) == contentsOf (fresh));
    EXPECT_EQ (namesIn (folder.path()), "fresh.wav, mix.wav");
}

// The settings store codes the format 1 = WAV, 2 = AIFF and an export request 1 = AIFF:
// a stored choice reaches the file only through the conversion.
TEST (MixExportFile, StoredFormatChoiceIsTheFormatOfTheFile)
{
    struct FormatCase
    {
        int storedFormatId;
        ExportFormat format;
        const char* magic;
    };
    const FormatCase cases[] {
        { 1, ExportFormat::wav, "RIFF" },
        { 2, ExportFormat::aiff, "FORM" },
        { 0, ExportFormat::wav, "RIFF" }, // anything but 2 is stored as WAV
        { 7, ExportFormat::wav, "RIFF" },
    };

    ExportRig rig (48000.0);
    rig.putConstant (0, 0, 1000, 0.25f, -0.25f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.storedFormatId);
        ScratchFolder folder;
        ExportSettings stored;
        stored.formatId = c.storedFormatId;
        stored.tailSeconds = 0.0;

        EXPECT_EQ (storedExportFormat (c.storedFormatId), c.format);
        const auto request = toExportRequest (stored);
        EXPECT_EQ (requestedExportFormat (request.formatId), c.format);
        EXPECT_EQ (request.formatId, c.format == ExportFormat::aiff ? aiff : wav);
        EXPECT_EQ (storedExportFormat (storedFormatId (c.format)), c.format);
        EXPECT_EQ (requestedExportFormat (requestFormatId (c.format)), c.format);

        const auto target = folder.file ("mix");
        ASSERT_EQ (rig->exportMix (target, request), juce::String());
        const auto bytes = contentsOf (target);
        ASSERT_GE (bytes.getSize(), 4u);
        EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), 4), c.magic);
    }
}
