/*
 * Builds and drives the chain panel. The constructor creates every control of every slot once
 * inside a viewport that scrolls sideways, binds them, starts the animation timer and does a first
 * refresh. refreshFromEngine reads the shown chain into those controls, lists the used slots,
 * decides which controls show and lays the faces out. The 16 ms timer moves the Chorus and Phaser
 * pictures on from the engine's effective rates. An AppSettings change only recolours, and the
 * content component paints the faces through its owner plus a drop marker while a drag is over it.
 */
#include "chain/TrackControlChain.h"

#include "chain/ChainAnimation.h"
#include "chain/ChainColours.h"
#include "chain/ChainRanges.h"
#include "engine/AppSettings.h"

#include <algorithm>

namespace
{
// The timer's period in milliseconds, about 60 ticks a second; the constructor passes it to
// startTimer.
constexpr int animationPeriodMs = 16;

// Both states get a see-through body, so only the text colour tells a toggled sync button from one
// that is not: the sync colour when off, white when on.
void setSyncButtonColours (juce::TextButton& button)
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    button.setColour (juce::TextButton::textColourOffId, ChainColours::syncText);
    button.setColour (juce::TextButton::textColourOnId, AppColours::white);
}
} // namespace

// The default Clock, JUCE's high-resolution millisecond counter; a test passes its own through the
// constructor instead.
double TrackControlChain::systemClockMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

TrackControlChain::TrackControlChain (TapeEngine& engineToEdit, Clock clockToUse)
    : engine (engineToEdit), clock (std::move (clockToUse))
{
    // Paired with the removal in the destructor, so settings changes reach changeListenerCallback
    // for the panel's whole life.
    AppSettings::getInstance().addChangeListener (this);

    addAndMakeVisible (viewport);
    // false: the viewport does not delete content, which is a member of this panel.
    viewport.setViewedComponent (&content, false);
    // Only a horizontal scroll bar is shown, because the faces line up side by side and the
    // content scrolls sideways.
    viewport.setScrollBarsShown (false, true, false, false);
    viewport.setScrollBarThickness (ChainGeometry::scrollBarThickness);
    viewport.getHorizontalScrollBar().setColour (juce::ScrollBar::thumbColourId, ChainColours::scrollThumb);
    viewport.getHorizontalScrollBar().setColour (juce::ScrollBar::trackColourId, ChainColours::scrollTrack);

    inputSourceBox.setColour (juce::ComboBox::outlineColourId, ChainColours::fieldOutline);
    inputSourceBox.setEnabled (false); // until it is given sources
    content.addAndMakeVisible (inputSourceBox);

    const auto& gainRange = ChainRanges::InputGain;
    // Steps by 0.01 within the InputGain range and returns to that range's default on a
    // double-click.
    configureKnob (inputGainKnob, gainRange.low, gainRange.high, 0.01, gainRange.byDefault);
    content.addAndMakeVisible (inputGainKnob);
    bindInputStrip();

    addModuleButton.setColour (juce::TextButton::buttonColourId, AppColours::background);
    addModuleButton.setColour (juce::TextButton::textColourOffId, AppColours::text);
    addModuleButton.setColour (juce::TextButton::buttonOnColourId, AppColours::background);
    // The callback captures a SafePointer rather than this and checks it before opening the menu.
    addModuleButton.onClick = [panel = juce::Component::SafePointer<TrackControlChain> (this)]
    {
        if (panel != nullptr)
            panel->showAddModuleMenu();
    };
    content.addAndMakeVisible (addModuleButton);

    // Every slot gets the controls of every module type up front; later refreshes only show the
    // ones that match the slot's module.
    for (int slot = 0; slot < numSlots; ++slot)
    {
        configureSlotSliders (slot);
        bindSlotControls (slot);
        addSlotControls (slot);
    }

    startTimer (animationPeriodMs);
    applyAccentColour();
    // The first read of the engine, for the default shown chain: track 0's PRE-TAPE chain, as
    // isSendChain and trackIndex start at 0.
    refreshFromEngine();
}

