#pragma once

#include "views/chain/ChainPanel.h"
#include "engine/AudioDeviceController.h"
#include "engine/TapeEngine.h"
#include "engine/TapeHousekeeping.h"
#include "views/Alerts.h"
#include "views/KeyboardBackFromFields.h"
#include "views/KeyboardShortcuts.h"
#include "views/MainComponentLayout.h"
#include "views/TapeView.h"
#include "views/TrackMixerPanel.h"
#include "views/settings/AppSettingsComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

// The content of the main window and the owner of everything the user works with: the
// engine, the audio device, the tape view, the five panels behind the tab row, and the
// settings and help buttons. It starts the audio device once the window is on screen,
// opens the settings dialog in a modal window, sees every key pressed anywhere inside it
// before the focused control does (the shortcuts), and takes the system down in order.
// Message thread only.
class MainComponent final : public juce::Component,
                            public juce::DragAndDropContainer,
                            public juce::KeyListener
{
public:
    // The panels behind the tabs, and the settings window's content.
    using MixerPanel = TrackMixerPanel;
    using SettingsContent = AppSettingsComponent;

    class SettingsWindow;

    MainComponent();
    ~MainComponent() override;

    // --- audio and shut-down ---------------------------------------------------------
    // Starts the audio device, at most once and never after prepareForShutdown(); the
    // main window calls it from a message it posts once it is shown.
    void beginInitialiseAudio();
    // Ends modal states, closes the settings window, stops the transport and closes the
    // device. Safe to call twice.
    void prepareForShutdown();
    // Hands the PRE-TAPE panel the input sources of the open device.
    void refreshInputSources();
    // The tape lives only in memory: `close` runs at once when it holds nothing an export
    // has not kept, otherwise only once the user confirms. A request while that question
    // is open is dropped.
    void requestClose (std::function<void()> close);
    bool isAskingToClose() const noexcept { return askingToClose; }
    // The texts of that question.
    static const juce::String quitQuestionTitle, quitQuestionMessage;

    // --- panels and windows ----------------------------------------------------------
    void showPanel (int panel);
    int getActivePanel() const noexcept { return activePanel; }
    void openSettings();
    void closeSettingsWindow();
    SettingsWindow* getSettingsWindow() const noexcept { return settingsWindow.get(); }
    void showKeyboardHelp();

    // --- what the shortcuts do (each repaints) ---------------------------------------
    void togglePlayStop();
    void armSelectedTrack (int recordMode);
    void selectAdjacentTrack (int delta);
    void locateAdjacentBeat (bool next);
    void locateAdjacentMarker (bool next);
    void toggleSoloSelected();
    void toggleMuteSelected();

    // --- juce::Component and juce::KeyListener ---------------------------------------
    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    bool keyStateChanged (bool isKeyDown) override;
    bool keyStateChanged (bool isKeyDown, juce::Component*) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    void focusOfChildComponentChanged (FocusChangeType) override;

    // --- parts, for the window and for tests -----------------------------------------
    TapeEngine& getEngine() noexcept { return engine; }
    AudioDeviceController& getDeviceController() noexcept { return deviceController; }
    TapeView& getTapeView() noexcept { return tapeView; }
    ChainPanel& getPreTapeChain() noexcept { return preTapeChain; }
    ChainPanel& getSendChain (int send) noexcept { return sendChains[send]; }
    MixerPanel& getMixerPanel() noexcept { return mixerPanel; }
    // The component a panel number shows.
    juce::Component& getPanel (int panel) noexcept;
    juce::TextButton& getTabButton (int panel) noexcept { return tabButtons[(size_t) panel]; }
    juce::Button& getSettingsButton() noexcept { return settingsButton; }
    juce::Button& getHelpButton() noexcept { return helpButton; }
    const MainComponentLayout& getLayout() const noexcept { return layout; }
    bool isShuttingDown() const noexcept { return shuttingDown; }

    // What the main component tells the user or asks: the close question and the audio
    // device's troubles. Tests put recorders in its place.
    Alerts alerts;

    // The round buttons beside the tabs: a gear, and a "?".
    class SettingsButton final : public juce::Button
    {
    public:
        SettingsButton() : juce::Button ({}) {}
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    };

    class HelpButton final : public juce::Button
    {
    public:
        HelpButton() : juce::Button ({}) {}
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    };

    // The modal window of the settings dialog; its close button and Escape close it.
    class SettingsWindow final : public juce::DialogWindow
    {
    public:
        SettingsWindow (MainComponent& owner, std::unique_ptr<juce::Component> content);
        void closeButtonPressed() override;

    private:
        MainComponent& owner;

        JUCE_DECLARE_NON_COPYABLE (SettingsWindow)
    };

private:
    void initialiseAudio();
    // message thread: notices a device that stopped without the program asking (JACK
    // stops it from its own thread, where the engine only clears an atomic).
    void watchAudioDevice();
    void watchTapeRate();
    void showNoAudioDevice();
    static constexpr int deviceWatchIntervalMs = 100;
    void updateTabButtons();
    static void styleTabButton (juce::TextButton& button, bool selected, int connectedEdges);
    void giveFocusBack();
    void addKeyListenerRecursively (juce::Component& component);
    void removeKeyListenerRecursively (juce::Component& component);
    // Every child that exists once constructed, in the order they get the key listener.
    std::array<juce::Component*, 13> keyListenedComponents() noexcept;

    TapeEngine engine;
    TapeHousekeeping housekeeping { engine }; // tape ahead of a recording, whatever is on screen
    AudioDeviceController deviceController;
    TapeView tapeView { engine };
    ChainPanel preTapeChain { engine };
    ChainPanel sendChains[numSends] { ChainPanel (engine), ChainPanel (engine), ChainPanel (engine) };
    MixerPanel mixerPanel { engine };
    juce::TextButton tabButtons[numPanels];
    SettingsButton settingsButton;
    HelpButton helpButton;

    int activePanel = Panel::preTape;
    std::unique_ptr<SettingsWindow> settingsWindow;
    bool shuttingDown = false;
    bool audioStarted = false;
    bool askingToClose = false;
    bool deviceLost = false; // the loss is told once, until a device runs again
    bool rateChangeTold = false; // told once, until the rates match again
    uint32_t refusedArmingsSeen = 0;
    juce::TimedCallback deviceWatch { [this] { watchAudioDevice(); } };

    KeyRepeatFilter keyRepeats;
    KeyboardBackFromFields keyboardBackFromFields { *this };
    bool focusWantedBack = false; // a dialog closed with the keyboard: take it when it comes back
    MainComponentLayout layout = layoutMainComponent (0, 0);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
    JUCE_DECLARE_NON_MOVEABLE (MainComponent)
};
