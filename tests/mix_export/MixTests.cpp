// What the exported file holds: the mixer's faders, balance, mute, solo and send levels
// applied to a known tape, send returns rendered at the export rate, and tape resampled
// to the export rate without a change of pitch or duration.
#include "engine/MixerLaw.h"
#include "mix_export/ExportRig.h"

#include <bit>
#include <limits>

using namespace mixexport;

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

// Distinct, small values per track, channel and position, so that a wrong gain, side,
// track or offset shows.
float tapeLeft (int k, int64_t p) { return 0.04f * (float) (k + 1) + 0.003f * (float) (p % 7); }
float tapeRight (int k, int64_t p) { return -0.03f * (float) (k + 1) + 0.002f * (float) (p % 5); }

struct MixerCase
{
    const char* name;
    std::array<float, 4> volumeDb;
    std::array<float, 4> pan;
    std::array<bool, 4> muted;
    int solo;
    int monitorOffTrack;
    std::array<std::array<float, 3>, 4> sendLevels;
    bool analyserOnSend2;
};

// The mix by its formulas: fader 10^(dB/20), balance attenuating the far side, audible
// tracks summed, and each send's input (the empty or analyser-only chains pass it
// unchanged) returned at full level.
std::array<double, 2> expectedFrame (const MixerCase& c, int64_t p)
{
    std::array<double, 2> mix {};
    std::array<std::array<double, 2>, 4> out {};
    for (int k = 0; k < 4; ++k)
    {
        const bool audible = (c.solo < 0 || c.solo == k) && ! c.muted[(size_t) k];
        if (! audible)
            continue;
        const double g = std::pow (10.0, c.volumeDb[(size_t) k] / 20.0);
        double L = g * tapeLeft (k, p), R = g * tapeRight (k, p);
        const double q = c.pan[(size_t) k];
        if (q < 0.0)
            R *= 1.0 + q;
        if (q > 0.0)
            L *= 1.0 - q;
        out[(size_t) k] = { L, R };
        mix[0] += L;
        mix[1] += R;
    }
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 4; ++k)
            for (int side = 0; side < 2; ++side)
                mix[(size_t) side] += c.sendLevels[(size_t) k][(size_t) j] * out[(size_t) k][(size_t) side];
    return mix;
}

void applyMixer (TapeEngine& engine, const MixerCase& c)
{
    for (int k = 0; k < 4; ++k)
    {
        engine.setVolumeDb (k, c.volumeDb[(size_t) k]);
        engine.setPan (k, c.pan[(size_t) k]);
        engine.setMuted (k, c.muted[(size_t) k]);
        for (int j = 0; j < 3; ++j)
            engine.setSendLevel (k, j, c.sendLevels[(size_t) k][(size_t) j]);
    }
    if (c.solo >= 0)
        engine.setSolo (c.solo, true);
    if (c.monitorOffTrack >= 0)
        engine.setMonitorMode (c.monitorOffTrack, MonitorMode::off);
    if (c.analyserOnSend2)
        engine.addModule (ChainHandle::send (1), ModuleType::spectrumAnalyzer);
}

constexpr std::array<std::array<float, 3>, 4> noSends {};
const MixerCase mixerCases[] = {
    { "unity", { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { false, false, false, false }, -1, -1, noSends, false },
    { "faders and balance", { -6, 0, 3.5f, -24 }, { -0.5f, 1, 0.25f, -1 }, { false, false, false, false }, -1, -1, noSends, false },
    { "mutes, monitor off still exported", { 0, -3, 0, 2 }, { 0, 0.5f, 0, 0 }, { false, true, false, true }, -1, 0, noSends, false },
    { "solo with sends on the others", { 0, 0, -12, 0 }, { 0, 0, 0.3f, 0 },
      { false, false, false, false }, 2, -1, { { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 0 }, { 0, 0, 1 } } }, false },
    { "send levels, analyser on a send", { -2, 0, 0, 0 }, { 0.4f, 0, -0.2f, 0 },
      { false, false, false, false }, -1, -1, { { { 0.5f, 0, 0 }, { 0, 0, 0 }, { 0, 1, 0 }, { 0.25f, 0, 0.75f } } }, true },
    { "solo of a muted track", { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { false, true, false, false }, 1, -1, noSends, false },
};

constexpr int64_t mixedLength = 3000;

// Every track's distinct tape over the first mixedLength samples, and the case's mixer.
void setUpMix (ExportRig& rig, const MixerCase& c)
{
    for (int k = 0; k < 4; ++k)
        rig.putOnTape (k, 0, mixedLength, [k] (int64_t p) { return tapeLeft (k, p); }, [k] (int64_t p) { return tapeRight (k, p); });
    applyMixer (*rig, c);
}

// Index of the largest magnitude in [from, to).
int64_t loudestFrame (const std::vector<float>& x, int64_t from, int64_t to)
{
    int64_t best = from;
    for (auto i = from; i < to; ++i)
        if (std::abs (x[(size_t) i]) > std::abs (x[(size_t) best]))
            best = i;
    return best;
}
} // namespace

