// What every face shares: its frame, title and title-row buttons, the binding of its knobs
// and sliders to the engine, and the painters' helpers. Every repaint draws everything from
// the controls and the shown chain; nothing is kept between paints but the fonts and the
// storage of one path.
#include "views/chain/ModuleFace.h"

#include "theme/WidgetStyle.h"
#include "views/chain/ChainColours.h"
#include "views/chain/ChainPanel.h"
#include "views/chain/ModuleFacePainting.h"

#include <algorithm>

namespace
{
constexpr float faceCorner = 14.0f;
constexpr double divisionStep = 1.0;

// A face's knob or slider: no text box (the face paints the value), the parameter's range and
// double-click value. One wheel movement does one thing: over the strip it scrolls the strip,
// whatever lies under the pointer. JUCE then hands the wheel up to the viewport. A value is set
// by dragging, typing or a double-click.
void configureControl (juce::Slider& slider, juce::Slider::SliderStyle style, const ChainRanges::ParameterRange& range,
                       double step)
{
    slider.setSliderStyle (style);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRange (range.low, range.high, step);
    slider.setDoubleClickReturnValue (true, range.byDefault);
    slider.setScrollWheelEnabled (false);
}
} // namespace

namespace FacePainting
{
float valueOf (const juce::Slider& control) noexcept
{
    return FaceGeometry::finiteOrZero ((float) control.getValue());
}

void drawCentred (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area)
{
    g.drawText (text, area, juce::Justification::centred, false);
}

void drawKnobLabels (juce::Graphics& g, const juce::String& caption, Formatter value, const juce::Slider& knob,
                     juce::Rectangle<int> knobInContent, FaceGeometry::LabelPlacement placement)
{
    drawCentred (g, caption, FaceGeometry::captionArea (knobInContent, placement));
    if (value != nullptr)
        drawCentred (g, value (valueOf (knob)), FaceGeometry::valueArea (knobInContent, placement));
}

void drawGuideLine (juce::Graphics& g, juce::Rectangle<int> slider)
{
    g.setColour (ChainColours::guideLine);
    g.drawLine (FaceGeometry::guideLine (slider), 2.0f);
}
} // namespace FacePainting

//==============================================================================
ModuleFace::ModuleFace (ChainPanel& owner, TapeEngine& engineToEdit, int slotShown, ModuleType typeShown)
    : panel (owner), engine (engineToEdit), slot (slotShown), type (typeShown)
{
    // Between its controls the face is the content's: a press there reaches no face.
    setInterceptsMouseClicks (false, true);

    addAndMakeVisible (bypassButton);
    addAndMakeVisible (closeButton);
    addAndMakeVisible (dragHandle);

    bypassButton.onClick = [this]
    {
        engine.setModuleBypass (shownChain(), slot, bypassButton.getToggleState());
        panel.repaint();
    };
    // The other modules keep their slots: the chain is not compacted.
    closeButton.onClick = [this]
    {
        engine.removeModule (shownChain(), slot);
        panel.refreshFromEngine(); // retires this face
    };
}

ModuleFace::~ModuleFace() = default;

ChainHandle ModuleFace::shownChain() const noexcept
{
    return panel.getShownChain();
}

float ModuleFace::picturePhase() const noexcept
{
    return panel.getPictureMotion (slot, type).phase;
}

ModuleFace::Rect ModuleFace::boundsInContent (const juce::Component& control) const noexcept
{
    return control.getBounds() + getPosition();
}

void ModuleFace::addControls (std::initializer_list<juce::Component*> bottomFirst)
{
    for (auto* control : bottomFirst)
        addAndMakeVisible (control);
}

void ModuleFace::setLayoutOrder (std::initializer_list<juce::Component*> inLayoutOrder)
{
    controls.assign (inLayoutOrder.begin(), inLayoutOrder.end());
}

void ModuleFace::afterWrite (AfterWrite what)
{
    if (what == AfterWrite::repaint)
        panel.repaint();
    else if (what == AfterWrite::refresh)
        panel.refreshFromEngine();
}

