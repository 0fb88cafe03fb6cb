// What the faces paint behind the controls: every face type drawn without a negative or
// non-numeric shape, the pixels that carry meaning, the moving pictures, and renders to look at.
#include "chain_panel/ChainPanelProbe.h"
#include "chain_panel/CheckingContext.h"

#include "theme/AppColours.h"
#include "views/chain/ChainGeometry.h"
#include "views/chain/ModuleFaceGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr int compressor = 3, chorus = 9, phaser = 10, spectrum = 11, unknown = 13;

struct Painted
{
    juce::Image image;
    std::vector<std::string> faults;
    int shapes = 0, glyphRuns = 0;
};

// The content's own painting and the faces', without the controls over them.
Painted paintFaces (ChainPanelProbe& probe)
{
    auto& content = probe.content();
    Painted painted;
    painted.image = juce::Image (juce::Image::ARGB, std::max (1, content.getWidth()), std::max (1, content.getHeight()), true,
                                 juce::SoftwareImageType());
    CheckingContext context (painted.image);
    {
        juce::Graphics g (context);
        content.paint (g);
        for (auto slot : probe.panel.getActiveSlots())
        {
            auto& face = probe.face (slot);
            const juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (face.getBounds()); // as JUCE clips a child
            g.setOrigin (face.getPosition());
            face.paint (g);
        }
    }
    painted.faults = context.faults;
    painted.shapes = context.shapes;
    painted.glyphRuns = context.glyphRuns;
    return painted;
}

// The content with its controls, as the window shows it.
juce::Image snapshotOf (ChainPanelProbe& probe)
{
    return probe.content().createComponentSnapshot (probe.content().getLocalBounds(), true);
}

// The slot's analyser fed one buffer of a signal (at 48 kHz): its bands as the audio thread
// leaves them.
void analyse (EffectChainState& chain, int slot, float (*signal) (int sample))
{
    auto& analyser = chain.analyserStates[(size_t) slot];
    analyser.reset();
    for (int i = 0; i < AnalyserState::fftSize; ++i)
    {
        analyser.process (0, signal (i), 48000.0);
        analyser.process (1, signal (i), 48000.0);
    }
}

// A loud click in the middle of the buffer: every band at full scale.
float click (int sample)
{
    return sample == AnalyserState::fftSize / 2 ? 1000.0f : 0.0f;
}

float silence (int)
{
    return 0.0f;
}

// A low note, a quieter high one and a faint hiss: a spectrum with some shape.
float music (int sample)
{
    const auto t = (float) sample / 48000.0f;
    const auto hiss = 0.004f * std::sin (12345.678f * (float) (sample * sample % 977));
    return 0.6f * std::sin (juce::MathConstants<float>::twoPi * 110.0f * t)
         + 0.05f * std::sin (juce::MathConstants<float>::twoPi * 2500.0f * t) + hiss;
}

void setMeters (EffectChainState& chain, int slot, float input, float output)
{
    chain.slotInputMeter[(size_t) slot].store (input);
    chain.slotOutputMeter[(size_t) slot].store (output);
}

} // namespace

// Every face type (and one the panel does not know) on PRE-TAPE and on a send, at the
// window's height and squeezed to 30 px, with silent, full, bypassed and broken readings:
// nothing drawn has a negative size or a coordinate that is not a number.
TEST_F (ChainPanelTest, EveryFaceDrawsOnlyRealShapes)
{
    struct Reading
    {
        const char* what;
        float meter;
        float (*signal) (int);
        bool bypassed;
        bool brokenValues; // knobs and the Filter amount not numbers either
    };
    const Reading readings[] = {
        { "silent", 0.0f, silence, false, false },
        { "full", 1.0f, click, false, false },
        { "bypassed", 1.0f, click, true, false },
        { "broken", notANumber, click, false, true },
    };

    for (bool preTape : { true, false })
        for (int panelHeight : { 236, 58 }) // content 208 and 30 px high
            for (int type = 1; type <= unknown; ++type)
                for (const auto& reading : readings)
                {
                    SCOPED_TRACE (std::string (preTape ? "PRE-TAPE" : "send") + ", type " + std::to_string (type) + ", "
                                  + reading.what + ", panel " + std::to_string (panelHeight));
                    panel->setSize (1072, panelHeight);
                    auto& chain = preTape ? trackChain (0) : sendChain (0);
                    setTypes (chain, { spectrum, type });
                    for (int slot : { 0, 1 })
                    {
                        chain.bypass[(size_t) slot].store (reading.bypassed);
                        setMeters (chain, slot, reading.meter, reading.brokenValues ? infinity : reading.meter);
                        analyse (chain, slot, reading.signal);
                        chain.filterAmount[(size_t) slot].store (reading.brokenValues ? notANumber : 0.3f);
                    }
                    if (preTape)
                        panel->setTrackIndex (0);
                    else
                        panel->setSendIndex (0);

                    if (reading.brokenValues)
                        for (auto* child : probe.content().getChildren())
                            if (auto* slider = dynamic_cast<juce::Slider*> (child))
                                slider->setValue (notANumber, juce::dontSendNotification);

                    const auto painted = paintFaces (probe);
                    for (const auto& fault : painted.faults)
                        ADD_FAILURE() << fault;
                    EXPECT_GT (painted.shapes, 0);
                    EXPECT_GT (painted.glyphRuns, 0);
                }
}