TEST (MixExportMix, FollowsFadersBalanceMuteSoloAndSends)
{
    constexpr int64_t length = mixedLength;
    for (const auto& c : mixerCases)
    {
        SCOPED_TRACE (c.name);
        ExportRig rig (48000.0);
        ScratchFolder folder;
        setUpMix (rig, c);

        const auto target = folder.file ("mix.wav");
        ASSERT_EQ (rig->exportMix (target, request (wav, 48000.0, 24, 0.0)), juce::String());

        for (const auto& audio : { readWithJuce (target), readWithSox (target) })
        {
            ASSERT_TRUE (audio.has_value());
            ASSERT_EQ (audio->frames(), length);
            for (int64_t p = 0; p < length; ++p)
            {
                const auto e = expectedFrame (c, p);
                ASSERT_NEAR (audio->samples[0][(size_t) p], e[0], 2.0e-6) << "left at " << p;
                ASSERT_NEAR (audio->samples[1][(size_t) p], e[1], 2.0e-6) << "right at " << p;
            }
        }
    }
}

// The exported file is the mix that was heard: played back through the device callback
// and exported as 32-bit float, every frame is the same number.
TEST (MixExportMix, EqualsWhatPlaybackLetTheDeviceHear)
{
    constexpr int64_t length = mixedLength;
    constexpr int block = 512;
    for (const auto& c : mixerCases)
    {
        // A track with monitor OFF is exported but not heard, by design.
        if (c.monitorOffTrack >= 0)
            continue;
        SCOPED_TRACE (c.name);
        ExportRig rig (48000.0);
        ScratchFolder folder;
        setUpMix (rig, c);

        const auto target = folder.file ("mix.wav");
        ASSERT_EQ (rig->exportMix (target, request (wav, 48000.0, 32, 0.0)), juce::String());
        const auto exported = readWithJuce (target);
        ASSERT_TRUE (exported.has_value());
        ASSERT_EQ (exported->frames(), length);

        rig->startTransport();
        std::vector<float> heard[2];
        CallbackBuffers buffers (2, 2, block);
        while ((int64_t) heard[0].size() < length)
        {
            buffers.run (*rig);
            for (int side = 0; side < 2; ++side)
                heard[side].insert (heard[side].end(), buffers.outputChannel (side).begin(), buffers.outputChannel (side).end());
        }

        for (int64_t p = 0; p < length; ++p)
        {
            ASSERT_EQ (exported->samples[0][(size_t) p], heard[0][(size_t) p]) << "left at " << p;
            ASSERT_EQ (exported->samples[1][(size_t) p], heard[1][(size_t) p]) << "right at " << p;
        }
    }
}

