/*
 * Builds the mixer panel: a fader and pan knob per track and a knob per send and track live in a
 * content component scrolled by a horizontal viewport, placed from the layout recomputed on each
 * resize. Each control writes its value to the engine as it changes and repaints the content,
 * whose painting reads the controls back for the texts it shows. A 33 ms timer repaints a track's
 * meter area only when the bar's pixel height differs from the one last painted. A settings change
 * reloads the export boxes and the track colours.
 */
#include "views/TrackMixerPanel.h"

#include "theme/AppColours.h"
#include "theme/WidgetStyle.h"
#include "engine/AppSettings.h"
#include "engine/MixerLaw.h"
#include "engine/SampleRateText.h"
#include "engine/TapeEngine.h"
#include "views/TrackMixerPainting.h"
#include "views/ViewTimerPace.h"

namespace
{
// About 30 ticks a second for the meters.
constexpr int repaintPeriodMs = 33;

// Fader steps in dB; pan and send knobs move in hundredths.
constexpr double faderStep = 0.1, knobStep = 0.01;

void setResetValue (juce::Slider& slider, double value)
{
    // A double-click or an Alt-click puts the control back.
    slider.setDoubleClickReturnValue (true, value, juce::ModifierKeys::altModifier);
}
} // namespace

TrackMixerPanel::TrackMixerPanel (TapeEngine& e) : engine (e)
{
    setOpaque (true); // paint fills it: nothing behind is painted for a moving meter
    AppSettings::getInstance().addChangeListener (this);

    // false: the content is a member, so the viewport must not delete it.
    viewport.setViewedComponent (&content, false);
    // Horizontal bar only, of the thickness layoutTrackMixer subtracts, so the strips stand above
    // it.
    viewport.setScrollBarsShown (false, true);
    viewport.setScrollBarThickness (mixerScrollBarThickness);
    WidgetStyle::scrollBar (viewport.getHorizontalScrollBar());
    addAndMakeVisible (viewport);

    for (int track = 0; track < numTracks; ++track)
    {
        auto& fader = levelFaders[(size_t) track];
        configureFader (fader);
        // The index is captured by value and the fader read back, so each of these callbacks
        // serves one track; the repaint redraws the dB text.
        fader.onValueChange = [this, track]
        {
            engine.setVolumeDb (track, (float) levelFaders[(size_t) track].getValue());
            content.repaint();
        };
        content.addAndMakeVisible (fader);

        auto& pan = panKnobs[(size_t) track];
        configureKnob (pan, mixerLaw::farLeftPan, mixerLaw::farRightPan, mixerLaw::centrePan);
        pan.onValueChange = [this, track]
        {
            engine.setPan (track, (float) panKnobs[(size_t) track].getValue());
            content.repaint();
        };
        content.addAndMakeVisible (pan);
    }

    for (int send = 0; send < numSends; ++send)
        for (int track = 0; track < numTracks; ++track)
        {
            auto& knob = sendKnobs[(size_t) send][(size_t) track];
            // Send knobs run from no send up to the highest level and reset to none.
            configureKnob (knob, mixerLaw::noSendLevel, mixerLaw::highestSendLevel, mixerLaw::noSendLevel);
            knob.onValueChange = [this, send, track]
            {
                engine.setSendLevel (track, send, (float) sendKnobs[(size_t) send][(size_t) track].getValue());
                content.repaint();
            };
            content.addAndMakeVisible (knob);
        }

    // The boxes get their items before the stored settings select among them.
    configureExportControls();
    loadExportSettings();
    syncFromEngine();
    startTimer (repaintPeriodMs);
}

TrackMixerPanel::~TrackMixerPanel()
{
    AppSettings::getInstance().removeChangeListener (this);
    fileChooser.reset(); // a dialog still open goes with it, its answer unheard
}

void TrackMixerPanel::configureFader (juce::Slider& fader)
{
    fader.setSliderStyle (juce::Slider::LinearVertical);
    fader.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    fader.setRange (mixerLaw::lowestFaderDb, mixerLaw::highestFaderDb, faderStep);
    setResetValue (fader, mixerLaw::unityFaderDb);
    WidgetStyle::linearSlider (fader, AppColours::background);
}

void TrackMixerPanel::configureKnob (juce::Slider& knob, double minimum, double maximum, double resetValue)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    knob.setRange (minimum, maximum, knobStep);
    setResetValue (knob, resetValue);
    WidgetStyle::knob (knob);
}

void TrackMixerPanel::configureExportControls()
{
    const auto boxes = getExportBoxes();
    boxes.addItems();
    for (auto* box : boxes.all())
        content.addAndMakeVisible (*box); // coloured by the look-and-feel
    // Storing a choice makes the settings broadcast a change, which changeListenerCallback answers
    // by loading the stored choices back into the boxes.
    boxes.onChoiceChanged ([this] (ExportChoice changed) { storeExportChoice (changed); });

    WidgetStyle::solidButton (exportButton, AppColours::background, AppColours::text);
    exportButton.onClick = [this] { launchExportChooser(); };
    content.addAndMakeVisible (exportButton);
}