// The frames take the accent: the track's colour on PRE-TAPE, white on a send; a meter fills
// its bar in the accent; an unknown type gets a frame and no title; the add button's outline
// stands where the button is.
TEST_F (ChainPanelTest, FacesShowWhatTheyRead)
{
    setTypes (trackChain (0), { compressor, unknown });
    setMeters (trackChain (0), 0, 1.0f, 0.0f);
    panel->setTrackIndex (0);
    const auto accent = panel->getAccentColour();
    ASSERT_NE (accent, AppColours::white);

    auto painted = paintFaces (probe);
    auto pixel = [&painted] (int x, int y) { return painted.image.getPixelAt (x, y); };
    EXPECT_EQ (pixel (0, 100), accent) << "the input strip's frame";
    const auto face = probe.faceBounds (0);
    ASSERT_EQ (face.getX(), 130);
    EXPECT_EQ (pixel (130, 100), accent) << "a one-pixel frame on whole pixels";
    EXPECT_EQ (pixel (129, 100), AppColours::background);
    EXPECT_EQ (pixel (face.getRight() - 1, 100), accent);

    // Input meter full, output silent: fills 136 px up from 2 px above the bars' bottom at 44 + 140.
    EXPECT_EQ (pixel (face.getX() + 15, 44 + 70), accent);
    EXPECT_EQ (pixel (face.getX() + 15, 44 + 4), accent);
    EXPECT_EQ (pixel (face.getRight() - 15, 44 + 70), AppColours::background);

    // The unknown type: its frame, nothing in its title row.
    const auto other = probe.faceBounds (1);
    EXPECT_EQ (pixel (other.getX(), 100), accent);
    for (int x = other.getX() + 26; x < other.getRight() - 38; ++x)
        ASSERT_EQ (pixel (x, 19), AppColours::background) << "x " << x;
    for (int y = 30; y < other.getBottom() - 10; ++y)
        ASSERT_EQ (pixel (other.getCentreX(), y), AppColours::background) << "y " << y;

    // The add outline is faint, around the add button.
    const auto add = probe.addModuleButton().getBounds();
    EXPECT_EQ (add.getX(), other.getRight() + 10);
    const auto outline = pixel (add.getX(), add.getCentreY()).getBrightness();
    EXPECT_GT (outline, 0.05f);
    EXPECT_LT (outline, 0.25f);

    // On a send: no input strip, white frames from x 0.
    setTypes (sendChain (1), { compressor });
    panel->setSendIndex (1);
    painted = paintFaces (probe);
    EXPECT_EQ (pixel (0, 100), AppColours::white);
    EXPECT_EQ (pixel (15, 44 + 70), AppColours::background) << "a silent meter";
}