// The export renders a block at a time and reads tape a span at a time. It must write,
// bit for bit, the mix that its steps give frame by frame: each audible track read by
// readTapeInterpolated at frame x step through fader and balance, each send's input
// through its own copy of the send chain one frame at a time, the sums in the live mix's
// order. A send that only a muted track feeds is left out, which must change nothing.
TEST (MixExportMix, EqualsTheMixRenderedFrameByFrame)
{
    struct RateCase
    {
        double device, file;
    };
    for (const auto rates : { RateCase { 48000.0, 48000.0 }, RateCase { 44100.0, 48000.0 }, RateCase { 48000.0, 44100.0 } })
    {
        SCOPED_TRACE (juce::String (rates.device) + " -> " + juce::String (rates.file));
        ExportRig rig (rates.device);
        ScratchFolder folder;
        const auto length = (int64_t) (1.3 * rates.device); // across several chunks
        for (int k = 0; k < 4; ++k)
            rig.putOnTape (
                k, 0, length, [k] (int64_t p) { return (float) (0.3 * std::sin (0.0123 * (k + 1) * (double) p)); },
                [k] (int64_t p) { return (float) (0.2 * std::sin (0.0071 * (k + 2) * (double) p) + (p % 97 == 0 ? 0.5 : 0.0)); });

        const float volume[] = { -3.0f, 0.0f, 2.0f, -6.0f };
        const float pan[] = { -0.5f, 0.3f, 0.0f, 1.0f };
        for (int k = 0; k < 4; ++k)
        {
            rig->setVolumeDb (k, volume[k]);
            rig->setPan (k, pan[k]);
            rig->setSendLevel (k, 0, 0.2f * (float) (k + 1));
            rig->setSendLevel (k, 1, k % 2 == 0 ? 0.6f : 0.0f);
        }
        rig->setMuted (3, true);
        rig->setSendLevel (3, 2, 1.0f); // SEND 3 is fed by the muted track only
        for (const auto type : { ModuleType::compressor, ModuleType::reverb, ModuleType::chorus, ModuleType::spectrumAnalyzer })
            rig->addModule (ChainHandle::send (0), type);
        for (const auto type : { ModuleType::filter, ModuleType::delay, ModuleType::phaser, ModuleType::limiter })
            rig->addModule (ChainHandle::send (1), type);
        for (const auto type : { ModuleType::utility, ModuleType::saturation, ModuleType::eq, ModuleType::noiseGate })
            rig->addModule (ChainHandle::send (2), type);
        rig->setDelaySync (ChainHandle::send (1), 1, false);
        rig->setDelayTime (ChainHandle::send (1), 1, 123.0f);
        rig->setUtilityGain (ChainHandle::send (2), 0, 12.0f);

        const auto target = folder.file ("mix.wav");
        ASSERT_EQ (rig->exportMix (target, request (wav, rates.file, 32, 0.7)), juce::String());
        const auto exported = readWithJuce (target);
        ASSERT_TRUE (exported.has_value());

        // The reference: the export's steps, one frame at a time.
        auto copies = std::make_unique<std::array<SendBus, 3>>();
        for (int j = 0; j < 3; ++j)
            (*copies)[(size_t) j].chain.makeOfflineCopyOf (rig->sends[(size_t) j].chain, rates.file);
        const auto frames = (int64_t) std::ceil (((double) length / rates.device + 0.7) * rates.file);
        ASSERT_EQ (exported->frames(), frames);
        const auto step = rates.device / rates.file;
        int64_t loud = 0;
        for (int64_t f = 0; f < frames; ++f)
        {
            mixerLaw::StereoSample trackOut[4], sum;
            for (int k = 0; k < 3; ++k) // track 3 is muted
            {
                const auto x = (double) f * step;
                trackOut[k] = mixerLaw::stripOutput ({ rig->readTapeInterpolated (k, 0, x), rig->readTapeInterpolated (k, 1, x) },
                                                     mixerLaw::faderGain (volume[k]), pan[k]);
                sum.left += trackOut[k].left;
                sum.right += trackOut[k].right;
            }
            for (int j = 0; j < 3; ++j)
            {
                mixerLaw::StereoSample in;
                for (int k = 0; k < 4; ++k)
                    mixerLaw::feedSend (in, trackOut[k], rig->getSendLevel (k, j));
                rig->runSendChain ((*copies)[(size_t) j].chain, in.left, in.right, rates.file);
                sum.left += in.left;
                sum.right += in.right;
            }
            const float expected[] = { mixerLaw::finiteOrZero (sum.left), mixerLaw::finiteOrZero (sum.right) };
            for (int side = 0; side < 2; ++side)
                ASSERT_EQ (std::bit_cast<uint32_t> (exported->samples[(size_t) side][(size_t) f]), std::bit_cast<uint32_t> (expected[side]))
                    << "frame " << f << ", side " << side << ": " << exported->samples[(size_t) side][(size_t) f] << " for " << expected[side];
            loud += std::abs (expected[0]) > 0.01f ? 1 : 0;
        }
        EXPECT_GT (loud, frames / 2) << "the comparison saw a mix, not silence";
    }
}

