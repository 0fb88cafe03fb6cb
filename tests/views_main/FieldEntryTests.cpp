// A number typed into a field of the window replaces the one the field shows, wherever the
// click that began the edit landed; each kind of field off screen, the keys given to it one
// by one.
#include "MainComponentRig.h"

#include "chain_panel/ChainPanelProbe.h"
#include "support/DesktopSession.h"
#include "views/settings/UserSettingsSection.h"

#include <functional>

namespace
{
// A click as JUCE hands one to a component on screen: the keyboard first, with the click as
// its cause, then the press and the release at one point.
void clickAsJuceDoes (juce::Component& c, juce::Point<float> at)
{
    if (c.getWantsKeyboardFocus())
        c.focusGained (juce::Component::focusChangedByMouseClick);
    const auto time = juce::Time::getCurrentTime();
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), at, {}, juce::MouseInputSource::defaultPressure,
                                  juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                                  juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &c, &c, time, at,
                                  time, 1, false);
    c.mouseDown (event);
    c.mouseUp (event);
}

// Begins an edit as a click in the middle of the field does; where the keys then go.
juce::TextEditor* clickIntoTheMiddle (juce::Component& field)
{
    // The release of a click on an editable label opens its editor. (JUCE first asks whether
    // the pointer is still over the label, which off screen it never is.)
    if (auto* label = dynamic_cast<juce::Label*> (&field))
    {
        label->showEditor();
        return label->getCurrentTextEditor();
    }
    auto* editor = dynamic_cast<juce::TextEditor*> (&field);
    if (editor != nullptr)
        clickAsJuceDoes (*editor, editor->getLocalBounds().getCentre().toFloat()); // "8|0"
    return editor;
}

juce::String shownText (juce::Component& field)
{
    if (auto* label = dynamic_cast<juce::Label*> (&field))
        return label->getText();
    return dynamic_cast<juce::TextEditor&> (field).getText();
}
} // namespace

TEST_F (MainComponentRig, ANumberTypedIntoAFieldReplacesTheOneItShows)
{
    auto& preTape = main->getPreTapeChain();
    ASSERT_GE (engine().addModule (preTape.getShownChain(), ModuleType::eq), 0);
    preTape.refreshFromEngine();
    UserSettingsSection startUpDefaults (engine());
    startUpDefaults.setSize (860, 260);
    const auto* eq = engine().getChain (preTape.getShownChain());

    const struct
    {
        const char* name;
        juce::Component& field;
        const char* shown;
        const char* typed;
        std::function<float()> stored;
    } rows[] = {
        { "tempo", main->getTapeView().getTempoField(), "120", "100", [this] { return engine().getBpm(); } },
        { "beats per bar", main->getTapeView().getBeatsPerBarField(), "4", "7", [this] { return (float) engine().getBeatsPerBar(); } },
        { "EQ frequency", ChainPanelProbe { preTape }.eqFrequencyEditor (0, 0), "80", "100",
          [eq] { return eq->eqFrequency[0][0].load(); } },
        { "start-up tempo", startUpDefaults.getBpmLabel(), "120", "90", [this] { return engine().getBpm(); } },
        { "start-up beats per bar", startUpDefaults.getBeatsPerBarLabel(), "4", "3", [this] { return (float) engine().getBeatsPerBar(); } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        ASSERT_EQ (shownText (row.field), row.shown);

        auto* editor = clickIntoTheMiddle (row.field);
        ASSERT_NE (editor, nullptr) << "the click began no edit";
        for (const auto character : juce::String (row.typed))
            editor->keyPressed (juce::KeyPress (character, {}, character));
        editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); // handled in a message it posts
        ASSERT_TRUE (testenv::pumpPostedMessages());

        EXPECT_EQ (row.stored(), juce::String (row.typed).getFloatValue());
        EXPECT_EQ (shownText (row.field).toStdString(), row.typed);
    }
}
