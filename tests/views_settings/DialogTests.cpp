// The dialog as a whole: its layout, its version line outside the application, and that
// showing it stores nothing.
#include "SettingsRig.h"
#include "support/SettingsFile.h"
#include "theme/AppColours.h"
#include "theme/AppLookAndFeel.h"
#include "views/ApplicationInfo.h"
#include "device_controller/FakeDeviceType.h"
#include "engine/AudioDeviceController.h"
#include "support/RenderFolder.h"
#include "views/settings/AppSettingsComponent.h"
#include "views/settings/SettingsSection.h"

namespace
{
// Builds a new fake world each call: one device named Interface with two inputs and two outputs,
// offering 44.1 and 48 kHz and defaulting to 48 kHz. Tests that add devices to it touch only their
// own copy.
std::shared_ptr<devicetest::FakeDeviceWorld> interfaceWorld()
{
    auto world = std::make_shared<devicetest::FakeDeviceWorld>();
    world->devices = { { "Interface", 2, 2 } };
    world->rates = { 44100.0, 48000.0 };
    world->defaultRate = 48000.0;
    return world;
}

// The whole settings file as bytes, so a rewrite is caught even if it stores the same values.
juce::MemoryBlock fileBytes (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}
} // namespace

using SettingsDialog = SettingsRig;

TEST_F (SettingsDialog, SectionsStackAtTheDialogsWidth)
{
    juce::AudioDeviceManager manager;
    manager.addAudioDeviceType (std::make_unique<devicetest::FakeDeviceType> (interfaceWorld()));
    AppSettingsComponent dialog (manager, *engine);

    // Each section is 804 wide at x 28, which is 860 less 28 on each side. The sections are 18 px
    // apart: the user section ends at 308 and export starts at 326, export ends at 522 and
    // technical starts at 540.
    EXPECT_EQ (dialog.getBounds(), juce::Rectangle<int> (0, 0, 860, 784));
    EXPECT_EQ (dialog.getUserSection().getBounds(), juce::Rectangle<int> (28, 56, 804, 252));
    EXPECT_EQ (dialog.getExportSection().getBounds(), juce::Rectangle<int> (28, 326, 804, 196));
    EXPECT_EQ (dialog.getTechnicalSection().getBounds(), juce::Rectangle<int> (28, 540, 804, 196));

    // Each box of the two lower sections is 360 px wide, in two columns.
    const auto boxes = dialog.getExportSection().getBoxes().all();
    // The left column is at x 24 and the right at 420, which is 24 + 360 + 36. The second row is
    // 68 px below the first.
    EXPECT_EQ (boxes[0]->getBounds(), juce::Rectangle<int> (24, 76, 360, 32));
    EXPECT_EQ (boxes[1]->getBounds(), juce::Rectangle<int> (420, 76, 360, 32));
    EXPECT_EQ (boxes[2]->getBounds(), juce::Rectangle<int> (24, 144, 360, 32));
    EXPECT_EQ (boxes[3]->getBounds(), juce::Rectangle<int> (420, 144, 360, 32));
    // The buffer size box takes the fourth slot, the second row's right column.
    EXPECT_EQ (dialog.getTechnicalSection().getBufferSizeBox().getBounds(), juce::Rectangle<int> (420, 144, 360, 32));
}

TEST (SettingsBoxGrid, TwoColumnsOfHalfTheWidthLessTheMargins)
{
    struct Case
    {
        int width;
        juce::Rectangle<int> secondBox, secondLabel;
    };
    // With 804 the expected boxes are (804 − 2×24 − 36) / 2 = 360 wide. With 85 one pixel is left,
    // which halves to 0, so the second column starts at 24 + 0 + 36 = 60.
    for (const auto& c : { Case { 804, { 420, 76, 360, 32 }, { 420, 54, 360, 16 } },
                           Case { 85, { 60, 76, 0, 32 }, { 60, 54, 0, 16 } } })
    {
        SCOPED_TRACE (c.width);
        const auto grid = SettingsSection::layoutBoxGrid (c.width);
        EXPECT_EQ (grid.boxes[1], c.secondBox);
        EXPECT_EQ (grid.labels[1], c.secondLabel);
        // The rows and the label heights do not depend on the width. Each label sits 22 px above
        // its box: 54 above 76, and 122 above 144.
        EXPECT_EQ (grid.boxes[2].getPosition(), juce::Point<int> (24, 144));
        EXPECT_EQ (grid.labels[3].getY(), 122);
    }
}

