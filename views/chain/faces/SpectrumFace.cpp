/*
 * Shows the spectrum analyser: frequency labels over a grid box, then either a flat line while the
 * module is bypassed or the analyser's bands as a filled area under a stroked curve. It places no
 * controls. readLiveValues packs the bypass flag followed by each band value, the same data the
 * painting reads. liveArea is the spectrum box widened by 3 px, so anti-aliased edges and outlines
 * fall inside it.
 */
#include "views/chain/faces/SpectrumFace.h"

#include "views/chain/ChainColours.h"
#include "views/chain/ModuleFacePainting.h"
#include "views/chain/ModuleFaceText.h"

SpectrumFace::SpectrumFace (ChainPanel& owner, TapeEngine& e, int slotShown)
    : ModuleFace (owner, e, slotShown, ModuleType::spectrumAnalyzer)
{
}

// The analyser has no controls of its own: the whole body is its picture.
void SpectrumFace::placeControls (FaceShape::Placer&, const FaceShape::Body&) noexcept {}

// The analyser's bands as a curve over a box with a logarithmic frequency scale; a bypassed
// analyser shows only a flat line.
void SpectrumFace::paintPicture (juce::Graphics& g, juce::Colour accent, Rect face)
{
    using FaceGeometry::spectrumLabelCount;
    constexpr float spectrumBoxCorner = 10.0f;
    // The label texts are formatted once, on the first paint by any SpectrumFace, and reused
    // afterwards.
    static const auto labels = []
    {
        std::array<juce::String, spectrumLabelCount> texts;
        for (size_t i = 0; i < texts.size(); ++i)
            texts[i] = FaceText::formatSpectrumLabel (FaceGeometry::spectrumLabelFrequencies[i]);
        return texts;
    }();

    const auto box = FaceGeometry::spectrumBox (face);
    g.setFont (fonts.spectrumLabel);
    g.setColour (ChainColours::spectrumLabel);
    for (int i = 0; i < spectrumLabelCount; ++i)
        FacePainting::drawCentred (g, labels[(size_t) i], FaceGeometry::spectrumLabelArea (box, i));

    g.setColour (ChainColours::spectrumGrid);
    g.drawRoundedRectangle (box.toFloat(), spectrumBoxCorner, 1.0f);
    const auto grid = FaceGeometry::spectrumGrid (box);
    for (int i = 0; i < grid.rowCount; ++i)
        g.fillRect (grid.rows[(size_t) i]);
    for (int j = 0; j < grid.columnCount; ++j)
        g.fillRect (grid.columns[(size_t) j]);

    // While bypassed, the face draws only the flat line (skipped when empty) and returns before
    // reading any bands.
    if (engine.getModuleBypass (shownChain(), slot))
    {
        if (const auto line = FaceGeometry::spectrumBypassLine (box); ! line.isEmpty())
            g.fillRect (line);
        return;
    }

    // One copy of the bands, read once each: the audio thread may write them meanwhile.
    const auto bands = engine.getAnalyserBands (shownChain(), slot);
    // count comes from the copied bands, so point() indexes only within that copy.
    const auto count = (int) bands.size();
    const auto point = [&] (int band) { return FaceGeometry::spectrumPoint (box, band, count, bands[(size_t) band]); };
    const auto floor = FaceGeometry::spectrumFloor (box);

    // The filled area starts on the floor under the first band, runs through every band point,
    // drops to the floor 8 px inside the box's right edge, and closes back to the start.
    path.clear();
    path.startNewSubPath (point (0).x, floor);
    for (int band = 0; band < count; ++band)
        path.lineTo (point (band));
    path.lineTo ((float) (box.getRight() - 8), floor);
    path.closeSubPath();
    g.setColour (accent.withAlpha (ChainColours::spectrumAreaAlpha));
    g.fillPath (path);

    // The member path is cleared and reused for the curve. This curve runs only through the band
    // points, without the floor corners.
    path.clear();
    path.startNewSubPath (point (0));
    for (int band = 1; band < count; ++band)
        path.lineTo (point (band));
    g.setColour (accent);
    g.strokePath (path, FacePainting::roundStroke (2.0f));
}

ModuleFace::LiveValues SpectrumFace::readLiveValues() const
{
    LiveValues live;
    // The list starts from zero entries. The bypass flag goes first, then each band, so 32 bands
    // give 33 values.
    live.count = 0;
    live.add (engine.getModuleBypass (shownChain(), slot) ? 1.0f : 0.0f);
    for (const auto band : engine.getAnalyserBands (shownChain(), slot))
        live.add (band);
    return live;
}

ModuleFace::Rect SpectrumFace::liveArea (Rect face) const
{
    // The box is widened by this margin on each side.
    constexpr int edge = 3; // anti-aliased edges and outlines
    return FaceGeometry::spectrumBox (face).expanded (edge);
}
