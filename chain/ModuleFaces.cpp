// The content behind a chain panel's controls: the input strip, each face's frame and title,
// the picture of its type, and the outline where the add button sits. Every repaint draws
// everything from the controls and the shown chain; nothing is kept between paints but the
// fonts and the storage of one path.
#include "chain/TrackControlChain.h"

#include "chain/ChainColours.h"
#include "chain/ModuleFacePainting.h"
#include "chain/ModuleFaceText.h"

namespace
{
// The corner radius is shared by every face's frame and by the input strip's frame, so both
// outlines match.
constexpr float faceCorner = 14.0f;
constexpr float addOutlineCorner = 10.0f;
} // namespace

namespace FacePainting
{
// Every caption, formatter and geometry call in the painters reads its slider through here, so
// they all see the same value after FaceGeometry::finiteOrZero.
float valueOf (const juce::Slider& control) noexcept
{
    return FaceGeometry::finiteOrZero ((float) control.getValue());
}

void drawCentred (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area)
{
    g.drawText (text, area, juce::Justification::centred, false);
}

// The caption and value areas come from the knob's current bounds and the placement, so the labels
// follow the knob wherever layoutModules puts it. A null formatter draws the caption only; the
// Delay's time knob and the modulation rate knob use this.
void drawKnobLabels (juce::Graphics& g, const juce::String& caption, Formatter value, const juce::Slider& knob,
                     FaceGeometry::LabelPlacement placement)
{
    drawCentred (g, caption, FaceGeometry::captionArea (knob.getBounds(), placement));
    if (value != nullptr)
        drawCentred (g, value (valueOf (knob)), FaceGeometry::valueArea (knob.getBounds(), placement));
}

void drawGuideLine (juce::Graphics& g, juce::Rectangle<int> slider)
{
    g.setColour (ChainColours::guideLine);
    g.drawLine (FaceGeometry::guideLine (slider), 2.0f);
}

juce::PathStrokeType roundStroke (float thickness)
{
    return juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}
} // namespace FacePainting

// Indexes the array by toInt (type), so the order of the entries must match the enum's integer
// values. Index 0 and any index past the last entry give an empty string; an index of 7, for
// example, returns "Delay".
juce::String TrackControlChain::moduleTypeName (ModuleType type)
{
    // Made once; a copy shares the text.
    static const juce::String names[] = { {},       "Filter", "EQ",     "Compressor", "Noise Gate", "Limiter", "Saturation",
                                          "Delay",  "Reverb", "Chorus", "Phaser",     "Spectrum",   "Utility" };
    const auto index = toInt (type);
    return index > 0 && index < (int) std::size (names) ? names[index] : juce::String();
}

// Clears the whole content and draws the input strip for a track chain. Then, for each active
// entry in chain order, it draws the frame, the title and that type's picture. The add button's
// outline comes last.
void TrackControlChain::paintModuleFace (juce::Graphics& g)
{
    g.fillAll (AppColours::background);
    const auto accent = getAccentColour();

    if (isTrackChain())
        paintInputStrip (g, accent, { 0, 0, ChainGeometry::inputStripWidth, content.getHeight() });

    for (int entry = 0; entry < activeCount; ++entry)
    {
        const auto face = faceBounds[entry];
        const auto slot = activeSlots[entry];
        const auto type = static_cast<ModuleType> (activeTypes[entry]);
        // A face's live values are stored in livePainted[slot] only when its live area meets the
        // region being repainted. A Compressor whose meters lie outside a partial repaint
        // therefore keeps the values from the last paint that covered them.
        if (const auto live = liveArea (slot, type, face); ! live.isEmpty() && g.clipRegionIntersects (live))
            livePainted[slot] = readLiveValues (slot, type);

        g.setColour (accent);
        g.drawRoundedRectangle (FaceGeometry::frameOf (face), faceCorner, 1.0f);
        g.setColour (AppColours::text);
        g.setFont (faceFonts.title);
        g.drawText (moduleTypeName (type), FaceGeometry::titleArea (face).toFloat(), juce::Justification::centredLeft, false);

        // Each painter draws over the frame and title just drawn; the EQ and Utility painters need
        // neither the accent nor the face's rectangle.
        switch (type)
        {
            case ModuleType::filter: paintFilterFace (g, accent, slot, face); break;
            case ModuleType::eq: paintEqFace (g, slot); break;
            case ModuleType::compressor: paintCompressorFace (g, accent, slot, face); break;
            case ModuleType::noiseGate: paintNoiseGateFace (g, accent, slot, face); break;
            case ModuleType::limiter: paintLimiterFace (g, accent, slot, face); break;
            case ModuleType::saturation: paintSaturationFace (g, accent, slot, face); break;
            case ModuleType::delay: paintDelayFace (g, accent, slot, face); break;
            case ModuleType::reverb: paintReverbFace (g, accent, slot, face); break;
            case ModuleType::chorus: paintChorusFace (g, accent, slot, face); break;
            case ModuleType::phaser: paintPhaserFace (g, accent, slot, face); break;
            case ModuleType::spectrumAnalyzer: paintSpectrumFace (g, accent, slot, face); break;
            case ModuleType::utility: paintUtilityFace (g, slot); break;
            case ModuleType::empty:
            default: break; // a frame with an empty title
        }
    }

    // Also while the button is disabled, at eight modules.
    g.setColour (ChainColours::addOutline);
    g.drawRoundedRectangle (addModuleButton.getBounds().toFloat(), addOutlineCorner, 1.0f);
}

