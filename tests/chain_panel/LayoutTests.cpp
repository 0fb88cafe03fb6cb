// Where the faces and their controls sit, and what the panel looks like.
#include "chain_panel/ChainPanelProbe.h"

#include "theme/AppColours.h"
#include "views/chain/ChainColours.h"
#include "views/chain/ChainGeometry.h"
#include "views/chain/ModuleFaceGeometry.h"

#include <cstdlib>
#include <map>

namespace
{
using Rect = juce::Rectangle<int>;
constexpr int allTypes[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };

std::vector<Rect> controlsOf (const ChainGeometry::FaceLayout& face)
{
    return { face.controls.begin(), face.controls.begin() + face.controlCount };
}
} // namespace

// Every control of every face type at the window's content height of 208, the face at the
// content's left edge. Worked out by hand from the face rules: the body is the face less
// 10 px all round (at x 10, y 10, 188 high).
TEST (ChainGeometry, EachFaceTypePlacesItsControls)
{
    struct Row
    {
        int type;
        int width;
        std::vector<Rect> controls; // in the order of ChainGeometry::layoutFace
    };
    const auto knob60 = [] (int x, int y) { return Rect (x, y, 60, 60); };
    const auto knob58 = [] (int x, int y) { return Rect (x, y, 58, 58); };

    std::vector<Rect> eq;
    for (int x : { 22, 65, 108, 151, 194, 237 }) // band centres 31 + 43 k
        eq.push_back ({ x, 44, 18, 80 });        // gain
    for (int x : { 12, 55, 98, 141, 184, 227 })
        eq.push_back ({ x, 140, 38, 38 }); // Q
    for (int x : { 12, 55, 98, 141, 184, 227 })
        eq.push_back ({ x, 178, 38, 20 }); // frequency, clear of the Q knob

    const std::vector<Rect> modulation { knob58 (14, 126), knob58 (81, 126), knob58 (148, 126), knob58 (216, 126),
                                         knob58 (217, 45), { 24, 184, 39, 14 } };
    const Row rows[] = {
        { 1, 166, { { 47, 118, 72, 72 } } },
        { 2, 280, eq },
        { 3, 260, { knob60 (27, 44), knob60 (92, 44), knob60 (61, 122), knob60 (126, 122), { 202, 49, 18, 128 } } },
        { 4, 220, { knob60 (42, 44), knob60 (118, 44), knob60 (42, 122), knob60 (118, 122) } },
        { 5, 150, { knob60 (45, 48), knob60 (45, 126) } },
        { 6, 140, { { 36, 54, 68, 20 }, { 35, 96, 70, 70 } } },
        { 7, 214, { knob58 (13, 128), knob58 (77, 128), knob58 (142, 128), { 27, 186, 32, 14 } } },
        { 8, 214, { knob58 (13, 128), knob58 (77, 128), knob58 (142, 128) } },
        { 9, 290, modulation },
        { 10, 290, modulation },
        { 11, 448, {} },
        { 12, 100, { knob58 (21, 48), knob58 (21, 132) } },
        { 0, 166, {} },
        { 13, 166, {} }, // a type the panel does not know: a face with its frame's controls only
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("type " + std::to_string (row.type));
        const auto type = static_cast<ModuleType> (row.type);
        ASSERT_EQ (ChainGeometry::faceWidth (type), row.width);
        const auto face = ChainGeometry::layoutFace (type, { 0, 0, row.width, 208 });
        EXPECT_EQ (controlsOf (face), row.controls);

        // The title row: the bypass dot, the close cross 28 px left of the right edge, and the
        // handle between them.
        EXPECT_EQ (face.bypass, Rect (10, 14, 10, 10));
        EXPECT_EQ (face.close, Rect (row.width - 28, 11, 18, 18));
        EXPECT_EQ (face.handle, Rect (24, 10, row.width - 60, 28));
    }

    // A face further along moves its controls with it.
    const auto moved = ChainGeometry::layoutFace (ModuleType::utility, { 476, 0, 100, 208 });
    EXPECT_EQ (controlsOf (moved), (std::vector<Rect> { knob58 (497, 48), knob58 (497, 132) }));
}

