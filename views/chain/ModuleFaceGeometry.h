#pragma once

#include "engine/EngineTypes.h"
#include "engine/modules/SpectrumAnalyser.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

// The numbers of the module faces' pictures, worked out from a face's rectangle, its
// controls' bounds and the values shown: the painters draw exactly these, and the tests
// read them without pixels. Face rectangles are integer pixels of the panel's content.
//
// Every value a face shows may come from the audio thread (a meter, a band level) or from a
// control: one that is not a finite number counts as 0, so no rectangle or path is ever made
// of NaN, and an infinite meter does not fill its bar.
namespace FaceGeometry
{
using Rect = juce::Rectangle<int>;
using RectF = juce::Rectangle<float>;

// A shown value: 0 when it is not finite.
float finiteOrZero (float value) noexcept;
// A shown value clamped to its range, 0 counted for a value that is not finite.
float clampShown (float value, float low, float high) noexcept;

// The outline of a face or of the input strip: half a pixel inside its rectangle, so that the
// one-pixel line falls on whole pixels instead of blurring across two, half of it cut off.
RectF frameOf (Rect face) noexcept;
// The title between the bypass dot and the close cross.
Rect titleArea (Rect face) noexcept;
// "Input" at the top of the PRE-TAPE input strip, which has no buttons in its title row.
Rect inputTitleArea (Rect strip) noexcept;
// A value under a big knob (the input gain, the Filter's mode): across the face, its middle
// 8 px above the knob's bottom.
Rect labelUnderKnob (Rect face, Rect knob) noexcept;
// The Saturation's drive value, in the opening at the bottom of its knob's arc.
Rect driveValueArea (Rect face, Rect knob) noexcept;

// Where a caption and a value text stand around a knob or slider (kx, ky, kw, kh): the
// caption (kx - captionOutset, ky - captionRaise, kw + 2 captionOutset, 12) above it, the value
// (kx - valueOutset, ky + kh - valueRise, kw + 2 valueOutset, 14) at its bottom.
struct LabelPlacement
{
    int captionOutset, captionRaise, valueOutset, valueRise;
};

inline constexpr LabelPlacement dynamicsLabels { 12, 8, 18, 6 };   // Compressor, Noise Gate, Limiter
inline constexpr LabelPlacement eqLabels { 12, 8, 12, -2 };        // value under the gain slider
inline constexpr LabelPlacement makeupLabels { 18, 10, 24, -2 };   // the Compressor's makeup slider
inline constexpr LabelPlacement echoLabels { 12, 8, 16, 6 };       // Delay, Reverb
inline constexpr LabelPlacement modulationLabels { 18, 8, 20, 6 }; // Chorus, Phaser
inline constexpr LabelPlacement gainLabels { 14, 10, 18, 6 };      // the Utility's gain ...
inline constexpr LabelPlacement panLabels { 14, 10, 18, 8 };       // ... and pan

RectF captionArea (Rect knob, LabelPlacement) noexcept;
RectF valueArea (Rect knob, LabelPlacement) noexcept;

// The faint vertical line behind a slider, 4 px short of either end.
juce::Line<float> guideLine (Rect slider) noexcept;

// --- the level meters of the dynamics faces: input bar at the left, output at the right ---
enum class MeterTop
{
    underKnobTitle, // Compressor, Noise Gate: below the title band
    fixed           // Limiter, Saturation: 44 px down, whatever the height
};

struct MeterPair
{
    RectF inputBar, outputBar;   // 10 x 140 outlines
    RectF inputFill, outputFill; // rising from 2 px above a bar's bottom, at most 136 px
};

MeterPair meterPair (Rect face, MeterTop, float inputLevel, float outputLevel) noexcept;

// --- Filter ----------------------------------------------------------------------------
Rect filterBox (Rect face) noexcept;
float smoothStep (float edge0, float edge1, float t) noexcept;
// Height 0.12..0.88 of the response curve at a position 0..1 across the box, for a Filter
// amount: -1 the low-pass shape, 0 the band, +1 the high-pass shape, straight blends between.
float filterCurveLevel (float position, float amount) noexcept;
// The curve's point in pixel column `column` of the box.
juce::Point<float> filterCurvePoint (Rect box, int column, float amount) noexcept;

// --- Delay: the source circle and a trail of echoes ------------------------------------
inline constexpr int maxEchoes = 6;

struct EchoTrail
{
    RectF source;
    int echoCount = 0;   // 6 at 20 ms down to 3 at 2000 ms
    float spacing = 0.0f; // half the distance between echo centres, 8 to 18
    std::array<RectF, maxEchoes> echoes {};
    std::array<float, maxEchoes> alphas {};
};

EchoTrail echoTrail (Rect face, float timeMs, float feedback, float mix) noexcept;

// --- Reverb: a room of two boxes joined at their corners, a circle inside ----------------
struct ReverbRoom
{
    int depth = 0;           // how far the back box stands left (half of it down)
    float lineThickness = 1; // of the boxes and their joins
    RectF front, back;
    RectF circle;
    float circleThickness = 1;
};

ReverbRoom reverbRoom (Rect face, float size, float damping, float mix) noexcept;

// --- Chorus and Phaser: the display left of the mix knob ---------------------------------
struct ModulationDisplay
{
    int left = 0, width = 0, top = 0, height = 0;
};

ModulationDisplay modulationDisplay (Rect face, int mixKnobX) noexcept;
// The faint disc in the middle of the display, growing with the mix.
RectF modulationDisc (ModulationDisplay, float mix) noexcept;
// The waves' and the Phaser lines' thickness: thicker with more feedback.
float modulationLineThickness (float feedback) noexcept;

inline constexpr int waveSegments = 64;

// Two waves across the display, the second half a wave behind the first plus the centre's
// offset; they move with the phase.
struct ChorusWaves
{
    float amplitude = 0, cycles = 0, middle = 0, left = 0, span = 1, offset = 0;

