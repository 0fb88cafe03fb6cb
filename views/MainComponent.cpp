#include "views/MainComponent.h"

#include "theme/AppColours.h"
#include "theme/AppTypeface.h"
#include "theme/ThemePainting.h"
#include "theme/WidgetStyle.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr std::array<const char*, numPanels> tabTexts { "PRE-TAPE", "MIXER", "SEND 1", "SEND 2", "SEND 3" };

// The squared sides that make the five tabs read as one segmented row.
constexpr int bothSides = juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight;
constexpr std::array<int, numPanels> tabEdges { juce::Button::ConnectedOnRight, bothSides, bothSides, bothSides,
                                                juce::Button::ConnectedOnLeft };

constexpr float gearStroke = 1.4f;
constexpr float helpFontHeight = 14.0f;
} // namespace

MainComponent::MainComponent()
{
    setOpaque (true); // paint fills it: the window's own background is never seen
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);

    addAndMakeVisible (tapeView);
    addAndMakeVisible (preTapeChain);
    for (auto& chain : sendChains)
        addChildComponent (chain);
    addChildComponent (mixerPanel);
    for (int panel = 0; panel < numPanels; ++panel)
    {
        tabButtons[panel].setButtonText (tabTexts[(size_t) panel]);
        tabButtons[panel].onClick = [this, panel] { showPanel (panel); };
        addAndMakeVisible (tabButtons[panel]);
    }
    addAndMakeVisible (settingsButton);
    addAndMakeVisible (helpButton);

    // The keyboard comes back here when the dialog or the alert closes (giveFocusBack),
    // not now: taking it now would pull it away from what the user just opened.
    settingsButton.onClick = [this] { openSettings(); };
    helpButton.onClick = [this] { showKeyboardHelp(); };

    // The option list leaves out the panel's own track, so it is rebuilt for every track.
    tapeView.onTrackSelected = [this] (int track)
    {
        preTapeChain.setTrackIndex (track);
        refreshInputSources();
    };

    preTapeChain.setTrackIndex (0);
    for (int send = 0; send < numSends; ++send)
        sendChains[send].setSendIndex (send);

    showPanel (Panel::preTape);

    for (auto* component : keyListenedComponents())
        addKeyListenerRecursively (*component);

    setSize (mainComponentStartWidth, mainComponentStartHeight);
}

MainComponent::~MainComponent()
{
    prepareForShutdown();

    for (auto* component : keyListenedComponents())
        removeKeyListenerRecursively (*component);
}

std::array<juce::Component*, 13> MainComponent::keyListenedComponents() noexcept
{
    return { &tapeView,      &preTapeChain,  &sendChains[0], &sendChains[1], &sendChains[2],
             &mixerPanel,    &tabButtons[0], &tabButtons[1], &tabButtons[2], &tabButtons[3],
             &tabButtons[4], &settingsButton, &helpButton };
}

void MainComponent::addKeyListenerRecursively (juce::Component& component)
{
    component.addKeyListener (this);
    for (auto* child : component.getChildren())
        addKeyListenerRecursively (*child);
}

void MainComponent::removeKeyListenerRecursively (juce::Component& component)
{
    component.removeKeyListener (this);
    for (auto* child : component.getChildren())
        removeKeyListenerRecursively (*child);
}

//==============================================================================
void MainComponent::beginInitialiseAudio()
{
    if (shuttingDown || audioStarted)
        return;

    audioStarted = true;
    initialiseAudio();
}

void MainComponent::initialiseAudio()
{
    deviceController.initialise (&engine, [this] { refreshInputSources(); });
    if (deviceController.getDeviceManager().getCurrentAudioDevice() == nullptr)
        showNoAudioDevice();
    deviceWatch.startTimer (deviceWatchIntervalMs);
}

void MainComponent::refreshInputSources()
{
    preTapeChain.setInputSources (TapeEngine::buildInputSourceList (deviceController.getInputChannelNames()));
}

void MainComponent::prepareForShutdown()
{
    if (shuttingDown)
        return;
    shuttingDown = true;

    // Ending one modal state can end others with it (a dialog takes its call-out box along),
    // so an index may run past the end: nothing is there then.
    auto& modal = *juce::ModalComponentManager::getInstance();
    for (int i = modal.getNumModalComponents() - 1; i >= 0; --i)
        if (auto* component = modal.getModalComponent (i))
            component->exitModalState (0);

    closeSettingsWindow();
    deviceWatch.stopTimer(); // the stop asked for here is no loss
    engine.stopTransport();
    deviceController.shutdown();
}