// A panel squeezed to a 30 px high content: sizes stay fixed and nothing is negative; the
// controls overlap instead.
TEST (ChainGeometry, TinyHeightsGiveNoNegativeSizes)
{
    for (int height : { 30, 1, 0 })
        for (int type = 0; type <= 13; ++type)
        {
            SCOPED_TRACE ("type " + std::to_string (type) + " at " + std::to_string (height));
            const auto t = static_cast<ModuleType> (type);
            const auto face = ChainGeometry::layoutFace (t, { 0, 0, ChainGeometry::faceWidth (t), height });
            for (const auto& r : controlsOf (face))
            {
                EXPECT_GE (r.getWidth(), 0) << r.toString();
                EXPECT_GE (r.getHeight(), 0) << r.toString();
            }
            EXPECT_GE (face.handle.getWidth(), 0);
        }

    // The input strip at 30 px: the title row takes the 10 px there are, the box gets none.
    const auto strip = ChainGeometry::layoutInputStrip (30);
    EXPECT_EQ (strip.sourceBox, Rect (10, 20, 100, 0));
    EXPECT_EQ (strip.gainKnob, Rect (20, 36, 80, 80));
}

// Every face at every height from the main window's 208 (200 under the scroll bar) down to the
// tidy floor: no control's rectangle, the frame's three included, meets another's, so a click
// lands on the control drawn there.
TEST (ChainGeometry, NoTwoControlsOfAFaceOverlap)
{
    for (int type : allTypes)
        for (int height = ChainGeometry::minTidyFaceHeight; height <= 208; ++height)
        {
            const auto t = static_cast<ModuleType> (type);
            const auto face = ChainGeometry::layoutFace (t, { 130, 0, ChainGeometry::faceWidth (t), height });
            auto rects = controlsOf (face);
            rects.insert (rects.end(), { face.bypass, face.close, face.handle });
            for (size_t i = 0; i < rects.size(); ++i)
                for (size_t j = i + 1; j < rects.size(); ++j)
                    EXPECT_FALSE (rects[i].intersects (rects[j]))
                        << "type " << type << " at " << height << ": " << rects[i].toString() << " meets "
                        << rects[j].toString();
        }
}

// A sync button hangs under its time or rate knob, also in the faces over the scroll bar; the
// start size keeps every other place.
TEST (ChainGeometry, SyncButtonsHangUnderTheirKnobs)
{
    struct Row
    {
        int type, height;
        Rect knob, syncButton;
    };
    const Row rows[] = {
        { 7, 208, { 13, 128, 58, 58 }, { 27, 186, 32, 14 } },
        { 7, 200, { 13, 120, 58, 58 }, { 27, 178, 32, 14 } },  // the picture band 8 px shorter
        { 9, 208, { 14, 126, 58, 58 }, { 24, 184, 39, 14 } },
        { 10, 200, { 14, 118, 58, 58 }, { 24, 176, 39, 14 } },
    };
    for (const auto& row : rows)
    {
        const auto type = static_cast<ModuleType> (row.type);
        const auto laid = ChainGeometry::layoutFace (type, { 0, 0, ChainGeometry::faceWidth (type), row.height });
        EXPECT_EQ (laid.controls[0], row.knob) << "type " << row.type << " at " << row.height;
        EXPECT_EQ (laid.controls[(size_t) laid.controlCount - 1], row.syncButton) << "type " << row.type << " at " << row.height;
    }
}

TEST (ChainGeometry, InputStripAtTheWindowsHeight)
{
    const auto strip = ChainGeometry::layoutInputStrip (208);
    EXPECT_EQ (strip.sourceBox, Rect (10, 36, 100, 28)); // under the "Input" title row
    EXPECT_EQ (strip.gainKnob, Rect (20, 86, 80, 80));
}