//==============================================================================
void ModuleFace::configureSlider (Slider& slider, const ChainRanges::ParameterRange& range, double step)
{
    configureControl (slider, Slider::LinearVertical, range, step);
    // No black groove: the face draws the slider's rail behind it (its guide line), which a
    // black groove would hide but for its two ends.
    WidgetStyle::linearSlider (slider, juce::Colours::transparentBlack);
}

void ModuleFace::configureKnob (Slider& slider, const ChainRanges::ParameterRange& range, double step)
{
    configureControl (slider, Slider::RotaryHorizontalVerticalDrag, range, step);
    WidgetStyle::knob (slider);
}

void ModuleFace::bindKnob (Slider& knob, const ChainRanges::ParameterRange& range, std::function<float()> read,
                           std::function<void (float)> write, double step, AfterWrite after, Accent accent)
{
    configureKnob (knob, range, step);
    bindValue (knob, std::move (read), std::move (write), after, accent);
}

void ModuleFace::bindSlider (Slider& slider, const ChainRanges::ParameterRange& range, std::function<float()> read,
                             std::function<void (float)> write, double step, AfterWrite after, Accent accent)
{
    configureSlider (slider, range, step);
    bindValue (slider, std::move (read), std::move (write), after, accent);
}

void ModuleFace::bindValue (Slider& slider, std::function<float()> read, std::function<void (float)> write,
                            AfterWrite after, Accent accent)
{
    slider.onValueChange = [this, &slider, after, write = std::move (write)]
    {
        write ((float) slider.getValue());
        afterWrite (after);
    };
    boundSliders.push_back ({ &slider, std::move (read), accent });
}

// The refresh after each step keeps the button's text with the knob. The button flips the
// engine's flag, not its own.
void ModuleFace::bindTempoSync (Slider& knob, juce::TextButton& button, const TempoSync& row)
{
    configureKnob (knob, row.freeRange, row.freeStep);
    knob.onValueChange = [this, &row, &knob]
    {
        if ((engine.*row.isSynced) (shownChain(), slot))
            (engine.*row.setDivision) (shownChain(), slot, juce::roundToInt (knob.getValue()));
        else
            (engine.*row.setFreeValue) (shownChain(), slot, (float) knob.getValue());
        panel.refreshFromEngine();
    };
    button.onClick = [this, &row]
    {
        (engine.*row.setSynced) (shownChain(), slot, ! (engine.*row.isSynced) (shownChain(), slot));
        panel.refreshFromEngine();
    };

    WidgetStyle::textOnlyButton (button, ChainColours::syncText);

    tempoSyncs.push_back ({ &knob, &button, &row });
}

void ModuleFace::refreshValues()
{
    constexpr auto quietly = juce::dontSendNotification;

    bypassButton.setToggleState (engine.getModuleBypass (shownChain(), slot), quietly);
    for (const auto& bound : boundSliders)
        bound.slider->setValue (bound.read(), quietly);

    // A new range clamps the knob's value without a notification; the value follows.
    for (const auto& [knob, button, row] : tempoSyncs)
    {
        if ((engine.*row->isSynced) (shownChain(), slot))
        {
            const auto division = (engine.*row->division) (shownChain(), slot);
            knob->setRange (row->divisionRange.low, row->divisionRange.high, divisionStep);
            knob->setDoubleClickReturnValue (true, row->divisionRange.byDefault);
            knob->setValue (division, quietly);
            button->setButtonText (TapeEngine::getTempoDivisionLabel (division));
        }
        else
        {
            const auto value = (engine.*row->freeValue) (shownChain(), slot);
            knob->setRange (row->freeRange.low, row->freeRange.high, row->freeStep);
            knob->setDoubleClickReturnValue (true, row->freeRange.byDefault);
            knob->setValue (value, quietly);
            button->setButtonText (row->freeText (value));
        }
    }
}

