#pragma once

#include "engine/EngineTypes.h"
#include "views/DigitsField.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <array>

class AppSettings;
class TapeEngine;

// Where the user section puts its controls and texts at a width: pure, for paint, resized
// and tests alike.
struct UserSectionLayout
{
    std::array<juce::Rectangle<int>, numTracks> colourButtons, trackCaptions;
    juce::Rectangle<int> bpmLabel, beatsPerBarLabel, metronomeToggle, countInToggle;
    juce::Rectangle<int> coloursCaption, bpmCaption, beatsPerBarCaption, startupCaption;
};
UserSectionLayout layoutUserSection (int width);

// The settings dialog's start-up defaults (tempo, beats per bar, metronome, count-in) and
// the four track colours. A default is stored and applied to the running engine at once;
// a colour is stored, and every view that shows it follows the store's change message.
// Message thread.
class UserSettingsSection final : public juce::Component, public juce::ChangeListener
{
public:
    explicit UserSettingsSection (TapeEngine& engine);
    ~UserSettingsSection() override;

    // Shows the stored values, sending nothing; a field being typed in keeps its text.
    void loadFromSettings();
    void storeDefaultBpm();
    void storeDefaultBeatsPerBar();
    // Opens the "Track Colour" selector for a track in a call-out at its swatch.
    void chooseTrackColour (int track);

    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // A track's colour swatch.
    class ColourButton final : public juce::Button
    {
    public:
        ColourButton() : juce::Button ({}) {}
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;

        juce::Colour colour { 0xffffffff };
    };

    // An on/off switch with its text on it.
    class ToggleButton final : public juce::Button
    {
    public:
        explicit ToggleButton (const juce::String& switchText);
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;

        const juce::String labelText;
    };

    ColourButton& getColourButton (int track) { return colourButtons[(size_t) track]; }
    juce::Label& getBpmLabel() noexcept { return bpmLabel; }
    juce::Label& getBeatsPerBarLabel() noexcept { return beatsPerBarLabel; }
    ToggleButton& getMetronomeToggle() noexcept { return metronomeToggle; }
    ToggleButton& getCountInToggle() noexcept { return countInToggle; }
    juce::ColourSelector* getActiveColourSelector() const noexcept { return activeColourSelector.getComponent(); }
    int getEditingTrack() const noexcept { return editingTrack; }

private:
    // A start-up switch: its state is stored through `store` and applied through `apply`.
    void configureSwitch (ToggleButton& toggle, void (AppSettings::*store) (bool), void (TapeEngine::*apply) (bool) noexcept);
    // Stores a typed default through `store` and hands it to the engine through `apply`;
    // a field left without a digit shows the stored value again.
    template <typename Store, typename Apply, typename Stored>
    void storeTypedDefault (juce::Label& field, Store store, Apply apply, Stored stored);

    TapeEngine* engine; // not owned
    std::array<ColourButton, numTracks> colourButtons;
    static constexpr float fieldFontHeight = 15.0f;
    DigitsField bpmLabel { tempoDigits, fieldFontHeight };
    DigitsField beatsPerBarLabel { beatsPerBarDigits, fieldFontHeight };
    ToggleButton metronomeToggle { "Metronome On Launch" };
    ToggleButton countInToggle { "Count-In Enabled" };
    juce::Component::SafePointer<juce::ColourSelector> activeColourSelector;
    int editingTrack = -1;
    UserSectionLayout layout = layoutUserSection (0);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserSettingsSection)
};