TEST (MixExportMix, DelayOnASendEchoesAtItsTimeAtTheExportRate)
{
    struct EchoCase
    {
        double engineRate, exportRate;
        float delayMs;
    };
    const EchoCase cases[] = {
        { 48000.0, 48000.0, 380.0f },
        { 44100.0, 48000.0, 380.0f },
        { 48000.0, 44100.0, 380.0f },
        { 44100.0, 48000.0, 1990.0f }, // longer than a buffer sized for two seconds at 44.1 kHz holds at 48 kHz
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.engineRate << " -> " << c.exportRate << ", " << c.delayMs << " ms");
        ExportRig rig (c.engineRate);
        ScratchFolder folder;

        // One impulse at 0.1 s, which falls on a whole frame at either rate; it is the
        // last recorded sample, so the echo sounds in the tail.
        const auto impulseAt = (int64_t) (c.engineRate / 10.0);
        rig.putConstant (0, impulseAt, 1, 0.5f, 0.5f);
        rig->setSendLevel (0, 0, 1.0f);
        const auto slot = rig->addModule (ChainHandle::send (0), ModuleType::delay);
        ASSERT_EQ (slot, 0);
        rig->setDelaySync (ChainHandle::send (0), slot, false);
        rig->setDelayTime (ChainHandle::send (0), slot, c.delayMs);
        rig->setDelayFeedback (ChainHandle::send (0), slot, 0.0f);
        rig->setDelayMix (ChainHandle::send (0), slot, 0.5f);

        const auto target = folder.file ("echo.wav");
        ASSERT_EQ (rig->exportMix (target, request (wav, c.exportRate, 24, 4.0)), juce::String());

        const auto frame = (int64_t) (c.exportRate / 10.0);
        const auto echo = frame + (int64_t) std::lround (c.delayMs / 1000.0 * c.exportRate);
        for (const auto& audio : { readWithJuce (target), readWithSox (target) })
        {
            ASSERT_TRUE (audio.has_value());
            for (int side = 0; side < 2; ++side)
            {
                const auto& x = audio->samples[(size_t) side];
                // The dry impulse plus the delay's dry share, then its wet share one delay later.
                EXPECT_NEAR (x[(size_t) frame], 0.5 + 0.5 * 0.5, 1.0e-4);
                EXPECT_EQ (loudestFrame (x, frame + 3, audio->frames()), echo);
                EXPECT_NEAR (x[(size_t) echo], 0.5 * 0.5, 1.0e-4);
            }
        }
    }
}

TEST (MixExportMix, ReverbOnASendRingsOutInTheTail)
{
    ExportRig rig (48000.0);
    ScratchFolder folder;
    rig.putConstant (2, 0, 2400, 0.5f, -0.5f);
    rig->addModule (ChainHandle::send (2), ModuleType::reverb);
    rig->setReverbMix (ChainHandle::send (2), 0, 1.0f);

    const auto tailEnergy = [&] (float level)
    {
        rig->setSendLevel (2, 2, level);
        const auto target = folder.file ("reverb.wav");
        EXPECT_EQ (rig->exportMix (target, request (wav, 48000.0, 24, 1.0)), juce::String());
        const auto audio = readWithJuce (target);
        double energy = 0.0;
        for (auto i = (size_t) 2401; i < (size_t) audio->frames(); ++i)
            energy += (double) audio->samples[0][i] * audio->samples[0][i] + (double) audio->samples[1][i] * audio->samples[1][i];
        return energy;
    };

    EXPECT_EQ (tailEnergy (0.0f), 0.0);
    EXPECT_GT (tailEnergy (1.0f), 1.0e-3);
}

TEST (MixExportMix, ResamplingKeepsPitchAndDuration)
{
    // Two seconds of a 1 kHz tone on 44.1 kHz tape, exported at 48 kHz.
    ExportRig rig (44100.0);
    ScratchFolder folder;
    const auto tone = [] (int64_t p) { return 0.5f * (float) std::sin (2.0 * pi * 1000.0 * (double) p / 44100.0); };
    rig.putOnTape (1, 0, 88200, tone, tone);

    const auto target = folder.file ("tone.aiff");
    ASSERT_EQ (rig->exportMix (target, request (aiff, 48000.0, 24, 0.0)), juce::String());

    for (const auto& audio : { readWithJuce (target), readWithSox (target) })
    {
        ASSERT_TRUE (audio.has_value());
        ASSERT_EQ (audio->frames(), 96000); // still two seconds

        // Rising zero crossings, placed between samples by linear interpolation.
        const auto& x = audio->samples[0];
        std::vector<double> crossings;
        for (size_t i = 1; i < x.size(); ++i)
            if (x[i - 1] < 0.0f && x[i] >= 0.0f)
                crossings.push_back ((double) (i - 1) + (double) x[i - 1] / ((double) x[i - 1] - (double) x[i]));
        ASSERT_GT (crossings.size(), 1000u);
        const auto frequency = (double) (crossings.size() - 1) * 48000.0 / (crossings.back() - crossings.front());
        EXPECT_NEAR (frequency, 1000.0, 0.5);

        // And in phase with the tone itself: linear interpolation of a 1 kHz sine at 44.1 kHz
        // stays within (pi f / fs)^2 / 2 of it.
        const auto bound = 0.5 * std::pow (pi * 1000.0 / 44100.0, 2.0) / 2.0 + 1.0e-4;
        for (size_t i = 0; i < x.size() - 2; ++i)
            ASSERT_NEAR (x[i], 0.5 * std::sin (2.0 * pi * 1000.0 * (double) i / 48000.0), bound) << i;
    }
}