// Faces one after the other with 10 px between them, after the input strip on PRE-TAPE;
// the add button after the last, centred in the height; the content as wide as the viewport
// or the strip.
TEST (ChainGeometry, TheStripOfFaces)
{
    struct Row
    {
        const char* what;
        bool preTape;
        std::vector<int> types;
        int viewportWidth;
        std::vector<int> faceLefts;
        Rect addButton;
        Rect content;
    };
    const Row rows[] = {
        { "empty PRE-TAPE", true, {}, 600, {}, { 130, 88, 32, 32 }, { 0, 0, 600, 208 } },
        { "empty send", false, {}, 600, {}, { 0, 88, 32, 32 }, { 0, 0, 600, 208 } },
        { "send: filter, EQ, utility", false, { 1, 2, 12 }, 1044, { 0, 176, 466 }, { 576, 88, 32, 32 }, { 0, 0, 1044, 208 } },
        { "the same in a narrow viewport", false, { 1, 2, 12 }, 600, { 0, 176, 466 }, { 576, 84, 32, 32 }, { 0, 0, 608, 200 } },
        { "the same on PRE-TAPE", true, { 1, 2, 12 }, 1044, { 130, 306, 596 }, { 706, 88, 32, 32 }, { 0, 0, 1044, 208 } },
        { "an unknown type is as wide as a filter", false, { 13, 12 }, 400, { 0, 176 }, { 286, 88, 32, 32 }, { 0, 0, 400, 208 } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto strip = ChainGeometry::layoutStrip (row.preTape, row.types, row.viewportWidth, 208);
        ASSERT_EQ (strip.faceCount, (int) row.types.size());
        EXPECT_EQ (strip.height, row.content.getHeight());
        for (size_t i = 0; i < row.types.size(); ++i)
            EXPECT_EQ (strip.faces[i], Rect (row.faceLefts[i], 0, ChainGeometry::faceWidth (static_cast<ModuleType> (row.types[i])),
                                             row.content.getHeight()));
        EXPECT_EQ (strip.addButton, row.addButton);
        EXPECT_EQ (strip.content, row.content);
    }
}

// A chain wider than the viewport brings the horizontal scroll bar: the faces stand above it,
// so none of them runs under the bar.
TEST (ChainGeometry, TheFacesStandAboveTheScrollBar)
{
    const std::vector<int> wide { 11, 11, 9 }; // 448 + 10 + 448 + 10 + 290 + 10 + 32 = 1248
    const auto fits = ChainGeometry::layoutStrip (false, wide, 1248, 208);
    EXPECT_FALSE (fits.scrolls);
    EXPECT_EQ (fits.height, 208);

    const auto scrolls = ChainGeometry::layoutStrip (false, wide, 1247, 208);
    EXPECT_TRUE (scrolls.scrolls);
    EXPECT_EQ (scrolls.height, 200);
    EXPECT_EQ (scrolls.faces[2], Rect (916, 0, 290, 200));
    EXPECT_EQ (scrolls.content, Rect (0, 0, 1248, 200));
    EXPECT_EQ (scrolls.addButton, Rect (1216, 84, 32, 32));

    // With no room for a bar the viewport shows none.
    EXPECT_EQ (ChainGeometry::layoutStrip (false, wide, 600, 8).height, 8);
    EXPECT_EQ (ChainGeometry::layoutStrip (false, wide, 600, 0).height, 1);
}

// The insertion index under the pointer and the marker's place, at the boundaries of three
// faces at 0..166, 176..456 and 466..566: 0, 171, 461 and 571.
TEST (ChainGeometry, DropIndexAndMarker)
{
    const std::vector<Rect> faces { { 0, 0, 166, 208 }, { 176, 0, 280, 208 }, { 466, 0, 100, 208 } };
    const std::map<int, int> indexAt { { -20, 0 }, { 0, 0 }, { 170, 0 }, { 171, 1 }, { 460, 1 },
                                       { 461, 2 }, { 570, 2 }, { 571, 3 }, { 5000, 3 } };
    for (const auto& [x, index] : indexAt)
        EXPECT_EQ (ChainGeometry::dropIndexAt (faces, x), index) << "x " << x;

    const std::map<int, int> markerOf { { -1, 0 }, { 0, 0 }, { 1, 171 }, { 2, 461 }, { 3, 571 }, { 4, 571 } };
    for (const auto& [index, x] : markerOf)
        EXPECT_EQ (ChainGeometry::dropMarkerX (faces, index), x) << "index " << index;

    // On PRE-TAPE the first face starts at 130: the first boundary is 5 px before it.
    const std::vector<Rect> preTape { { 130, 0, 166, 208 } };
    EXPECT_EQ (ChainGeometry::dropMarkerX (preTape, 0), 125);
    EXPECT_EQ (ChainGeometry::dropIndexAt (preTape, 300), 0);
    EXPECT_EQ (ChainGeometry::dropIndexAt (preTape, 301), 1);

    EXPECT_EQ (ChainGeometry::dropIndexAt ({}, 100), 0);
    EXPECT_EQ (ChainGeometry::dropMarkerX ({}, 3), 0);
}

TEST_F (ChainPanelTest, FacesLineUpInSlotOrderAfterTheInputStrip)
{
    setTypes (sendChain (0), { 1, 0, 2, 12 });
    panel->setSendIndex (0);
    const auto height = probe.viewport().getHeight();
    ASSERT_EQ (height, 208);
    EXPECT_EQ (probe.faceBounds (0), juce::Rectangle<int> (0, 0, 166, height));
    EXPECT_EQ (probe.faceBounds (1), juce::Rectangle<int> (176, 0, 280, height));
    EXPECT_EQ (probe.faceBounds (2), juce::Rectangle<int> (466, 0, 100, height));
    EXPECT_EQ (probe.addModuleButton().getX(), 576);
    EXPECT_EQ (probe.content().getWidth(), std::max (probe.viewport().getWidth(), 608));

    setTypes (trackChain (0), { 1, 0, 2, 12 });
    panel->setTrackIndex (0);
    EXPECT_EQ (probe.faceBounds (0).getX(), 130);
    EXPECT_EQ (probe.addModuleButton().getX(), 706);

    setTypes (trackChain (0), {});
    panel->refreshFromEngine();
    EXPECT_EQ (probe.addModuleButton().getX(), 130);
}

// Each face holds its own controls, at the window's height and squeezed to almost nothing.
TEST_F (ChainPanelTest, EveryShownControlSitsInsideItsFace)
{
    for (int panelHeight : { 236, 58 })
        for (int type : allTypes)
        {
            SCOPED_TRACE ("type " + std::to_string (type) + " at " + std::to_string (panelHeight));
            panel->setSize (1072, panelHeight);
            setTypes (sendChain (2), { 12, type });
            panel->setSendIndex (2);
            const auto face = probe.faceBounds (1);

            for (const auto& [name, control] : probe.slotControls (1))
            {
                if (! control->isVisible())
                    continue;
                const auto bounds = probe.inContent (*control);
                EXPECT_GE (bounds.getWidth(), 0) << name;
                EXPECT_GE (bounds.getHeight(), 0) << name;
                EXPECT_GT (bounds.getWidth() * bounds.getHeight(), 0) << name;
                EXPECT_GE (bounds.getX(), face.getX()) << name;
                EXPECT_LE (bounds.getRight(), face.getRight()) << name;
                if (panelHeight == 236)
                {
                    EXPECT_GE (bounds.getY(), face.getY()) << name;
                    EXPECT_LE (bounds.getBottom(), face.getBottom()) << name;
                }
            }
        }
}

// The panel hands each rectangle of a face to the control it belongs to. Positions relative
// to the face, at the content height of 208; a gap in the chain takes no room.
TEST_F (ChainPanelTest, EachControlSitsWhereItsFacePutsIt)
{
    panel->setSize (1800, 236); // the whole chain fits: no scroll bar
    setTypes (sendChain (2), { 3, 0, 2, 7, 9, 6, 12, 4 });
    panel->setSendIndex (2);
    ASSERT_EQ (probe.content().getHeight(), 208);
    ASSERT_EQ (probe.activeSlots(), (std::vector<int> { 0, 2, 3, 4, 5, 6, 7 }));

    struct Row
    {
        const char* name;
        int entry;
        juce::Component& control;
        Rect withinFace;
    };
    const Row rows[] = {
        { "compressor ratio", 0, probe.compressorControl (0, 1), { 92, 44, 60, 60 } },
        { "compressor makeup", 0, probe.compressorControl (0, 4), { 202, 49, 18, 128 } },
        { "EQ gain, band 6", 1, probe.eqGainSlider (2, 5), { 237, 44, 18, 80 } },
        { "EQ Q, band 1", 1, probe.eqQKnob (2, 0), { 12, 140, 38, 38 } },
        { "EQ frequency, band 3", 1, probe.eqFrequencyEditor (2, 2), { 98, 178, 38, 20 } },
        { "delay mix", 2, probe.delayKnob (3, 2), { 142, 128, 58, 58 } },
        { "delay sync", 2, probe.delaySyncButton (3), { 27, 186, 32, 14 } },
        { "chorus rate", 3, probe.chorusKnob (4, 0), { 14, 126, 58, 58 } },
        { "chorus mix", 3, probe.chorusKnob (4, 4), { 217, 45, 58, 58 } },
        { "chorus sync", 3, probe.chorusSyncButton (4), { 24, 184, 39, 14 } },
        { "saturation mode", 4, probe.saturationModeButton (5), { 36, 54, 68, 20 } },
        { "saturation drive", 4, probe.saturationDriveKnob (5), { 35, 96, 70, 70 } },
        { "utility balance", 5, probe.utilityKnob (6, 1), { 21, 132, 58, 58 } },
        { "noise gate release", 6, probe.noiseGateKnob (7, 3), { 118, 122, 60, 60 } },
        { "noise gate bypass", 6, probe.bypassButton (7), { 10, 14, 10, 10 } },
        { "noise gate close", 6, probe.closeButton (7), { 192, 11, 18, 18 } },
        { "noise gate handle", 6, probe.dragHandle (7), { 24, 10, 160, 28 } },
        { "EQ handle", 1, probe.dragHandle (2), { 24, 10, 220, 28 } },
    };
    for (const auto& row : rows)
    {
        const auto face = probe.faceBounds (row.entry);
        EXPECT_EQ (probe.inContent (row.control), row.withinFace + face.getPosition()) << row.name;
        EXPECT_TRUE (row.control.isVisible()) << row.name;
    }
    EXPECT_EQ (probe.faceBounds (1).getX(), 270); // after the compressor's 260 and a gap of 10
    EXPECT_EQ (panel->getFace (1), nullptr); // the empty slot has no face, no handle
}

// Eight modules of different types on a PRE-TAPE panel with its input strip and on a send
// panel: wider than the window, so the scroll bar shows, under the faces. What the pictures
// show: the panel's outline; the input strip's frame and title on PRE-TAPE and none on the
// send, whose first face starts at the content's left edge; the scroll bar's thumb in the
// viewport's bottom 8 px from its left end, black past it; the bypassed module's dot a ring,
// the running ones' solid. Set VELLORAN_SNAPSHOT_DIR to keep the renders.
TEST_F (ChainPanelTest, PanelsDrawTheirStripScrollBarAndBypassDotsInPlace)
{
    for (auto type : { ModuleType::filter, ModuleType::eq, ModuleType::compressor, ModuleType::noiseGate,
                       ModuleType::limiter, ModuleType::saturation, ModuleType::delay, ModuleType::chorus })
        engine->addModule (ChainHandle::track (1), type);
    engine->setEqFrequency (ChainHandle::track (1), 1, 0, 19999.0f);
    engine->setEqFrequency (ChainHandle::track (1), 1, 1, 1001.0f);
    engine->setSaturationMode (ChainHandle::track (1), 5, 1);
    engine->setInputSource (1, InputSource::monoChannel + 1);
    panel->setTrackIndex (1);
    panel->setInputSources (TapeEngine::buildInputSourceList ({ "Left", "Right" }));
    panel->setSize (1072, 236);

    const auto preTape = panel->createComponentSnapshot (panel->getLocalBounds(), true);
    const auto preTapeContent = probe.content().createComponentSnapshot (probe.content().getLocalBounds(), true);
    keepSnapshot (preTape, "chain-pre-tape");
    keepSnapshot (preTapeContent, "chain-pre-tape-content");
    EXPECT_EQ (preTape.getPixelAt (2, 2).getARGB(), AppColours::background.getARGB());
    EXPECT_GT (preTape.getPixelAt (700, 6).getBrightness(), 0.1f); // the outline's top edge
    EXPECT_EQ (probe.inputSourceBox().getText(), "Mono 2 - Right");

    const auto viewport = panel->getLocalBounds().reduced (ChainGeometry::panelMargin);
    ASSERT_EQ (probe.viewport().getBounds(), viewport);
    const auto accent = panel->getAccentColour();
    ASSERT_NE (accent, AppColours::white);

    // The input strip: its frame in the accent at the content's left edge, "Input" in white
    // in its title area.
    const juce::Rectangle<int> inputStrip { 0, 0, ChainGeometry::inputStripWidth, probe.content().getHeight() };
    EXPECT_EQ (preTapeContent.getPixelAt (0, inputStrip.getCentreY()), accent);
    EXPECT_EQ (preTapeContent.getPixelAt (inputStrip.getRight() - 1, inputStrip.getCentreY()), accent);
    EXPECT_EQ (preTapeContent.getPixelAt (inputStrip.getCentreX(), 0), accent);
    EXPECT_EQ (preTapeContent.getPixelAt (inputStrip.getRight(), inputStrip.getCentreY()), AppColours::background);
    const auto brightnessIn = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        float sum = 0.0f;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                sum += image.getPixelAt (x, y).getBrightness();
        return sum;
    };
    EXPECT_GT (brightnessIn (preTapeContent, FaceGeometry::inputTitleArea (inputStrip)), 10.0f) << "\"Input\"";
    EXPECT_EQ (probe.faceBounds (0).getX(), ChainGeometry::inputStripWidth + ChainGeometry::faceGap);

    // The scroll bar takes the viewport's bottom 8 px; the faces' bottom edges stay above it.
    ASSERT_TRUE (probe.viewport().getHorizontalScrollBar().isVisible());
    const auto faceBottom = 14 + probe.faceBounds (0).getBottom() - 1;
    EXPECT_EQ (faceBottom, 213);
    EXPECT_GT (preTape.getPixelAt (14 + probe.faceBounds (0).getCentreX(), faceBottom).getBrightness(), 0.3f);

    // Scrolled to the start, the thumb runs from the bar's left end over the share of the
    // content the viewport shows, less a pixel at either end; the track is not painted.
    const auto scrollBar = viewport.withTop (viewport.getBottom() - ChainGeometry::scrollBarThickness);
    const auto thumbLength = viewport.getWidth() * viewport.getWidth() / probe.content().getWidth();
    ASSERT_LT (thumbLength, viewport.getWidth() - 40);
    const auto thumb = AppColours::background.overlaidWith (ChainColours::scrollThumb);
    const auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
            && std::abs (a.getBlue() - b.getBlue()) <= 2;
    };
    for (int x : { scrollBar.getX() + 6, scrollBar.getX() + thumbLength / 2, scrollBar.getX() + thumbLength - 8 })
        EXPECT_TRUE (near (preTape.getPixelAt (x, scrollBar.getCentreY()), thumb))
            << "thumb at x " << x << ": " << preTape.getPixelAt (x, scrollBar.getCentreY()).toDisplayString (true);
    for (int x : { scrollBar.getX() + thumbLength + 8, scrollBar.getRight() - 4 })
        EXPECT_EQ (preTape.getPixelAt (x, scrollBar.getCentreY()), AppColours::background) << "past the thumb at x " << x;
    const auto inTheGap = viewport.getX() + ChainGeometry::inputStripWidth + ChainGeometry::faceGap / 2;
    EXPECT_EQ (preTape.getPixelAt (inTheGap, scrollBar.getY() - 3), AppColours::background) << "above the bar";
    EXPECT_EQ (preTape.getPixelAt (viewport.getX() + inputStrip.getCentreX(), scrollBar.getY() - 1), accent)
        << "the input strip's bottom edge, just above the bar";

    for (auto type : { ModuleType::reverb, ModuleType::phaser, ModuleType::spectrumAnalyzer, ModuleType::utility,
                       ModuleType::delay, ModuleType::compressor, ModuleType::saturation, ModuleType::limiter })
        engine->addModule (ChainHandle::send (0), type);
    engine->setModuleBypass (ChainHandle::send (0), 3, true);
    engine->setDelaySync (ChainHandle::send (0), 4, false);
    panel->setSendIndex (0);
    const auto send = panel->createComponentSnapshot (panel->getLocalBounds(), true);
    const auto sendContent = probe.content().createComponentSnapshot (probe.content().getLocalBounds(), true);
    keepSnapshot (send, "chain-send");
    keepSnapshot (sendContent, "chain-send-content");
    EXPECT_EQ (send.getPixelAt (2, 2).getARGB(), AppColours::background.getARGB());

    // No input strip: its controls hidden, the content's own painting behind the faces black
    // across the strip's width (on PRE-TAPE its frame and title stand there), and the first
    // face's white frame at the left edge where the strip's frame stood.
    EXPECT_FALSE (probe.inputSourceBox().isVisible());
    EXPECT_FALSE (probe.inputGainKnob().isVisible());
    const auto behindTheFaces = [this]
    {
        auto& content = probe.content();
        juce::Image image (juce::Image::ARGB, content.getWidth(), content.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        content.paint (g);
        return image;
    };
    EXPECT_EQ (brightnessIn (behindTheFaces(), inputStrip), 0.0f) << "the send draws something there";
    panel->setTrackIndex (1);
    EXPECT_GT (brightnessIn (behindTheFaces(), inputStrip), 100.0f) << "PRE-TAPE draws its strip there";
    panel->setSendIndex (0);
    const auto first = probe.faceBounds (0);
    ASSERT_EQ (first.getX(), 0);
    EXPECT_EQ (sendContent.getPixelAt (0, first.getCentreY()), AppColours::white);
    EXPECT_EQ (send.getPixelAt (viewport.getX(), viewport.getY() + first.getCentreY()), AppColours::white);

    // The dots, 9 px across: solid for the running modules (about pi 4.5^2 = 64 px of white),
    // a 1-px ring around black for the bypassed one (about pi 9 = 28 px).
    const auto types = probe.activeTypes();
    for (int entry = 0; entry < probe.activeCount(); ++entry)
    {
        const auto dot = ChainGeometry::layoutFace (static_cast<ModuleType> (types[(size_t) entry]), probe.faceBounds (entry)).bypass;
        ASSERT_EQ (probe.inContent (probe.bypassButton (probe.activeSlots()[(size_t) entry])), dot);
        const auto bypassed = entry == 3;
        EXPECT_EQ (sendContent.getPixelAt (dot.getCentreX(), dot.getCentreY()), bypassed ? AppColours::background : AppColours::white)
            << "entry " << entry << "'s dot centre";
        const auto lit = brightnessIn (sendContent, dot);
        EXPECT_GT (lit, bypassed ? 20.0f : 50.0f) << "entry " << entry << "'s dot";
        EXPECT_LT (lit, bypassed ? 40.0f : 80.0f) << "entry " << entry << "'s dot";
    }
}

