/*
 * Edits the user defaults: track colours through a colour selector in a call-out, default BPM and
 * beats per bar in editable labels, and the metronome and count-in switches. Each edit of the
 * tempo fields or switches is written to the settings store and applied to the engine at once. The
 * store's change message reloads the controls, except for a label being typed in. resized keeps
 * the result of layoutUserSection in a member, so paint draws the captions beside the controls it
 * placed.
 */
#include "views/settings/UserSettingsSection.h"

#include "theme/AppColours.h"
#include "theme/AppTypeface.h"
#include "theme/ThemePainting.h"
#include "engine/AppSettings.h"
#include "engine/TapeEngine.h"
#include "views/TapeViewState.h"
#include "views/settings/SettingsSection.h"

#include <algorithm>

namespace
{
constexpr float switchFontHeight = 12.0f;
constexpr float controlCornerRadius = 8.0f;
constexpr int colourSelectorWidth = 300, colourSelectorHeight = 400;

// How much a press or the mouse over a control lightens or darkens it.
constexpr float swatchDownBrightening = 0.08f, swatchOverBrightening = 0.04f;
constexpr float switchOnDownDarkening = 0.08f, switchOnOverDarkening = 0.04f;
constexpr float switchOffDownBrightening = 0.12f, switchOffOverBrightening = 0.06f;

// JUCE's own call-out closes whenever the window manager reconfigures a window it blocks.
// Committing a value typed into the selector's fields restacks the modal windows, and a
// window manager that answered late then closed the selector under the person's hands.
// This one closes for what a person does: a click outside it, Escape, a window dragged by
// its title bar, or another program taking the keyboard.
class ColourCallOut final : public juce::CallOutBox
{
public:
    static void launch (std::unique_ptr<juce::Component> content, juce::Rectangle<int> area)
    {
        auto* callOut = new ColourCallOut (std::move (content), area);
        callOut->setVisible (true);
        callOut->enterModalState (true, nullptr, true); // deleted once it leaves the modal state
    }

    // Any other attempt while modal, such as a window reconfigured with no button held, is
    // swallowed, so the call-out stays open.
    void inputAttemptWhenModal() override
    {
        // A click elsewhere arrives with its button down; a title bar belongs to the window
        // manager, so only the pointer's state now shows it being dragged.
        if (escapePressed || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown()
            || juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown())
            CallOutBox::inputAttemptWhenModal();
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        // The base keyPressed handles Escape by calling inputAttemptWhenModal, which closes only
        // while this flag is set. The setter clears the flag again when the call returns.
        const juce::ScopedValueSetter<bool> escape (escapePressed, key.isKeyCode (juce::KeyPress::escapeKey));
        return CallOutBox::keyPressed (key);
    }

private:
    // The base is built before the member, so the content is dereferenced before it is moved into
    // content, which then keeps it alive as long as the call-out.
    ColourCallOut (std::unique_ptr<juce::Component> ownedContent, juce::Rectangle<int> area)
        : CallOutBox (*ownedContent, area, nullptr), content (std::move (ownedContent))
    {
        // Whether the program is still in the foreground is polled every 200 ms; the callback
        // below dismisses the call-out when it is not.
        backgroundCheck.startTimer (200);
    }

    std::unique_ptr<juce::Component> content;
    bool escapePressed = false;
    juce::TimedCallback backgroundCheck { [this]
    {
        if (! juce::Process::isForegroundProcess())
            dismiss();
    } };
};
} // namespace

// Places every control and caption for a section width. Only the switches and the startup caption
// move with the width, 228 px in from the right edge.
UserSectionLayout layoutUserSection (int width)
{
    constexpr int swatchX = 176, swatchStep = 70, swatchWidth = 56;
    constexpr int switchInset = 228, switchWidth = 204; // from the right edge
    constexpr int captionX = 24, captionWidth = 128, captionHeight = 16;

    UserSectionLayout layout;
    for (int track = 0; track < numTracks; ++track)
    {
        // Swatches are 56 px wide and step 70 px from x 176: track 0 sits at 176 and track 1 at
        // 246, 14 px apart. Each caption sits 22 px above its swatch.
        const int x = swatchX + swatchStep * track;
        layout.colourButtons[(size_t) track] = { x, 80, swatchWidth, 30 };
        layout.trackCaptions[(size_t) track] = { x, 58, swatchWidth, 12 };
    }
    layout.bpmLabel = { swatchX, 134, 92, 34 };
    layout.beatsPerBarLabel = { swatchX, 194, 92, 34 };
    // At the 804 px section width the switches run from x 576 to 780, 24 px short of the right
    // edge.
    layout.metronomeToggle = { width - switchInset, 104, switchWidth, 38 };
    layout.countInToggle = { width - switchInset, 154, switchWidth, 38 };
    layout.coloursCaption = { captionX, 58, captionWidth, captionHeight };
    layout.bpmCaption = { captionX, 140, captionWidth, captionHeight };
    layout.beatsPerBarCaption = { captionX, 200, captionWidth, captionHeight };
    layout.startupCaption = { width - switchInset, 58, switchWidth, captionHeight };
    return layout;
}