// All bands at full scale draw the curve 8 px under the box's top and fill the area under it
// faintly; a bypassed analyser shows only the flat line across the middle.
TEST_F (ChainPanelTest, TheSpectrumShowsItsBandsOrItsBypassLine)
{
    setTypes (sendChain (0), { spectrum });
    analyse (sendChain (0), 0, click);
    panel->setSendIndex (0);
    ASSERT_EQ (engine->getAnalyserBands (panel->getShownChain(), 0)[30], 1.0f);
    const auto box = FaceGeometry::spectrumBox (probe.faceBounds (0));
    ASSERT_EQ (box, juce::Rectangle<int> (14, 64, 420, 128));

    auto painted = paintFaces (probe);
    EXPECT_GT (painted.image.getPixelAt (200, box.getY() + 8).getBrightness(), 0.8f) << "the curve";
    const auto area = painted.image.getPixelAt (201, box.getY() + 40).getBrightness();
    EXPECT_GT (area, 0.1f) << "the area under it";
    EXPECT_LT (area, 0.3f);

    engine->setModuleBypass (ChainHandle::send (0), 0, true);
    panel->refreshFromEngine();
    painted = paintFaces (probe);
    EXPECT_EQ (painted.image.getPixelAt (201, box.getY() + 8), AppColours::background);
    EXPECT_EQ (painted.image.getPixelAt (201, box.getY() + 40), AppColours::background);
    // The flat line lies over the middle grid line, which it brightens.
    const auto line = painted.image.getPixelAt (201, box.getY() + box.getHeight() / 2).getBrightness();
    const auto gridLine = painted.image.getPixelAt (201, box.getY() + 35).getBrightness();
    EXPECT_GT (gridLine, 0.05f);
    EXPECT_GT (line, gridLine + 0.05f);
}

// The EQ sliders draw no groove of their own over the face's guide line: the rail shows
// above the thumb too.
TEST_F (ChainPanelTest, TheEqRailShowsAboveTheThumb)
{
    setTypes (sendChain (0), { 2 });
    panel->setSendIndex (0);
    const auto slider = probe.inContent (probe.eqGainSlider (0, 2));
    ASSERT_EQ (probe.eqGainSlider (0, 2).getValue(), 0.0); // the thumb in the middle
    const auto shown = snapshotOf (probe);
    const auto rail = shown.getPixelAt (slider.getCentreX() - 1, slider.getY() + 14).getBrightness();
    EXPECT_GT (rail, 0.1f);
    EXPECT_LT (rail, 0.3f);
}

// The timer moves the Chorus waves and the Phaser lines: two frames a quarter second apart
// differ in the pictures and nowhere else.
TEST_F (ChainPanelTest, TheModulationPicturesMove)
{
    double nowMs = 1000.0;
    auto clocked = makePanel ([&nowMs] { return nowMs; });
    ChainPanelProbe timed { *clocked };
    setTypes (sendChain (2), { chorus, phaser });
    clocked->setSendIndex (2);

    const auto tickTo = [&] (double ms)
    {
        for (; nowMs < ms; nowMs += 16.0)
            timed.tick();
    };
    tickTo (2000.0); // up to speed
    const auto before = paintFaces (timed).image;
    const auto unchanged = paintFaces (timed).image;
    tickTo (2250.0);
    const auto after = paintFaces (timed).image;
    keepSnapshot (before, "chain-animation-a");
    keepSnapshot (after, "chain-animation-b");

    for (int entry : { 0, 1 })
    {
        const auto face = timed.faceBounds (entry);
        const auto display = FaceGeometry::modulationDisplay (face, face.getX() + 217);
        const juce::Rectangle<int> picture { display.left, display.top - 20, display.width, display.height + 40 };
        EXPECT_EQ (countDifferingPixels (before, unchanged, face), 0) << "entry " << entry;
        EXPECT_GT (countDifferingPixels (before, after, picture), 200) << "entry " << entry;
        EXPECT_EQ (countDifferingPixels (before, after, face.withTrimmedTop (picture.getBottom() + 2)), 0) << "entry " << entry;
    }
}