//==============================================================================
void TrackMixerPanel::applyTrackColours()
{
    for (int track = 0; track < numTracks; ++track)
    {
        const auto colour = AppColours::getTrackColour (track);
        levelFaders[(size_t) track].setColour (juce::Slider::thumbColourId, colour);
        panKnobs[(size_t) track].setColour (juce::Slider::rotarySliderFillColourId, colour);
        for (auto& knobsOfSend : sendKnobs)
            knobsOfSend[(size_t) track].setColour (juce::Slider::rotarySliderFillColourId, colour);
    }
}

// Once, at construction: from then on the controls are the only writers of these fields.
void TrackMixerPanel::syncFromEngine()
{
    applyTrackColours();
    for (int track = 0; track < numTracks; ++track)
    {
        // dontSendNotification keeps these loads from running onValueChange, which would write the
        // same values back to the engine.
        levelFaders[(size_t) track].setValue (engine.getVolumeDb (track), juce::dontSendNotification);
        panKnobs[(size_t) track].setValue (engine.getPan (track), juce::dontSendNotification);
        for (int send = 0; send < numSends; ++send)
            sendKnobs[(size_t) send][(size_t) track].setValue (engine.getSendLevel (track, send),
                                                               juce::dontSendNotification);
    }
    layoutStrips();
    repaint();
    content.repaint();
}

void TrackMixerPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Only the settings singleton is listened to; any other broadcaster is ignored.
    if (source != &AppSettings::getInstance())
        return;
    loadExportSettings();
    applyTrackColours();
    repaint();
    content.repaint();
}

void TrackMixerPanel::visibilityChanged()
{
    keepViewTimerPace (*this, *this, repaintPeriodMs);
}

void TrackMixerPanel::timerCallback()
{
    // A tick the pace helper turns down does no meter work.
    if (! keepViewTimerPace (*this, *this, repaintPeriodMs))
        return;
    for (int track = 0; track < numTracks; ++track)
    {
        const auto& strip = layout.tracks[(size_t) track];
        // A new level that rounds to the painted height costs no repaint: 0.500 and 0.502 both
        // give 53 px.
        if (meterBarHeight (engine.getOutputMeter (track)) != meterHeightsPainted[(size_t) track])
            content.repaint (meterBarArea (strip));
    }
}

//==============================================================================
void TrackMixerPanel::resized()
{
    // The viewport first: layoutStrips reads its size.
    viewport.setBounds (mixerViewportBounds (getWidth(), getHeight()));
    layoutStrips();
}

void TrackMixerPanel::layoutStrips()
{
    layout = layoutTrackMixer (viewport.getWidth(), viewport.getHeight());
    // The content takes the row's width or the viewport's, whichever is wider, and the viewport's
    // height less any bar.
    content.setSize (layout.content.getWidth(), layout.content.getHeight());

    for (int track = 0; track < numTracks; ++track)
    {
        levelFaders[(size_t) track].setBounds (layout.tracks[(size_t) track].fader);
        panKnobs[(size_t) track].setBounds (layout.tracks[(size_t) track].panKnob);
        for (int send = 0; send < numSends; ++send)
            sendKnobs[(size_t) send][(size_t) track].setBounds (layout.sends[(size_t) send].knobs[(size_t) track]);
    }

    const auto& block = layout.exportBlock;
    formatBox.setBounds (block.formatBox);
    rateBox.setBounds (block.rateBox);
    depthBox.setBounds (block.depthBox);
    tailBox.setBounds (block.tailBox);
    exportButton.setBounds (block.exportButton);
}

void TrackMixerPanel::paint (juce::Graphics& g)
{
    paintMixerFrame (g, getWidth(), getHeight());
}

void TrackMixerPanel::paintContent (juce::Graphics& g)
{
    for (int track = 0; track < numTracks; ++track)
    {
        const auto& strip = layout.tracks[(size_t) track];
        const auto level = engine.getOutputMeter (track);
        // The painted height is recorded only when the clip covers the bar, so painting another
        // region never marks a bar as drawn at a level it did not draw.
        if (g.clipRegionIntersects (meterBarArea (strip)))
            meterHeightsPainted[(size_t) track] = meterBarHeight (level);
        // The fader and pan texts come from the controls' own values, which the callbacks also
        // sent to the engine.
        paintTrackStrip (g, strip, { AppColours::getTrackColour (track), level, levelFaders[(size_t) track].getValue(),
                                     panKnobs[(size_t) track].getValue() });
    }

    for (int send = 0; send < numSends; ++send)
    {
        std::array<double, numTracks> levels {};
        for (int track = 0; track < numTracks; ++track)
            levels[(size_t) track] = sendKnobs[(size_t) send][(size_t) track].getValue();
        paintSendStrip (g, layout.sends[(size_t) send], send, levels);
    }

    // The rate cell shows the stored rate formatted; the other cells show the boxes' text.
    const auto shown = ExportChoices::storedForIds (getExportBoxes().getSelectedIds());
    paintExportBlock (g, layout.exportBlock,
                      { formatBox.getText(), formatSampleRate (shown.sampleRate), depthBox.getText(), tailBox.getText() });
}