    // Point i (0..64) of wave 0 (upper) or 1 (lower) at a phase.
    juce::Point<float> point (int wave, int index, float phase) const noexcept;
};

ChorusWaves chorusWaves (ModulationDisplay, float depth, float centre) noexcept;

inline constexpr int phaserLineCount = 6;

// Six short vertical lines in a top row and six in a bottom row, swinging in opposite
// directions with the phase; the centre frequency raises or lowers both rows.
struct PhaserLines
{
    float rowShift = 0; // -6 at 200 Hz to +6 at 2000 Hz
    std::array<juce::Line<float>, phaserLineCount> top {}, bottom {};
};

PhaserLines phaserLines (ModulationDisplay, float depth, float centre, float phase) noexcept;

// --- Spectrum --------------------------------------------------------------------------
inline constexpr int spectrumLabelCount = 7;
inline constexpr std::array<float, spectrumLabelCount> spectrumLabelFrequencies { 30, 100, 300, 1000, 3000, 10000, 20000 };
inline constexpr float spectrumLowest = (float) AnalyserState::lowestFrequency;
inline constexpr float spectrumHighest = (float) AnalyserState::highestFrequency;

// Position 0..1 of a frequency on a logarithmic scale from `lowest` to `highest`.
float frequencyToPosition (float frequency, float lowest, float highest) noexcept;

Rect spectrumBox (Rect face) noexcept;
// The label of spectrumLabelFrequencies[index] above the box: the first starts at its
// left edge, the last ends at its right edge, the others stand over their frequency.
RectF spectrumLabelArea (Rect box, int index) noexcept;

// The faint grid inside the box: 1-px lines, none when the box is too small for them.
struct SpectrumGrid
{
    std::array<Rect, 3> rows {};
    std::array<Rect, 5> columns {};
    int rowCount = 0, columnCount = 0;
};

SpectrumGrid spectrumGrid (Rect box) noexcept;
// A bypassed analyser's flat line across the middle (empty when the box is too narrow).
Rect spectrumBypassLine (Rect box) noexcept;
// Band j's point of the curve for a level 0..1: bands spread evenly by index.
juce::Point<float> spectrumPoint (Rect box, int band, int bandCount, float level) noexcept;
// The baseline the area under the curve closes on.
float spectrumFloor (Rect box) noexcept;
} // namespace FaceGeometry