TrackControlChain::~TrackControlChain()
{
    AppSettings::getInstance().removeChangeListener (this);
}

// Children in the order they stack, bottom first.
void TrackControlChain::addSlotControls (int slot)
{
    // Adds each control of one fixed-size group, for example the five compressor controls of the
    // slot.
    const auto addEach = [this] (auto& group)
    {
        for (auto& control : group)
            content.addAndMakeVisible (control);
    };

    content.addAndMakeVisible (bypassButtons[slot]);
    content.addAndMakeVisible (closeButtons[slot]);

    // ModuleDragHandle takes its slot in its constructor and has no default one, so the per-slot
    // array holds pointers, made here.
    dragHandles[slot] = std::make_unique<ModuleDragHandle> (slot);
    content.addAndMakeVisible (*dragHandles[slot]);

    content.addAndMakeVisible (filterKnobs[slot]);

    for (int band = 0; band < numEqBands; ++band)
    {
        content.addAndMakeVisible (eqGainSliders[slot][band]);
        content.addAndMakeVisible (eqQKnobs[slot][band]);

        auto& editor = eqFrequencyEditors[slot][band];
        editor.setColour (juce::TextEditor::backgroundColourId, AppColours::background);
        editor.setColour (juce::TextEditor::outlineColourId, ChainColours::fieldOutline);
        editor.setColour (juce::TextEditor::textColourId, AppColours::text);
        editor.setColour (juce::CaretComponent::caretColourId, AppColours::white);
        editor.setJustification (juce::Justification::centred);
        content.addAndMakeVisible (editor);
    }

    addEach (compressorControls[slot]);
    addEach (noiseGateKnobs[slot]);
    addEach (limiterKnobs[slot]);

    // The Heavy switch flips its own toggle state on each click.
    saturationModeButtons[slot].setClickingTogglesState (true);
    content.addAndMakeVisible (saturationModeButtons[slot]);
    content.addAndMakeVisible (saturationDriveKnobs[slot]);

    // The three sync buttons share one colour scheme. They are added after the saturation
    // controls, so they stack above them.
    for (auto* button : { &delaySyncButtons[slot], &chorusSyncButtons[slot], &phaserSyncButtons[slot] })
    {
        setSyncButtonColours (*button);
        content.addAndMakeVisible (*button);
    }

    addEach (delayKnobs[slot]);
    addEach (reverbKnobs[slot]);
    addEach (chorusKnobs[slot]);
    addEach (phaserKnobs[slot]);
    addEach (utilityKnobs[slot]);
}

//==============================================================================
void TrackControlChain::applyAccentColour()
{
    // Reads the accent once and pushes it into every control. It runs at construction, at the
    // start of each refresh and on an AppSettings change.
    const auto accent = getAccentColour();
    const auto fill = [&accent] (Slider& knob) { knob.setColour (Slider::rotarySliderFillColourId, accent); };
    const auto fillEach = [&fill] (auto& group)
    {
        for (auto& knob : group)
            fill (knob);
    };

    fill (inputGainKnob);
    for (int slot = 0; slot < numSlots; ++slot)
    {
        fill (filterKnobs[slot]);
        fill (saturationDriveKnobs[slot]);
        fillEach (eqQKnobs[slot]);
        for (auto& slider : eqGainSliders[slot])
            slider.setColour (Slider::thumbColourId, accent);
        fillEach (noiseGateKnobs[slot]);
        fillEach (limiterKnobs[slot]);
        fillEach (delayKnobs[slot]);
        fillEach (reverbKnobs[slot]);
        fillEach (chorusKnobs[slot]);
        fillEach (phaserKnobs[slot]);
        fillEach (utilityKnobs[slot]);

        // The compressor's knobs keep the look's fill arc and show the accent in their thumb;
        // its makeup slider shows it in the track, with a white thumb.
        for (auto& control : compressorControls[slot])
            control.setColour (Slider::thumbColourId, accent);
        // Index 4 is the makeup slider, the fifth compressor control. Its thumb is set white here,
        // overriding the accent the loop above gave it.
        auto& makeup = compressorControls[slot][4];
        makeup.setColour (Slider::trackColourId, accent);
        makeup.setColour (Slider::backgroundColourId, ChainColours::knobOutline);
        makeup.setColour (Slider::thumbColourId, AppColours::white);

        bypassButtons[slot].setAccentColour (accent);
        saturationModeButtons[slot].setAccentColour (accent);
    }
}