//==============================================================================
juce::Component& MainComponent::getPanel (int panel) noexcept
{
    jassert (panel >= 0 && panel < numPanels);
    if (panel == Panel::preTape)
        return preTapeChain;
    if (panel == Panel::mixer)
        return mixerPanel;
    return sendChains[juce::jlimit (0, numSends - 1, panel - Panel::firstSend)];
}

void MainComponent::showPanel (int panel)
{
    activePanel = panel;
    for (int shown = 0; shown < numPanels; ++shown)
        getPanel (shown).setVisible (shown == panel);
    updateTabButtons();
}

void MainComponent::updateTabButtons()
{
    for (int panel = 0; panel < numPanels; ++panel)
        styleTabButton (tabButtons[panel], panel == activePanel, tabEdges[(size_t) panel]);
    repaint();
}

void MainComponent::styleTabButton (juce::TextButton& button, bool selected, int connectedEdges)
{
    const auto face = selected ? AppColours::white : AppColours::background;
    const auto text = selected ? AppColours::background : AppColours::white;
    WidgetStyle::solidButton (button, face, text);
    button.setConnectedEdges (connectedEdges);
}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (AppColours::background);
}

void MainComponent::resized()
{
    layout = layoutMainComponent (getWidth(), getHeight());
    tapeView.setBounds (layout.tapeView);
    for (int panel = 0; panel < numPanels; ++panel)
    {
        getPanel (panel).setBounds (layout.panels);
        tabButtons[panel].setBounds (layout.tabs[(size_t) panel]);
    }
    settingsButton.setBounds (layout.settingsButton);
    helpButton.setBounds (layout.helpButton);
}

//==============================================================================
void MainComponent::openSettings()
{
    if (settingsWindow != nullptr)
    {
        settingsWindow->toFront (true);
        return;
    }

    settingsWindow = std::make_unique<SettingsWindow> (
        *this, std::make_unique<SettingsContent> (deviceController.getDeviceManager(), engine));
}

void MainComponent::closeSettingsWindow()
{
    if (settingsWindow == nullptr)
        return;

    settingsWindow->exitModalState (0);
    settingsWindow.reset(); // the pointer is null while the window goes
    giveFocusBack();
}

void MainComponent::giveFocusBack()
{
    if (shuttingDown)
        return;

    if (hasKeyboardFocus (true))
    {
        grabKeyboardFocus();
        return;
    }

    // The keyboard is still with the dialog. The window system hands it back to the window
    // once the dialog is gone, and JUCE then to whatever had it before (the button that
    // opened the dialog): it is taken over when it arrives.
    focusWantedBack = true;
}

MainComponent::SettingsWindow::SettingsWindow (MainComponent& mainComponent, std::unique_ptr<juce::Component> content)
    : juce::DialogWindow ("Settings", AppColours::background, true, false), owner (mainComponent)
{
    setUsingNativeTitleBar (false);
    setResizable (false, false);
    setOpaque (true);
    setColour (juce::ResizableWindow::backgroundColourId, AppColours::background);
    setContentOwned (content.release(), true);

    // Centred with its own outer size: the window's size includes the title bar, and the
    // content keeps all of its own.
    centreAroundComponent (&owner, getWidth(), getHeight());

    addToDesktop (getDesktopWindowStyleFlags());
    enterModalState (true, nullptr, false);
    setVisible (true);
    toFront (true);
}

void MainComponent::SettingsWindow::closeButtonPressed()
{
    owner.closeSettingsWindow();
}

//==============================================================================
void MainComponent::SettingsButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto area = ThemePainting::halfPixelInset (*this);
    ThemePainting::paintRoundButtonBody (g, area, highlighted, down);

    const auto centre = area.getCentre();
    constexpr int spokes = 8;
    juce::Path gear;
    for (int i = 0; i < spokes; ++i)
    {
        const auto angle = (float) i * juce::MathConstants<float>::twoPi / (float) spokes;
        const juce::Point<float> direction { std::cos (angle), std::sin (angle) };
        gear.startNewSubPath (centre + direction * 4.0f);
        gear.lineTo (centre + direction * 5.5f);
    }
    g.setColour (AppColours::white);
    g.strokePath (gear, ThemePainting::roundStroke (gearStroke));
    g.drawEllipse (centre.x - 4.0f, centre.y - 4.0f, 8.0f, 8.0f, gearStroke);
}

void MainComponent::HelpButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    ThemePainting::paintRoundButtonBody (g, ThemePainting::halfPixelInset (*this), highlighted, down);
    g.setColour (AppColours::white);
    g.setFont (makeAppFont (helpFontHeight));
    g.drawText ("?", getLocalBounds(), juce::Justification::centred, false);
}
