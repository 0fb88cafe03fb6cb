// The user section: typed start-up defaults stored and applied to the running engine at
// once, the two switches, and reloads from the store that leave a field being typed in
// alone.
#include "SettingsRig.h"
#include "theme/AppColours.h"
#include "support/RenderFolder.h"
#include "views/settings/UserSettingsSection.h"

#include <vector>

namespace
{
// Types into a field as a person does (the field's own restrictions apply) and leaves
// the editor open.
void typeInto (juce::Label& field, const juce::String& text)
{
    field.showEditor();
    auto* editor = field.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->selectAll();
    editor->insertTextAtCaret (text);
}

// Types and commits, as Return does.
void enter (juce::Label& field, const juce::String& text)
{
    typeInto (field, text);
    field.hideEditor (false);
}
} // namespace

struct UserSection : SettingsRig
{
    UserSection()
    {
        settings().setDefaultBpm (120);
        settings().setDefaultBeatsPerBar (4);
        settings().setDefaultMetronomeEnabled (false);
        settings().setDefaultCountInEnabled (true);
        deliverMessages();
        section = std::make_unique<UserSettingsSection> (*engine);
        section->setSize (804, 252);
    }

    ~UserSection() override { section.reset(); }

    std::unique_ptr<UserSettingsSection> section;
};

TEST_F (UserSection, TypedDefaultsAreStoredAndAppliedAtOnce)
{
    struct Case
    {
        const char* field;
        const char* typed;
        int stored;       // and applied to the engine
        const char* shown; // once the store's message arrived
    };
    const std::vector<Case> cases = {
        { "bpm", "999", 300, "300" },
        { "bpm", "5", 30, "30" },
        { "bpm", "87", 87, "87" },
        { "bpm", "1234", 123, "123" }, // the field takes three digits
        { "beats", "0", 1, "1" },
        { "beats", "99", 16, "16" },
        { "beats", "7", 7, "7" },
        { "beats", "3x", 3, "3" },     // only digits get in
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.field) + " " + c.typed);
        const bool bpm = juce::String (c.field) == "bpm";
        auto& field = bpm ? section->getBpmLabel() : section->getBeatsPerBarLabel();

        enter (field, c.typed);

        EXPECT_EQ (bpm ? settings().getDefaultBpm() : settings().getDefaultBeatsPerBar(), c.stored);
        if (bpm)
            EXPECT_EQ (engine->getBpm(), (float) c.stored);
        else
            EXPECT_EQ (engine->getBeatsPerBar(), c.stored);
        deliverMessages();
        EXPECT_EQ (field.getText(), c.shown);
    }
}

// A cleared field stores nothing and shows the stored value again at once, instead of an
// empty field that only the next change of the store would fill.
TEST_F (UserSection, AClearedFieldShowsTheStoredValueAgain)
{
    settings().setDefaultBpm (140);
    settings().setDefaultBeatsPerBar (6);
    deliverMessages();
    engine->setBpm (90.0f);

    for (auto* field : { &section->getBpmLabel(), &section->getBeatsPerBarLabel() })
    {
        enter (*field, "");
        EXPECT_EQ (field->getText(), field == &section->getBpmLabel() ? "140" : "6");
    }
    EXPECT_EQ (settings().getDefaultBpm(), 140);
    EXPECT_EQ (settings().getDefaultBeatsPerBar(), 6);
    EXPECT_EQ (engine->getBpm(), 90.0f);
}

