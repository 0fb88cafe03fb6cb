// Where the faces and their controls sit, and what the panel looks like.
#include "chain_panel/ChainPanelProbe.h"

#include "app/AppColours.h"

namespace
{
constexpr int allTypes[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };

// Set VELLORAN_SNAPSHOT_DIR to keep the pictures these tests draw, to look at them.
void keepSnapshot (const juce::Image& image, const char* name)
{
    if (const auto* folder = std::getenv ("VELLORAN_SNAPSHOT_DIR"))
    {
        const auto file = juce::File (folder).getChildFile (juce::String (name) + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}
} // namespace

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
                const auto bounds = control->getBounds();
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

// The panel on black inside its faint outline; the add button and the input strip on the
// content. Probes only what carries meaning: the outline, and black where nothing is.
TEST_F (ChainPanelTest, PanelsRenderForALook)
{
    for (auto type : { ModuleType::filter, ModuleType::compressor, ModuleType::delay, ModuleType::eq, ModuleType::chorus })
        engine->addTrackModule (1, type);
    engine->setInputSource (1, InputSource::monoChannel + 1);
    panel->setTrackIndex (1);
    panel->setInputSources (TapeEngine::buildInputSourceList ({ "Left", "Right" }));
    panel->setSize (1072, 236);

    const auto preTape = panel->createComponentSnapshot (panel->getLocalBounds(), true);
    keepSnapshot (preTape, "chain-pre-tape");
    EXPECT_EQ (preTape.getPixelAt (2, 2).getARGB(), AppColours::background.getARGB());
    EXPECT_GT (preTape.getPixelAt (700, 6).getBrightness(), 0.1f);      // the outline's top edge
    EXPECT_EQ (probe.inputSourceBox().getText(), "Mono 2 - Right");

    for (auto type : { ModuleType::noiseGate, ModuleType::limiter, ModuleType::saturation, ModuleType::utility,
                       ModuleType::phaser, ModuleType::reverb })
        engine->addSendModule (0, type);
    engine->setSendModuleBypass (0, 3, true);
    engine->setSendSaturationMode (0, 2, 1);
    panel->setSendIndex (0);
    panel->setSize (1072, 236);
    const auto send = panel->createComponentSnapshot (panel->getLocalBounds(), true);
    keepSnapshot (send, "chain-send");
    EXPECT_EQ (send.getPixelAt (2, 2).getARGB(), AppColours::background.getARGB());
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

    TrackControlChain::BypassButton bypass;
    bypass.setAccentColour (accent);
    auto running = draw (bypass, 10, 10);
    EXPECT_EQ (running.getPixelAt (5, 5), accent);
    bypass.setToggleState (true, juce::dontSendNotification);
    auto bypassed = draw (bypass, 10, 10);
    EXPECT_EQ (bypassed.getPixelAt (5, 5), AppColours::background);
    EXPECT_GT (bypassed.getPixelAt (5, 0).getGreen(), 0x60); // the ring

    TrackControlChain::SaturationModeButton heavy;
    heavy.setAccentColour (accent);
    EXPECT_EQ (draw (heavy, 68, 20).getPixelAt (4, 10), AppColours::background);
    heavy.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (draw (heavy, 68, 20).getPixelAt (4, 10), accent);

    TrackControlChain::CloseButton close;
    const auto cross = draw (close, 18, 18);
    EXPECT_GT (cross.getPixelAt (9, 9).getBrightness(), 0.8f);
    EXPECT_EQ (cross.getPixelAt (9, 3), AppColours::background);
}