// Handlers are wired before loadFromSettings fills the controls. That load sends no notifications,
// so filling stores nothing and applies nothing.
UserSettingsSection::UserSettingsSection (TapeEngine& tapeEngine) : engine (&tapeEngine)
{
    auto& settings = AppSettings::getInstance();
    settings.addChangeListener (this);

    for (int track = 0; track < numTracks; ++track)
    {
        auto& button = colourButtons[(size_t) track];
        // Each swatch captures its own track index for the selector it opens.
        button.onClick = [this, track] { chooseTrackColour (track); };
        addAndMakeVisible (button);
    }

    bpmLabel.onTextChange = [this] { storeDefaultBpm(); };
    addAndMakeVisible (bpmLabel);

    beatsPerBarLabel.onTextChange = [this] { storeDefaultBeatsPerBar(); };
    addAndMakeVisible (beatsPerBarLabel);

    // Each switch both stores the startup default and changes the running engine.
    configureSwitch (metronomeToggle, &AppSettings::setDefaultMetronomeEnabled, &TapeEngine::setMetronomeEnabled);
    configureSwitch (countInToggle, &AppSettings::setDefaultCountInEnabled, &TapeEngine::setCountInEnabled);

    loadFromSettings();
}

UserSettingsSection::~UserSettingsSection()
{
    AppSettings::getInstance().removeChangeListener (this);
    // A selector still open when the section goes must stop calling back into it.
    if (auto* selector = activeColourSelector.getComponent())
        selector->removeChangeListener (this);
}

void UserSettingsSection::configureSwitch (ToggleButton& toggle, void (AppSettings::*store) (bool),
                                           void (TapeEngine::*apply) (bool) noexcept)
{
    // The switch acts on release, so a press dragged off the switch and let go there changes
    // nothing.
    toggle.setTriggeredOnMouseDown (false);
    toggle.onClick = [this, &toggle, store, apply]
    {
        // Clicking toggles the state before onClick runs, so this reads the new state.
        const bool on = toggle.getToggleState();
        (AppSettings::getInstance().*store) (on);
        (engine->*apply) (on);
    };
    addAndMakeVisible (toggle);
}

void UserSettingsSection::loadFromSettings()
{
    auto& settings = AppSettings::getInstance();
    for (int track = 0; track < numTracks; ++track)
    {
        auto& button = colourButtons[(size_t) track];
        button.colour = AppColours::getTrackColour (track);
        button.repaint();
    }

    // Setting a label's text closes its editor: what the user is typing stays.
    if (bpmLabel.getCurrentTextEditor() == nullptr)
        bpmLabel.setText (juce::String (settings.getDefaultBpm()), juce::dontSendNotification);
    if (beatsPerBarLabel.getCurrentTextEditor() == nullptr)
        beatsPerBarLabel.setText (juce::String (settings.getDefaultBeatsPerBar()), juce::dontSendNotification);

    // dontSendNotification keeps onClick from running, so loading neither stores nor applies a
    // switch again.
    metronomeToggle.setToggleState (settings.getDefaultMetronomeEnabled(), juce::dontSendNotification);
    countInToggle.setToggleState (settings.getDefaultCountInEnabled(), juce::dontSendNotification);
    repaint();
}

// Stores and applies a number that parseFieldDigits accepts. Otherwise it writes the stored value
// back into the field, so the field shows what is stored rather than the rejected text.
template <typename Store, typename Apply, typename Stored>
void UserSettingsSection::storeTypedDefault (juce::Label& field, Store store, Apply apply, Stored stored)
{
    auto& settings = AppSettings::getInstance();
    if (const auto typed = parseFieldDigits (field.getText()))
    {
        // The store and the engine each clamp to the same range.
        (settings.*store) (*typed);
        apply (*typed);
        return;
    }
    // Without dontSendNotification this reset would run onTextChange and come back here.
    field.setText (juce::String ((settings.*stored)()), juce::dontSendNotification);
}

void UserSettingsSection::storeDefaultBpm()
{
    // The store is reached through a member pointer and the engine through a lambda, since the
    // engine takes the BPM as a float.
    storeTypedDefault (bpmLabel, &AppSettings::setDefaultBpm, [this] (int bpm) { engine->setBpm ((float) bpm); },
                       &AppSettings::getDefaultBpm);
}

void UserSettingsSection::storeDefaultBeatsPerBar()
{
    storeTypedDefault (beatsPerBarLabel, &AppSettings::setDefaultBeatsPerBar,
                       [this] (int beats) { engine->setBeatsPerBar (beats); }, &AppSettings::getDefaultBeatsPerBar);
}

