#include "views/chain/ChainPanel.h"

#include "views/chain/ChainColours.h"
#include "views/chain/ChainRanges.h"
#include "views/chain/ModuleFaceText.h"
#include "theme/ThemePainting.h"
#include "theme/WidgetStyle.h"
#include "engine/AppSettings.h"
#include "views/ViewTimerPace.h"

#include <algorithm>

namespace
{
constexpr int animationPeriodMs = 16;
constexpr int stillPeriodMs = 250; // nothing in view moves
constexpr float faceCorner = 14.0f;
constexpr float addOutlineCorner = 10.0f;

void addKeyListenerRecursively (juce::Component& component, juce::KeyListener& listener)
{
    component.addKeyListener (&listener);
    for (auto* child : component.getChildren())
        addKeyListenerRecursively (*child, listener);
}
} // namespace

double ChainPanel::systemClockMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

ChainPanel::ChainPanel (TapeEngine& engineToEdit, Clock clockToUse) : engine (engineToEdit), clock (std::move (clockToUse))
{
    setOpaque (true); // paint fills it
    AppSettings::getInstance().addChangeListener (this);

    addAndMakeVisible (viewport);
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (false, true, false, false);
    viewport.setScrollBarThickness (ChainGeometry::scrollBarThickness);
    WidgetStyle::scrollBar (viewport.getHorizontalScrollBar());

    inputSourceBox.setColour (juce::ComboBox::outlineColourId, ChainColours::fieldOutline);
    inputSourceBox.setEnabled (false); // until it is given sources
    content.addAndMakeVisible (inputSourceBox);

    ModuleFace::configureKnob (inputGainKnob, ChainRanges::InputGain, 0.01);
    content.addAndMakeVisible (inputGainKnob);
    bindInputStrip();

    WidgetStyle::solidButton (addModuleButton, AppColours::background, AppColours::text);
    addModuleButton.onClick = [panel = juce::Component::SafePointer<ChainPanel> (this)]
    {
        if (panel != nullptr)
            panel->showAddModuleMenu();
    };
    content.addAndMakeVisible (addModuleButton);

    startTimer (animationPeriodMs);
    applyAccentColour();
    refreshFromEngine();
}

ChainPanel::~ChainPanel()
{
    AppSettings::getInstance().removeChangeListener (this);
}

void ChainPanel::bindInputStrip()
{
    inputSourceBox.onChange = [this] { inputSourceChosen(); };

    // A send panel has no input strip: the knob is hidden there and writes nothing.
    inputGainKnob.onValueChange = [this]
    {
        if (isTrackChain())
            engine.setInputGain (trackIndex, (float) inputGainKnob.getValue());
        repaint();
    };
}

ModuleFace* ChainPanel::getFace (int slot) const noexcept
{
    return slot >= 0 && slot < numSlots ? faces[(size_t) slot].get() : nullptr;
}

ChainAnimation::Motion& ChainPanel::getPictureMotion (int slot, ModuleType type) noexcept
{
    const auto t = std::clamp (toInt (type), 0, typeCount - 1);
    return pictureMotions[(size_t) std::clamp (slot, 0, numSlots - 1)][(size_t) t];
}

const ChainAnimation::Motion& ChainPanel::getPictureMotion (int slot, ModuleType type) const noexcept
{
    return const_cast<ChainPanel&> (*this).getPictureMotion (slot, type);
}

//==============================================================================
void ChainPanel::applyAccentColour()
{
    const auto accent = getAccentColour();
    inputGainKnob.setColour (juce::Slider::rotarySliderFillColourId, accent);
    for (auto& face : faces)
        if (face != nullptr)
            face->setAccentColour (accent);
}

void ChainPanel::refreshFromEngine()
{
    retiredFaces.clear(); // none of them is running a callback now: a refresh retires, it is not retired

    if (isTrackChain())
        refreshInputStrip();

    collectActiveModules();
    updateFaces();
    applyAccentColour();
    for (auto& face : faces)
        if (face != nullptr)
            face->refreshValues();

    updateControlVisibility();
    layoutModules();
    keepViewTimerPace (*this, *this, tickPeriodMs()); // a module that moves may have come
    repaint();
    content.repaint();
}

int ChainPanel::tickPeriodMs() const
{
    for (const auto& face : faces)
        if (face != nullptr && face->moves())
            return animationPeriodMs;
    return stillPeriodMs;
}

void ChainPanel::visibilityChanged()
{
    keepViewTimerPace (*this, *this, tickPeriodMs());
}

void ChainPanel::collectActiveModules()
{
    activeCount = 0;
    for (int slot = 0; slot < numSlots; ++slot)
    {
        const auto type = engine.getModuleType (getShownChain(), slot);
        if (type != ModuleType::empty)
        {
            activeSlots[(size_t) activeCount] = slot;
            activeTypes[(size_t) activeCount] = toInt (type);
            ++activeCount;
        }
    }
}