// Values are read first. collectActiveModules then fills activeSlots and activeTypes before
// visibility and layout run, and both the panel and its content repaint last.
void TrackControlChain::refreshFromEngine()
{
    applyAccentColour();

    // Only a PRE-TAPE chain has an input strip; a send panel leaves its values alone, and
    // updateControlVisibility hides it.
    if (isTrackChain())
        refreshInputStrip();

    for (int slot = 0; slot < numSlots; ++slot)
        refreshSlotValues (slot);

    collectActiveModules();
    refreshFrequencyTexts();
    updateControlVisibility();
    layoutModules();
    repaint();
    content.repaint();
}

void TrackControlChain::collectActiveModules()
{
    // Packs the used slots in slot order. With modules in slots 0 and 2 and slot 1 empty,
    // activeSlots begins 0, 2 and activeCount ends at 2.
    activeCount = 0;
    for (int slot = 0; slot < numSlots; ++slot)
    {
        const auto type = engine.getModuleType (getShownChain(), slot);
        if (type != ModuleType::empty)
        {
            activeSlots[activeCount] = slot;
            activeTypes[activeCount] = toInt (type);
            ++activeCount;
        }
    }
}

// A field being typed into keeps its text.
void TrackControlChain::refreshFrequencyTexts()
{
    for (int slot = 0; slot < numSlots; ++slot)
        for (int band = 0; band < numEqBands; ++band)
        {
            // hasKeyboardFocus(true) also counts focus held by a child of the editor.
            if (! eqFrequencyEditors[slot][band].hasKeyboardFocus (true))
                showFrequency (slot, band);
        }
}

TrackControlChain::ModuleControls TrackControlChain::moduleControls (int slot, ModuleType type)
{
    // Holds up to ChainGeometry::maxFaceControls pointers; count marks how many are filled, and
    // begin/end cover only those.
    ModuleControls list;
    const auto add = [&list] (juce::Component& control) { list.items[(size_t) list.count++] = &control; };
    const auto addAll = [&add] (auto& group)
    {
        for (auto& control : group)
            add (control);
    };

    // The order added is the order the face layout places them: for the EQ, every gain slider,
    // then every Q knob, then every frequency field.
    switch (type)
    {
        case ModuleType::filter: add (filterKnobs[slot]); break;
        case ModuleType::eq:
            addAll (eqGainSliders[slot]);
            addAll (eqQKnobs[slot]);
            addAll (eqFrequencyEditors[slot]);
            break;
        case ModuleType::compressor: addAll (compressorControls[slot]); break;
        case ModuleType::noiseGate: addAll (noiseGateKnobs[slot]); break;
        case ModuleType::limiter: addAll (limiterKnobs[slot]); break;
        case ModuleType::saturation:
            add (saturationModeButtons[slot]);
            add (saturationDriveKnobs[slot]);
            break;
        case ModuleType::delay:
            addAll (delayKnobs[slot]);
            add (delaySyncButtons[slot]);
            break;
        case ModuleType::reverb: addAll (reverbKnobs[slot]); break;
        case ModuleType::chorus:
            addAll (chorusKnobs[slot]);
            add (chorusSyncButtons[slot]);
            break;
        case ModuleType::phaser:
            addAll (phaserKnobs[slot]);
            add (phaserSyncButtons[slot]);
            break;
        case ModuleType::utility: addAll (utilityKnobs[slot]); break;
        // Spectrum and empty slots have no controls of their own, so the list stays empty.
        case ModuleType::spectrumAnalyzer:
        case ModuleType::empty:
        default: break;
    }
    return list;
}