void UserSettingsSection::chooseTrackColour (int track)
{
    // A fresh selector is made for each opening, starting at the track's present colour.
    auto selector = std::make_unique<juce::ColourSelector>();
    selector->setName ("Track Colour");
    selector->setCurrentColour (AppColours::getTrackColour (track));
    selector->setColour (juce::ColourSelector::backgroundColourId, AppColours::background);
    selector->setSize (colourSelectorWidth, colourSelectorHeight);

    // Listening only from here on: setting the starting colour above sent nothing to us.
    if (auto* previous = activeColourSelector.getComponent())
        previous->removeChangeListener (this);
    editingTrack = track;
    activeColourSelector = selector.get();
    selector->addChangeListener (this);

    // The clamp keeps the index inside colourButtons, so the call-out always has a swatch to point
    // at.
    const auto& swatch = colourButtons[(size_t) std::clamp (track, 0, numTracks - 1)];
    // The selector is handed over to the call-out, leaving activeColourSelector as this section's
    // only link to it.
    ColourCallOut::launch (std::move (selector), swatch.getScreenBounds());
}

void UserSettingsSection::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The store's message reloads every control. Only the selector now being listened to can
    // change a colour.
    if (source == &AppSettings::getInstance())
    {
        loadFromSettings();
        return;
    }

    auto* selector = activeColourSelector.getComponent();
    // The index is checked again, so a colour is written only for tracks 0 to numTracks - 1.
    if (selector != nullptr && source == selector && juce::isPositiveAndBelow (editingTrack, numTracks))
        AppColours::setTrackColour (editingTrack, selector->getCurrentColour());
}

void UserSettingsSection::resized()
{
    // The layout is kept in the member so that paint draws the captions where resized put the
    // controls.
    layout = layoutUserSection (getWidth());
    for (int track = 0; track < numTracks; ++track)
        colourButtons[(size_t) track].setBounds (layout.colourButtons[(size_t) track]);
    bpmLabel.setBounds (layout.bpmLabel);
    beatsPerBarLabel.setBounds (layout.beatsPerBarLabel);
    metronomeToggle.setBounds (layout.metronomeToggle);
    countInToggle.setBounds (layout.countInToggle);
}

void UserSettingsSection::paint (juce::Graphics& g)
{
    SettingsSection::paintFrame (g, getWidth(), getHeight(), "User");
    SettingsSection::paintLabel (g, "Track Colors", layout.coloursCaption);
    SettingsSection::paintLabel (g, "Default BPM", layout.bpmCaption);
    SettingsSection::paintLabel (g, "Beats Per Bar", layout.beatsPerBarCaption);
    SettingsSection::paintLabel (g, "Startup Defaults", layout.startupCaption);
    // Captions read "Track 1" onward, one above each swatch.
    for (int track = 0; track < numTracks; ++track)
        SettingsSection::paintLabel (g, "Track " + juce::String (track + 1), layout.trackCaptions[(size_t) track],
                                     juce::Justification::centred);
}

void UserSettingsSection::ColourButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto area = ThemePainting::halfPixelInset (*this);
    // A press lightens the swatch by 0.08 and a hover by 0.04, so a press reads stronger than a
    // hover.
    g.setColour (down ? colour.brighter (swatchDownBrightening)
                      : highlighted ? colour.brighter (swatchOverBrightening) : colour);
    g.fillRoundedRectangle (area, controlCornerRadius);
    g.setColour (SettingsColours::controlOutline);
    g.drawRoundedRectangle (area, controlCornerRadius, 1.0f);
}

UserSettingsSection::ToggleButton::ToggleButton (const juce::String& switchText) : juce::Button ({}), labelText (switchText)
{
    // Clicking flips the toggle state, which the switch's onClick then stores and applies.
    setClickingTogglesState (true);
}

void UserSettingsSection::ToggleButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const bool on = getToggleState();
    const auto area = ThemePainting::halfPixelInset (*this);
    // An on switch is white with text in the background colour; an off one is the reverse.
    auto fill = on ? AppColours::white : AppColours::background;
    if (down)
        fill = on ? fill.darker (switchOnDownDarkening) : fill.brighter (switchOffDownBrightening);
    else if (highlighted)
        fill = on ? fill.darker (switchOnOverDarkening) : fill.brighter (switchOffOverBrightening);

    g.setColour (fill);
    g.fillRoundedRectangle (area, controlCornerRadius);
    g.setColour (on ? AppColours::white : SettingsColours::controlOutline);
    g.drawRoundedRectangle (area, controlCornerRadius, 1.0f);

    g.setColour (on ? AppColours::background : AppColours::text);
    g.setFont (makeAppFont (switchFontHeight));
    // The label is inset 10 px on each side and kept to one line. Widths under 20 px give an empty
    // area instead of a negative one.
    g.drawFittedText (labelText, 10, 0, std::max (0, getWidth() - 20), std::max (0, getHeight()),
                      juce::Justification::centred, 1);
}