// A slot whose type changed gets a new face; the old one is retired, not deleted, as this may
// run inside one of its callbacks (its close button's).
void ChainPanel::updateFaces()
{
    for (int slot = 0; slot < numSlots; ++slot)
    {
        const auto type = engine.getModuleType (getShownChain(), slot);
        auto& face = faces[(size_t) slot];
        if (face != nullptr && face->getType() == type)
            continue;

        if (face != nullptr)
        {
            content.removeChildComponent (face.get());
            retiredFaces.push_back (std::move (face));
        }
        if (type == ModuleType::empty)
            continue;

        face = makeModuleFace (type, *this, engine, slot);
        content.addAndMakeVisible (*face);
        addKeyListenerRecursively (*face, keyRelay);
    }
}

void ChainPanel::updateControlVisibility()
{
    addModuleButton.setEnabled (engine.countModules (getShownChain()) < numSlots);
    addModuleButton.setVisible (true);

    inputSourceBox.setVisible (isTrackChain());
    inputGainKnob.setVisible (isTrackChain());
}

bool ChainPanel::KeyRelay::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    for (auto* holder = panel.getParentComponent(); holder != nullptr; holder = holder->getParentComponent())
        if (auto* listener = dynamic_cast<juce::KeyListener*> (holder))
            if (listener->keyPressed (key, origin))
                return true;
    return false;
}

//==============================================================================
void ChainPanel::paint (juce::Graphics& g)
{
    g.fillAll (AppColours::background);
    ThemePainting::paintPanelFrame (g, ThemePainting::panelFrameArea (getWidth(), getHeight()), ChainColours::panelOutline);
}

// Behind the faces: the input strip and the outline where the add button sits.
void ChainPanel::paintContent (juce::Graphics& g)
{
    g.fillAll (AppColours::background);
    if (isTrackChain())
        paintInputStrip (g, getAccentColour(), { 0, 0, ChainGeometry::inputStripWidth, content.getHeight() });

    // Also while the button is disabled, at eight modules.
    g.setColour (ChainColours::addOutline);
    g.drawRoundedRectangle (addModuleButton.getBounds().toFloat(), addOutlineCorner, 1.0f);
}

void ChainPanel::paintInputStrip (juce::Graphics& g, juce::Colour accent, Rect strip)
{
    g.setColour (accent);
    g.drawRoundedRectangle (FaceGeometry::frameOf (strip), faceCorner, 1.0f);

    g.setColour (AppColours::text);
    g.setFont (titleFont);
    static const juce::String title ("Input");
    g.drawText (title, FaceGeometry::inputTitleArea (strip).toFloat(), juce::Justification::centredLeft, false);

    g.setColour (ChainColours::faceText);
    g.setFont (gainFont);
    g.drawText (FaceText::formatGainFactor (FaceGeometry::finiteOrZero ((float) inputGainKnob.getValue())),
                FaceGeometry::labelUnderKnob (strip, inputGainKnob.getBounds()).toFloat(), juce::Justification::centred, false);
}

// Moves the pictures of the shown chain on, by slot: a module moved to another slot
// continues from that slot's phase and speed, a bypassed one stands still. Then each face
// repaints only what moved: its picture, and a meter, spectrum or echo trail whose values
// differ from those last painted.
void ChainPanel::timerCallback()
{
    retiredFaces.clear();

    const auto now = clock();
    const auto frame = ChainAnimation::frameSeconds (lastTimerMs, now);
    lastTimerMs = now;

    std::array<bool, numSlots> pictureMoved {};
    for (int slot = 0; slot < numSlots; ++slot)
    {
        const auto* face = faces[(size_t) slot].get();
        if (face == nullptr || engine.getModuleBypass (getShownChain(), slot))
            continue;
        if (const auto rate = face->getPictureRate())
        {
            auto& motion = getPictureMotion (slot, face->getType());
            const auto before = motion.phase;
            motion = ChainAnimation::advance (motion, *rate, frame);
            pictureMoved[(size_t) slot] = motion.phase != before;
        }
    }

    if (! keepViewTimerPace (*this, *this, tickPeriodMs()))
        return; // a hidden panel's pictures still move on; it is painted whole when it shows

    for (int slot = 0; slot < numSlots; ++slot)
        if (auto* face = faces[(size_t) slot].get())
            face->repaintWhatChanged (pictureMoved[(size_t) slot]);
}

void ChainPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &AppSettings::getInstance())
        return;
    applyAccentColour();
    repaint();
    content.repaint();
}

//==============================================================================
ChainPanel::ContentComponent::ContentComponent (ChainPanel& panel) : owner (panel)
{
    setOpaque (true); // paintContent fills it: nothing behind is painted for a moving picture
}

void ChainPanel::ContentComponent::paint (juce::Graphics& g)
{
    owner.paintContent (g);
}

void ChainPanel::ContentComponent::paintOverChildren (juce::Graphics& g)
{
    if (dropIndex >= 0)
    {
        const auto x = (float) owner.getDropMarkerX (dropIndex);
        g.setColour (AppColours::white);
        g.drawLine (x, 0.0f, x, (float) getHeight(), 2.0f);
    }
}