// No application object runs here: the version line shows the program's own version
// instead of reaching through a null application.
TEST_F (SettingsDialog, TheVersionLineShowsTheCompiledInVersionOutsideTheApplication)
{
    // This is the precondition that the rest of the test relies on.
    ASSERT_EQ (juce::JUCEApplicationBase::getInstance(), nullptr);
    EXPECT_EQ (AppSettingsComponent::getVersionText(), "v" + juce::String (ApplicationInfo::version));
    EXPECT_EQ (AppSettingsComponent::getVersionText(), "v26.1");

    juce::AudioDeviceManager manager;
    manager.addAudioDeviceType (std::make_unique<devicetest::FakeDeviceType> (interfaceWorld()));
    AppSettingsComponent dialog (manager, *engine);
    // Painting draws the version line, so reaching a null application would fail here. The width
    // check only confirms that the paint returned.
    const auto image = dialog.createComponentSnapshot (dialog.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getWidth(), 860);
}

TEST_F (SettingsDialog, OpeningAndClosingStoresNothing)
{
    // Values that differ from the defaults, so that any store would change the file.
    settings().setDefaultBpm (97);
    settings().setExportSettings ({ 2, 48000.0, 16, 4 });
    AppColours::setTrackColour (2, juce::Colour (0x80123456));
    // Values edited by hand, which any store would rewrite.
    testenv::editSettingsFile (AppSettings::getSettingsFile(), { { "exportTailSeconds", "3" }, { "defaultBeatsPerBar", "40" } });
    // The store re-reads the file so that it holds the hand edits.
    ASSERT_TRUE (settings().getPropertiesFile()->reload());

    AudioDeviceController controller;
    controller.getDeviceManager().addAudioDeviceType (std::make_unique<devicetest::FakeDeviceType> (interfaceWorld()));
    devicetest::CountingCallback callback;
    controller.initialise (&callback, {});
    // Messages from starting the controller are delivered before the baseline is taken, so they
    // are not counted against the dialog.
    deliverMessages();

    const auto file = AppSettings::getSettingsFile();
    const auto before = fileBytes (file);
    ASSERT_GT (before.getSize(), 0u);
    // The time is also checked, to catch a rewrite that produces identical bytes.
    const auto modified = file.getLastModificationTime();
    const auto bpm = engine->getBpm();

    {
        const ChangeCounter writes (settings());
        {
            AppSettingsComponent dialog (controller.getDeviceManager(), *engine);
            dialog.createComponentSnapshot (dialog.getLocalBounds(), true, 1.0f);
            deliverMessages();
        }
        // Messages posted while the dialog was destroyed are delivered before the count is read.
        deliverMessages();
        EXPECT_EQ (writes.count, 0);
    }

    EXPECT_EQ (fileBytes (file), before);
    EXPECT_EQ (file.getLastModificationTime(), modified);
    EXPECT_EQ (engine->getBpm(), bpm); // nothing was applied either
    controller.shutdown();
    // The settings outlive this test, so the shared values go back to their defaults.
    AppColours::setTrackColour (2, juce::Colour (AppSettings::getDefaultTrackColourArgb (2)));
    settings().setExportSettings ({});
    settings().setDefaultBeatsPerBar (4);
}

TEST_F (SettingsDialog, RendersForAPersonToLookAt)
{
    AppLookAndFeel lookAndFeel;
    // The dialog is built inside the inner scope, so it is destroyed before the default look and
    // feel is cleared and before lookAndFeel goes out of scope.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    {
        auto world = interfaceWorld();
        // An input-only device, so the device boxes list more than one entry.
        world->devices.push_back ({ "Microphone", 1, 0 });
        juce::AudioDeviceManager manager;
        manager.addAudioDeviceType (std::make_unique<devicetest::FakeDeviceType> (world));
        // initialise returns an empty string when it succeeds.
        ASSERT_EQ (manager.initialise (2, 2, nullptr, true), "");

        AppSettingsComponent dialog (manager, *engine);
        const auto image = dialog.createComponentSnapshot (dialog.getLocalBounds(), true, 1.0f);
        testenv::saveRender (image, "settings_dialog");

        // Black behind everything, a faint frame around each section.
        EXPECT_EQ (image.getPixelAt (10, 400).getARGB(), AppColours::background.getARGB());
        // x 430 is the export section's left edge plus half its 804 width. y 326 is its top edge,
        // so the pixel falls on the frame.
        EXPECT_NE (image.getPixelAt (28 + 402, 326).getARGB(), AppColours::background.getARGB());
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