// Every face with lively values, on PRE-TAPE and on a send: each face stands where the strip's
// layout puts it, its one-pixel frame in the accent on all four sides with the gap clear
// beside it, its title in white inside the title area; of two frames 0.4 s apart only the
// Chorus and Phaser pictures differ. Squeezed to 30 px the frames still stand. Set
// VELLORAN_SNAPSHOT_DIR to keep the renders, the whole strip and each face alone.
TEST_F (ChainPanelTest, FacesDrawTheirFramesAndTitlesInPlaceAndOnlyPicturesMove)
{
    double nowMs = 1000.0;
    auto clocked = makePanel ([&nowMs] { return nowMs; });
    ChainPanelProbe shown { *clocked };
    constexpr int panelWidth = 2400;
    clocked->setSize (panelWidth, 236); // every face in view: no scroll bar

    setTypes (trackChain (1), { 1, 2, 3, 4, 5, 6, 7, 8 });
    setTypes (sendChain (1), { 9, 10, 11, 12, 7, 8, 1, 3 });
    for (auto* chain : { &trackChain (1), &sendChain (1) })
        for (int slot = 0; slot < numSlots; ++slot)
        {
            setMeters (*chain, slot, 0.3f + 0.08f * (float) slot, 0.9f - 0.07f * (float) slot);
            analyse (*chain, slot, music);
        }
    engine->setFilterAmount (ChainHandle::track (1), 0, -0.6f);
    engine->setEqGain (ChainHandle::track (1), 1, 1, 6.5f);
    engine->setEqGain (ChainHandle::track (1), 1, 4, -3.0f);
    engine->setDelaySync (ChainHandle::track (1), 6, false);
    engine->setDelayTime (ChainHandle::track (1), 6, 120.0f);
    engine->setDelayFeedback (ChainHandle::track (1), 6, 0.8f);
    engine->setReverbSize (ChainHandle::track (1), 7, 0.9f);
    engine->setReverbMix (ChainHandle::track (1), 7, 0.7f);
    engine->setChorusDepth (ChainHandle::send (1), 0, 0.4f);
    engine->setPhaserCentre (ChainHandle::send (1), 1, 1800.0f);
    engine->setUtilityBalance (ChainHandle::send (1), 3, -0.35f);

    const auto viewportOf = [] (int panelHeight)
    {
        return juce::Rectangle<int> (panelWidth, panelHeight).reduced (ChainGeometry::panelMargin);
    };

    for (const auto& [send, name] : { std::pair { false, "pre-tape" }, std::pair { true, "send" } })
    {
        SCOPED_TRACE (name);
        if (send)
            clocked->setSendIndex (1);
        else
            clocked->setTrackIndex (1);
        const auto accent = clocked->getAccentColour();
        ASSERT_EQ (accent == AppColours::white, send) << "white frames on a send only";

        const auto types = shown.activeTypes();
        auto viewport = viewportOf (236);
        const auto strip = ChainGeometry::layoutStrip (! send, types, viewport.getWidth(), viewport.getHeight());
        ASSERT_FALSE (strip.scrolls);
        ASSERT_EQ (strip.faceCount, shown.activeCount());

        // Where the Chorus and Phaser pictures move: their display, and as far past it as
        // their lines reach.
        std::vector<juce::Rectangle<int>> pictures;
        for (int entry = 0; entry < strip.faceCount; ++entry)
        {
            const auto type = static_cast<ModuleType> (types[(size_t) entry]);
            if (type != ModuleType::chorus && type != ModuleType::phaser)
                continue;
            const auto face = strip.faces[(size_t) entry];
            const auto mixKnob = ChainGeometry::layoutFace (type, face).controls[4];
            const auto display = FaceGeometry::modulationDisplay (face, mixKnob.getX());
            pictures.push_back (juce::Rectangle<int> (display.left, display.top, display.width, display.height)
                                    .expanded (8)
                                    .getIntersection (face));
        }
        EXPECT_EQ ((int) pictures.size(), send ? 2 : 0);

        // Two frames, the second 0.4 s after the first.
        std::array<juce::Image, 2> frames;
        for (const auto* frame : { "", "-b" })
        {
            for (const auto until = nowMs + 400.0; nowMs < until; nowMs += 16.0)
                shown.tick();
            const auto image = snapshotOf (shown);
            frames[*frame == 0 ? 0 : 1] = image;
            keepSnapshot (image, juce::String ("faces-") + name + (*frame == 0 ? "-a" : "-b"));
            for (int entry = 0; entry < shown.activeCount(); ++entry)
            {
                const auto face = shown.faceBounds (entry);
                const auto title = moduleTypeName (static_cast<ModuleType> (shown.activeTypes()[(size_t) entry]));
                keepSnapshot (image.getClippedImage (face.expanded (2).getIntersection (image.getBounds())),
                              "face-" + title.removeCharacters (" ") + frame);
            }
        }

        const auto& image = frames[0];
        const auto pixel = [&image] (int x, int y) { return image.getPixelAt (x, y); };
        for (int entry = 0; entry < strip.faceCount; ++entry)
        {
            const auto face = strip.faces[(size_t) entry];
            SCOPED_TRACE ("face " + std::to_string (entry) + " at x " + std::to_string (face.getX()));
            ASSERT_EQ (shown.faceBounds (entry), face);

            EXPECT_EQ (pixel (face.getX(), face.getCentreY()), accent) << "left edge";
            EXPECT_EQ (pixel (face.getRight() - 1, face.getCentreY()), accent) << "right edge";
            EXPECT_EQ (pixel (face.getCentreX(), face.getY()), accent) << "top edge";
            EXPECT_EQ (pixel (face.getCentreX(), face.getBottom() - 1), accent) << "bottom edge";
            if (face.getX() > 0)
            {
                EXPECT_EQ (pixel (face.getX() - 1, face.getCentreY()), AppColours::background) << "the gap before";
            }
            EXPECT_EQ (pixel (face.getRight(), face.getCentreY()), AppColours::background) << "the gap after";

            // The title: glyphs inside its area, white (thin strokes, so grey where they cover
            // part of a pixel, never the accent's hue), and nothing but black between its area
            // and the close button.
            const auto titleArea = FaceGeometry::titleArea (face);
            int lit = 0;
            juce::Colour brightest = AppColours::background;
            for (int y = titleArea.getY(); y < titleArea.getBottom(); ++y)
                for (int x = titleArea.getX(); x < titleArea.getRight(); ++x)
                {
                    const auto shade = pixel (x, y);
                    lit += shade.getBrightness() > 0.3f ? 1 : 0;
                    if (shade.getBrightness() > brightest.getBrightness())
                        brightest = shade;
                }
            EXPECT_GT (lit, 10) << "the title's glyphs";
            EXPECT_GT (brightest.getBrightness(), 0.6f) << "the title's brightest pixel";
            EXPECT_EQ (brightest.getRed(), brightest.getBlue()) << "a white title: " << brightest.toDisplayString (false);
            EXPECT_EQ (brightest.getGreen(), brightest.getBlue()) << "a white title: " << brightest.toDisplayString (false);
            const auto beyondTitle = juce::Rectangle<int>::leftTopRightBottom (
                titleArea.getRight(), titleArea.getY(), ChainGeometry::layoutFace (static_cast<ModuleType> (types[(size_t) entry]), face)
                                                            .close.getX(),
                titleArea.getBottom());
            for (int y = beyondTitle.getY(); y < beyondTitle.getBottom(); ++y)
                for (int x = beyondTitle.getX(); x < beyondTitle.getRight(); ++x)
                    ASSERT_EQ (pixel (x, y), AppColours::background) << "x " << x << ", y " << y;
        }

        const auto inAPicture = [&pictures] (int x, int y)
        {
            return std::any_of (pictures.begin(), pictures.end(), [x, y] (auto area) { return area.contains (x, y); });
        };
        int stillOutside = 0, differingOutside = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (! inAPicture (x, y))
                {
                    ++stillOutside;
                    differingOutside += frames[0].getPixelAt (x, y) != frames[1].getPixelAt (x, y) ? 1 : 0;
                }
        EXPECT_GT (stillOutside, image.getWidth() * image.getHeight() / 2);
        EXPECT_EQ (differingOutside, 0) << "pixels outside the moving pictures";
        for (const auto& picture : pictures)
            EXPECT_GT (countDifferingPixels (frames[0], frames[1], picture), 200) << "picture at x " << picture.getX();

        clocked->setSize (panelWidth, 58);
        const auto squeezed = snapshotOf (shown);
        keepSnapshot (squeezed, juce::String ("faces-") + name + "-30px");
        viewport = viewportOf (58);
        const auto small = ChainGeometry::layoutStrip (! send, types, viewport.getWidth(), viewport.getHeight());
        ASSERT_EQ (small.height, 30);
        // At 30 px the corners' arcs meet within a pixel of the edge's middle, which the
        // line then covers a shade under fully.
        const auto nearAccent = [&accent] (juce::Colour edge)
        {
            return std::abs (edge.getRed() - accent.getRed()) <= 8 && std::abs (edge.getGreen() - accent.getGreen()) <= 8
                && std::abs (edge.getBlue() - accent.getBlue()) <= 8;
        };
        for (int entry = 0; entry < small.faceCount; ++entry)
        {
            const auto face = small.faces[(size_t) entry];
            EXPECT_EQ (shown.faceBounds (entry), face);
            const auto edge = squeezed.getPixelAt (face.getX(), face.getCentreY());
            EXPECT_TRUE (nearAccent (edge)) << "30 px: face " << entry << "'s left edge is " << edge.toDisplayString (false);
            EXPECT_EQ (squeezed.getPixelAt (face.getRight(), face.getCentreY()), AppColours::background) << "30 px: after face " << entry;
        }
        EXPECT_TRUE (paintFaces (shown).faults.empty());
        clocked->setSize (panelWidth, 236);
    }
}
