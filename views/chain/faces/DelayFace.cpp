/*
 * The Delay face. The time knob and its sync button are bound together through a tempo-sync
 * record; feedback and mix are plain knobs that repaint when written. placeControls puts the three
 * knobs in one row and hangs the button under the time knob. The picture is an echo trail built
 * from the engine's effective delay time and the feedback and mix knobs. That same effective time
 * is the face's only live value.
 */
#include "views/chain/faces/DelayFace.h"

#include "views/chain/ChainColours.h"
#include "views/chain/ModuleFacePainting.h"
#include "views/chain/ModuleFaceText.h"

#include <cmath>

#include <algorithm>

namespace
{
juce::String freeDelayText (float ms)
{
    // Rounds half away from zero with no space before the unit, so 12.5 gives "13ms".
    return juce::String (std::lround (ms)) + "ms"; // half away from zero
}
} // namespace

DelayFace::DelayFace (ChainPanel& owner, TapeEngine& e, int slotShown) : ModuleFace (owner, e, slotShown, ModuleType::delay)
{
    // Static, so one record is built on the first construction and shared by every Delay face.
    static const TempoSync timeSync { &TapeEngine::getDelaySync,     &TapeEngine::setDelaySync,
                                      &TapeEngine::getDelayDivision, &TapeEngine::setDelayDivision,
                                      &TapeEngine::getDelayTime,     &TapeEngine::setDelayTime,
                                      ChainRanges::DelayDivision,    ChainRanges::DelayTime,
                                      1.0,                           freeDelayText };
    auto& [time, feedback, mix] = knobs;
    bindKnob (feedback, VELLORAN_FACE_PARAMETER (DelayFeedback), 0.01, AfterWrite::repaint);
    bindKnob (mix, VELLORAN_FACE_PARAMETER (DelayMix), 0.01, AfterWrite::repaint);
    bindTempoSync (time, syncButton, timeSync);
    addControls ({ &syncButton, &time, &feedback, &mix });
    // The sync button is last here, as it is placed after knobRow's three knobs.
    setLayoutOrder ({ &time, &feedback, &mix, &syncButton });
}

// The Reverb's rows, but the sync button hangs from the time knob's bottom, so in a short
// face (one over the scroll bar) the picture band gives way, not the button.
void DelayFace::placeControls (FaceShape::Placer& place, const FaceShape::Body& b) noexcept
{
    using namespace FaceShape;
    // The title band is 34 px, or the whole body if that is shorter.
    const auto title = std::min (34, b.height);
    // The picture band takes what the title, the knob and the button leave, up to 84 px. In a
    // short body it shrinks to 0 before anything else, and the knob row rises with it.
    const auto picture = std::clamp (b.height - title - knobAndSyncButton + syncButtonOverhang, 0, 84);
    const auto row = b.y + title + picture;
    knobRow (place, b, 3, row, 58);
    const auto column = b.width / 3;
    // The button is half a column wide, starting 15 px left of the first column's middle.
    place.add (b.x + column / 2 - 15, row + 58, column / 2, syncButtonHeight); // under the time knob
}

// The time knob's value is on its sync button.
void DelayFace::paintPicture (juce::Graphics& g, juce::Colour accent, Rect face)
{
    using namespace FacePainting;
    constexpr float outlineThickness = 2.0f;
    // The trail uses the engine's effective time rather than the knob's value, so under sync it
    // follows the time worked out from the tempo.
    const auto trail = FaceGeometry::echoTrail (face, engine.getEffectiveDelayTime (shownChain(), slot), valueOf (knobs[1]),
                                                valueOf (knobs[2]));
    g.setColour (accent);
    g.drawEllipse (trail.source, outlineThickness);
    // Only the first echoCount of the six entries are drawn; the rest stay unused.
    for (int i = 0; i < trail.echoCount; ++i)
    {
        g.setColour (accent.withAlpha (trail.alphas[(size_t) i]));
        g.drawEllipse (trail.echoes[(size_t) i], outlineThickness);
    }

    static const juce::String captions[] = { "TIME", "FDBK", "MIX" };
    // A null formatter makes drawKnobLabels draw only the caption.
    constexpr Formatter values[] = { nullptr, FaceText::formatPercent, FaceText::formatPercent };
    g.setFont (fonts.caption);
    g.setColour (ChainColours::faceText);
    for (size_t i = 0; i < knobs.size(); ++i)
        drawKnobLabels (g, captions[i], values[i], knobs[i], boundsInContent (knobs[i]), FaceGeometry::echoLabels);
}

ModuleFace::LiveValues DelayFace::readLiveValues() const
{
    LiveValues live;
    // The count is reset to 0 first, so the single time added below is the only value.
    live.count = 0;
    live.add (engine.getEffectiveDelayTime (shownChain(), slot));
    return live;
}