// Drag handles are the layout's to show and hide.
void TrackControlChain::updateControlVisibility()
{
    // The + button stays visible but is disabled once every slot holds a module.
    addModuleButton.setEnabled (engine.countModules (getShownChain()) < numSlots);
    addModuleButton.setVisible (true);

    inputSourceBox.setVisible (isTrackChain());
    inputGainKnob.setVisible (isTrackChain());

    for (int slot = 0; slot < numSlots; ++slot)
    {
        const auto shown = engine.getModuleType (getShownChain(), slot);
        bypassButtons[slot].setVisible (shown != ModuleType::empty);
        closeButtons[slot].setVisible (shown != ModuleType::empty);

        // A type outside the known ones shows no module controls, like the Spectrum.
        for (int type = toInt (ModuleType::filter); type <= toInt (ModuleType::utility); ++type)
            for (auto* control : moduleControls (slot, static_cast<ModuleType> (type)))
                control->setVisible (shown == static_cast<ModuleType> (type));
    }
}

//==============================================================================
void TrackControlChain::paint (juce::Graphics& g)
{
    g.fillAll (AppColours::background);
    g.setColour (ChainColours::panelOutline);
    // The outline is inset 6 px on each side with an 18 px corner radius; std::max keeps the size
    // at zero below 12 px. A 300 px wide panel gives x 6, width 288.
    g.drawRoundedRectangle (juce::Rectangle<int> (6, 6, std::max (0, getWidth() - 12), std::max (0, getHeight() - 12)).toFloat(),
                            18.0f, 1.0f);
}

// Moves the Chorus and Phaser pictures of the shown chain on, by slot: a module moved to
// another slot continues from that slot's phase and speed, a bypassed one stands still.
// Then the whole content repaints, whatever moved: the meters and spectra move with the audio
// (a hidden panel's request is dropped by JUCE, its pictures still move on).
void TrackControlChain::timerCallback()
{
    // frameSeconds turns the previous and current clock readings into this tick's frame. The
    // reading is then kept for the next tick.
    const auto now = clock();
    const auto frame = ChainAnimation::frameSeconds (lastTimerMs, now);
    lastTimerMs = now;

    // Writes the advanced phase and speed back into the slot's own arrays, so each slot carries
    // its state from tick to tick.
    const auto animate = [frame] (float& phase, float& speed, float rateHz)
    {
        const auto moved = ChainAnimation::advance ({ phase, speed }, rateHz, frame);
        phase = moved.phase;
        speed = moved.speed;
    };

    for (int slot = 0; slot < numSlots; ++slot)
    {
        if (engine.getModuleBypass (getShownChain(), slot))
            continue;
        const auto type = engine.getModuleType (getShownChain(), slot);
        if (type == ModuleType::chorus)
            animate (chorusPhases[slot], chorusSpeeds[slot], engine.getEffectiveChorusRate (getShownChain(), slot));
        else if (type == ModuleType::phaser)
            animate (phaserPhases[slot], phaserSpeeds[slot], engine.getEffectivePhaserRate (getShownChain(), slot));
    }

    content.repaint();
}

void TrackControlChain::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Only the AppSettings broadcaster is handled; a call from any other source returns at once.
    if (source != &AppSettings::getInstance())
        return;
    // An accent change needs no engine read, so there is no full refresh, only a recolour and a
    // repaint of both the panel and its content.
    applyAccentColour();
    repaint();
    content.repaint();
}

//==============================================================================
TrackControlChain::ContentComponent::ContentComponent (TrackControlChain& panel) : owner (panel) {}

void TrackControlChain::ContentComponent::paint (juce::Graphics& g)
{
    // The faces paint first, so the marker lands on top of them.
    owner.paintModuleFace (g);

    // dropIndex is -1 except while a drag is over the content. Then a 2 px white line at that
    // insertion point spans the content's height.
    if (dropIndex >= 0)
    {
        const auto x = (float) owner.getDropMarkerX (dropIndex);
        g.setColour (AppColours::white);
        g.drawLine (x, 0.0f, x, (float) getHeight(), 2.0f);
    }
}