// The face buttons: a running module's dot is a solid accent disc, a bypassed one's a ring;
// "Heavy" fills with the accent when on; the close button is a white cross on black.
TEST_F (ChainPanelTest, FaceButtonsShowTheirState)
{
    const auto accent = juce::Colour (0xff5ee9c4);
    const auto draw = [] (juce::Button& button, int width, int height)
    {
        button.setSize (width, height);
        return button.createComponentSnapshot (button.getLocalBounds(), false);
    };

    BypassButton bypass;
    bypass.setAccentColour (accent);
    auto running = draw (bypass, 10, 10);
    EXPECT_EQ (running.getPixelAt (5, 5), accent);
    bypass.setToggleState (true, juce::dontSendNotification);
    auto bypassed = draw (bypass, 10, 10);
    EXPECT_EQ (bypassed.getPixelAt (5, 5), AppColours::background);
    EXPECT_GT (bypassed.getPixelAt (5, 0).getGreen(), 0x60); // the ring

    SaturationModeButton heavy;
    heavy.setAccentColour (accent);
    EXPECT_EQ (draw (heavy, 68, 20).getPixelAt (4, 10), AppColours::background);
    heavy.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (draw (heavy, 68, 20).getPixelAt (4, 10), accent);

    CloseButton close;
    const auto cross = draw (close, 18, 18);
    EXPECT_GT (cross.getPixelAt (9, 9).getBrightness(), 0.8f);
    EXPECT_EQ (cross.getPixelAt (9, 3), AppColours::background);
}