// Reads from the chain shown at the time of the call and appends in a fixed order per type.
// Compressor, Noise Gate, Limiter and Saturation give input level then output level (count 2).
// Delay gives its effective time (count 1). Spectrum gives 1 or 0 for bypass followed by every
// band (count 1 plus the band count). Any other type gives count 0.
TrackControlChain::LiveValues TrackControlChain::readLiveValues (int slot, ModuleType type) const noexcept
{
    const auto shown = getShownChain();
    LiveValues live;
    live.count = 0;
    // Writes at the current count and then increments it, so the values sit in the order the calls
    // below make them.
    const auto add = [&live] (float value) { live.values[(size_t) live.count++] = value; };
    switch (type)
    {
        case ModuleType::compressor:
        case ModuleType::noiseGate:
        case ModuleType::limiter:
        case ModuleType::saturation:
            add (engine.getSlotInputMeter (shown, slot));
            add (engine.getSlotOutputMeter (shown, slot));
            break;
        case ModuleType::delay:
            add (engine.getEffectiveDelayTime (shown, slot)); // follows the tempo while synced
            break;
        case ModuleType::spectrumAnalyzer:
            add (engine.getModuleBypass (shown, slot) ? 1.0f : 0.0f);
            for (const auto band : engine.getAnalyserBands (shown, slot))
                add (band);
            break;
        default:
            break;
    }
    return live;
}

// Returns the part of a face that is drawn from the values readLiveValues returns, grown by edge
// pixels. It is empty for types without live values, and paintModuleFace then skips the read.
juce::Rectangle<int> TrackControlChain::liveArea (int slot, ModuleType type, juce::Rectangle<int> face) const noexcept
{
    juce::ignoreUnused (slot);
    constexpr int edge = 3; // anti-aliased edges and outlines
    switch (type)
    {
        case ModuleType::compressor:
        case ModuleType::noiseGate:
        case ModuleType::limiter:
        case ModuleType::saturation:
        {
            const auto top = type == ModuleType::compressor || type == ModuleType::noiseGate ? FaceGeometry::MeterTop::underKnobTitle
                                                                                             : FaceGeometry::MeterTop::fixed;
            // Only the bars' outlines are needed here, not their fills, so both levels are passed
            // as zero.
            const auto meters = FaceGeometry::meterPair (face, top, 0.0f, 0.0f);
            return meters.inputBar.getSmallestIntegerContainer().expanded (edge)
                .getUnion (meters.outputBar.getSmallestIntegerContainer().expanded (edge));
        }
        // The echo trail is spread across the whole face and depends on the effective delay time,
        // so the whole face counts as live.
        case ModuleType::delay:
            return face;
        case ModuleType::spectrumAnalyzer:
            return FaceGeometry::spectrumBox (face).expanded (edge);
        default:
            return {};
    }
}

// The display's left edge depends on the fifth knob's x position, so the area moves when the
// layout moves that knob. It is grown by 8 pixels and then clipped back to the face.
juce::Rectangle<int> TrackControlChain::modulationArea (int slot, ModuleType type, juce::Rectangle<int> face) const noexcept
{
    const auto& mixKnob = type == ModuleType::chorus ? chorusKnobs[slot][4] : phaserKnobs[slot][4];
    const auto display = FaceGeometry::modulationDisplay (face, mixKnob.getX());
    // The waves and lines may reach past the display by their thickness.
    return juce::Rectangle<int> (display.left, display.top, display.width, display.height).expanded (8).getIntersection (face);
}

void TrackControlChain::paintInputStrip (juce::Graphics& g, juce::Colour accent, Rect strip)
{
    g.setColour (accent);
    g.drawRoundedRectangle (FaceGeometry::frameOf (strip), faceCorner, 1.0f);

    g.setColour (AppColours::text);
    g.setFont (faceFonts.title);
    // Built on first use and reused by every later paint.
    static const juce::String title ("Input");
    g.drawText (title, FaceGeometry::inputTitleArea (strip).toFloat(), juce::Justification::centredLeft, false);

    g.setColour (ChainColours::faceText);
    g.setFont (faceFonts.largeValue);
    FacePainting::drawCentred (g, FaceText::formatGainFactor (FacePainting::valueOf (inputGainKnob)),
                               FaceGeometry::labelUnderKnob (strip, inputGainKnob.getBounds()).toFloat());
}