void ModuleFace::setAccentColour (juce::Colour accent)
{
    bypassButton.setAccentColour (accent);
    for (const auto& bound : boundSliders)
    {
        if (bound.accent == Accent::fill)
            bound.slider->setColour (Slider::rotarySliderFillColourId, accent);
        else if (bound.accent == Accent::thumb)
            bound.slider->setColour (Slider::thumbColourId, accent);
    }
    for (const auto& sync : tempoSyncs)
        sync.knob->setColour (Slider::rotarySliderFillColourId, accent);
}

//==============================================================================
void ModuleFace::place (Rect faceInContent, const ChainGeometry::FaceLayout& layout)
{
    // A column wider than the face: JUCE's rasteriser draws an edge lying exactly on a clip's
    // right side a shade fainter, and the frame's right edge lies there.
    area = faceInContent;
    setBounds (faceInContent.withWidth (faceInContent.getWidth() + 1));
    const auto origin = faceInContent.getPosition();
    bypassButton.setBounds (layout.bypass - origin);
    closeButton.setBounds (layout.close - origin);
    dragHandle.setBounds (layout.handle - origin);

    jassert ((int) controls.size() == layout.controlCount);
    for (int i = 0; i < std::min ((int) controls.size(), layout.controlCount); ++i)
        controls[(size_t) i]->setBounds (layout.controls[(size_t) i] - origin);
}

void ModuleFace::paint (juce::Graphics& g)
{
    const auto face = area;
    g.setOrigin (-face.getPosition()); // the content's coordinates

    const auto accent = panel.getAccentColour();
    g.setColour (accent);
    g.drawRoundedRectangle (FaceGeometry::frameOf (face), faceCorner, 1.0f);
    g.setColour (AppColours::text);
    g.setFont (fonts.title);
    g.drawText (moduleTypeName (type), FaceGeometry::titleArea (face).toFloat(), juce::Justification::centredLeft, false);

    if (const auto live = liveArea (face); ! live.isEmpty() && g.clipRegionIntersects (live))
        livePainted = readLiveValues();
    paintPicture (g, accent, face);
}

void ModuleFace::repaintWhatChanged (bool pictureMoved)
{
    if (pictureMoved)
        repaint (movingPictureArea (area) - getPosition());
    if (const auto live = liveArea (area); ! live.isEmpty() && readLiveValues() != livePainted)
        repaint (live - getPosition());
}

bool ModuleFace::moves() const
{
    return getPictureRate().has_value() || ! liveArea (area).isEmpty();
}

ModuleFace::LiveValues ModuleFace::meterValues() const
{
    LiveValues live;
    live.count = 0;
    live.add (engine.getSlotInputMeter (shownChain(), slot));
    live.add (engine.getSlotOutputMeter (shownChain(), slot));
    return live;
}

ModuleFace::Rect ModuleFace::meterArea (Rect face, FaceGeometry::MeterTop top)
{
    constexpr int edge = 3; // anti-aliased edges and outlines
    const auto meters = FaceGeometry::meterPair (face, top, 0.0f, 0.0f);
    return meters.inputBar.getSmallestIntegerContainer().expanded (edge)
        .getUnion (meters.outputBar.getSmallestIntegerContainer().expanded (edge));
}

void ModuleFace::paintPicture (juce::Graphics&, juce::Colour, Rect) {}

void ModuleFace::paintMeterPair (juce::Graphics& g, juce::Colour accent, Rect face, FaceGeometry::MeterTop top)
{
    constexpr float meterBarCorner = 5.0f, meterFillCorner = 3.0f;
    const auto meters = FaceGeometry::meterPair (face, top, engine.getSlotInputMeter (shownChain(), slot),
                                                 engine.getSlotOutputMeter (shownChain(), slot));
    g.setColour (ChainColours::faceBox);
    g.drawRoundedRectangle (meters.inputBar, meterBarCorner, 1.0f);
    g.drawRoundedRectangle (meters.outputBar, meterBarCorner, 1.0f);
    g.setColour (accent);
    g.fillRoundedRectangle (meters.inputFill, meterFillCorner);
    g.fillRoundedRectangle (meters.outputFill, meterFillCorner);
}