TEST (MixExportMix, LeavesTheLiveChainsAlone)
{
    ExportRig rig (44100.0);
    ScratchFolder folder;
    rig.putConstant (0, 0, 4410, 0.5f, 0.5f);
    rig->setSendLevel (0, 0, 1.0f);
    const auto delay = rig->addModule (ChainHandle::send (0), ModuleType::delay);
    const auto reverb = rig->addModule (ChainHandle::send (0), ModuleType::reverb);
    auto& live = rig->sends[0].chain;
    const auto preparedTypes = live.preparedTypes;

    ASSERT_EQ (rig->exportMix (folder.file ("mix.wav"), request (wav, 48000.0, 16, 2.0)), juce::String());

    const auto& d = live.delayStates[(size_t) delay];
    EXPECT_EQ (d.buffer.getNumSamples(), 88200) << "still sized for the device rate";
    EXPECT_EQ (d.writePosition, 0);
    for (int c = 0; c < d.buffer.getNumChannels(); ++c)
        for (int i = 0; i < d.buffer.getNumSamples(); ++i)
            ASSERT_EQ (d.buffer.getSample (c, i), 0.0f);
    EXPECT_EQ (live.reverbStates[(size_t) reverb].preparedRate, 44100.0);
    EXPECT_EQ (live.preparedTypes, preparedTypes);
    for (int s = 0; s < numSlots; ++s)
    {
        EXPECT_EQ (live.blockInputPeak[(size_t) s], 0.0f) << s;
        EXPECT_EQ (live.blockOutputPeak[(size_t) s], 0.0f) << s;
    }
}

TEST (MixExportMix, NonFiniteSamplesAreWrittenAsSilence)
{
    ExportRig rig (48000.0);
    ScratchFolder folder;
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> left { 0.5f, std::numeric_limits<float>::quiet_NaN(), 0.25f, 0.25f, inf, -0.125f, -inf, 0.5f, 0.5f };
    const std::vector<float> right { -0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.375f, 0.375f, 0.375f, inf };
    rig.putOnTape (3, 0, (int64_t) left.size(), [&] (int64_t p) { return left[(size_t) p]; },
                   [&] (int64_t p) { return right[(size_t) p]; });

    const auto target = folder.file ("mix.wav");
    ASSERT_EQ (rig->exportMix (target, request (wav, 48000.0, 24, 0.0)), juce::String());

    const auto audio = readWithJuce (target);
    ASSERT_TRUE (audio.has_value());
    ASSERT_EQ (audio->frames(), (int64_t) left.size());
    // At the tape's own rate frame i reads sample i, interpolated (after frame 0) towards
    // sample i + 1 by a fraction of 0, which a non-finite neighbour still turns into NaN.
    const auto expected = [] (const std::vector<float>& tape, size_t i)
    {
        const auto next = i > 0 && i + 1 < tape.size() ? tape[i + 1] : 0.0f;
        return std::isfinite (tape[i]) && std::isfinite (next) ? tape[i] : 0.0f;
    };
    for (size_t i = 0; i < left.size(); ++i)
    {
        EXPECT_NEAR (audio->samples[0][i], expected (left, i), 1.0e-6f) << i;
        EXPECT_NEAR (audio->samples[1][i], expected (right, i), 1.0e-6f) << i;
    }
}

TEST (MixExportMix, AMixThatOverflowsIsWrittenAsSilence)
{
    // Finite tape whose sum is not: the writer would clip infinity to full scale.
    ExportRig rig (48000.0);
    ScratchFolder folder;
    rig.putConstant (0, 0, 100, 0.5f, 2.0e38f);
    rig.putConstant (1, 0, 100, 0.25f, 2.0e38f);

    const auto target = folder.file ("mix.wav");
    ASSERT_EQ (rig->exportMix (target, request (wav, 48000.0, 16, 0.0)), juce::String());

    const auto audio = readWithSox (target);
    ASSERT_TRUE (audio.has_value());
    ASSERT_EQ (audio->frames(), 100);
    for (size_t i = 0; i < 99; ++i)
    {
        ASSERT_NEAR (audio->samples[0][i], 0.75f, 1.0e-4f) << i;
        ASSERT_EQ (audio->samples[1][i], 0.0f) << i;
    }
}