// The store's change message arrives while the user types (another view stored something):
// the open editor keeps what was typed, and the field takes the stored value once closed.
TEST_F (UserSection, AReloadLeavesAFieldBeingTypedInAlone)
{
    auto& bpm = section->getBpmLabel();
    typeInto (bpm, "17");

    // Off screen the editor has no keyboard focus, and the messages of its typing would
    // close it as a lost focus does: the store's message is delivered on its own.
    settings().setDefaultBeatsPerBar (5);
    settings().setTrackColourArgb (1, 0xff102030);
    settings().sendSynchronousChangeMessage();

    ASSERT_NE (bpm.getCurrentTextEditor(), nullptr) << "the reload closed the editor";
    EXPECT_EQ (bpm.getCurrentTextEditor()->getText(), "17");
    EXPECT_EQ (section->getBeatsPerBarLabel().getText(), "5"); // the closed field reloaded
    EXPECT_EQ (section->getColourButton (1).colour, juce::Colour (0xff102030));

    bpm.hideEditor (false);
    EXPECT_EQ (settings().getDefaultBpm(), 30);
    EXPECT_EQ (engine->getBpm(), 30.0f);
    settings().setTrackColourArgb (1, AppSettings::getDefaultTrackColourArgb (1));
}

TEST_F (UserSection, TheSwitchesStoreAndApplyTheirState)
{
    auto click = [] (juce::Button& button)
    {
        button.triggerClick();
        deliverMessages();
    };

    engine->setMetronomeEnabled (false);
    click (section->getMetronomeToggle());
    EXPECT_TRUE (section->getMetronomeToggle().getToggleState());
    EXPECT_TRUE (settings().getDefaultMetronomeEnabled());
    EXPECT_TRUE (engine->isMetronomeEnabled());

    click (section->getCountInToggle());
    EXPECT_FALSE (settings().getDefaultCountInEnabled());
    EXPECT_FALSE (engine->isCountInEnabled());

    click (section->getMetronomeToggle());
    click (section->getCountInToggle());
    EXPECT_FALSE (settings().getDefaultMetronomeEnabled());
    EXPECT_FALSE (engine->isMetronomeEnabled());
    EXPECT_TRUE (settings().getDefaultCountInEnabled());
    EXPECT_TRUE (engine->isCountInEnabled());
}

TEST_F (UserSection, ShowsTheStoredValuesWhenBuilt)
{
    settings().setDefaultBpm (133);
    settings().setDefaultBeatsPerBar (7);
    settings().setDefaultMetronomeEnabled (true);
    settings().setDefaultCountInEnabled (false);
    settings().setTrackColourArgb (3, 0x7f00ff00);
    UserSettingsSection fresh (*engine);

    EXPECT_EQ (fresh.getBpmLabel().getText(), "133");
    EXPECT_EQ (fresh.getBeatsPerBarLabel().getText(), "7");
    EXPECT_TRUE (fresh.getMetronomeToggle().getToggleState());
    EXPECT_FALSE (fresh.getCountInToggle().getToggleState());
    EXPECT_EQ (fresh.getColourButton (0).colour, juce::Colour (AppSettings::getDefaultTrackColourArgb (0)));
    EXPECT_EQ (fresh.getColourButton (3).colour.getARGB(), 0x7f00ff00u);
    settings().setTrackColourArgb (3, AppSettings::getDefaultTrackColourArgb (3));
}

TEST_F (UserSection, PaintsSwatchesAndSwitchesInPlace)
{
    settings().setTrackColourArgb (2, 0xff2040c0);
    settings().setDefaultMetronomeEnabled (true);
    settings().setDefaultCountInEnabled (false);
    deliverMessages();

    const auto image = section->createComponentSnapshot (section->getLocalBounds(), true, 1.0f);
    testenv::saveRender (image, "settings_user_section");

    const auto layout = layoutUserSection (804);
    EXPECT_EQ (image.getPixelAt (layout.colourButtons[2].getCentreX(), layout.colourButtons[2].getCentreY()).getARGB(),
               0xff2040c0u);
    // The metronome switch is on (white), the count-in switch off (black), away from the text.
    EXPECT_EQ (image.getPixelAt (layout.metronomeToggle.getX() + 4, layout.metronomeToggle.getCentreY()).getARGB(),
               AppColours::white.getARGB());
    EXPECT_EQ (image.getPixelAt (layout.countInToggle.getX() + 4, layout.countInToggle.getCentreY()).getARGB(),
               AppColours::background.getARGB());
    settings().setTrackColourArgb (2, AppSettings::getDefaultTrackColourArgb (2));
}
