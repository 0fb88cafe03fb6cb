/*
 * Checks, for a given main-component size, that no two laid-out parts overlap and that each part
 * lies inside the one that holds it, then finds the smallest size where this holds.
 * findLayoutClashes runs the main, tape-view, mixer and chain layouts from the size alone. It
 * collects each failing pair as two part names into one list that the helpers only append to, so a
 * single size reports all its clashes at once. smallestTidyMainComponent shrinks the width and the
 * height separately from the start size and keeps the result for later calls.
 */
#include "views/SmallestWindow.h"

#include "views/MainComponentLayout.h"
#include "views/TapeViewLayout.h"
#include "views/TrackMixerLayout.h"
#include "views/chain/ChainGeometry.h"

namespace
{
using Rect = juce::Rectangle<int>;

// A rectangle with the name a clash reports it by.
struct Part
{
    juce::String name;
    Rect area;
};

using Clashes = std::vector<LayoutClash>;

// Tests each unordered pair once, in list order. Rectangles that only share an edge do not
// intersect, so parts may sit flush.
void addOverlaps (Clashes& clashes, const std::vector<Part>& parts)
{
    for (size_t first = 0; first < parts.size(); ++first)
        for (size_t second = first + 1; second < parts.size(); ++second)
            if (parts[first].area.intersects (parts[second].area))
                clashes.push_back ({ parts[first].name, parts[second].name });
}

// The inner part may touch the outer one's edge; a clash is reported as inner, then outer.
void addUnlessInside (Clashes& clashes, const Part& inner, const Part& outer)
{
    if (! outer.area.contains (inner.area))
        clashes.push_back ({ inner.name, outer.name });
}

// Each part apart from the others and inside the one that holds them.
void addUnlessApartInside (Clashes& clashes, const std::vector<Part>& parts, const Part& holder)
{
    addOverlaps (clashes, parts);
    for (const auto& part : parts)
        addUnlessInside (clashes, part, holder);
}

// A reel is drawn as a circle with a 2.4 px stroke: half of it, and its soft edge, lie
// outside the radius.
constexpr float reelStrokeReach = 2.0f;

// With a radius of 40 the reach is 42, so a centre at (100, 60) gives the square from (58, 18) to
// (142, 102); fractional edges round outward to whole pixels.
Rect reelArea (const TapeViewLayout& view, juce::Point<float> centre)
{
    const auto reach = view.reelRadius + reelStrokeReach;
    return juce::Rectangle<float> (centre.x - reach, centre.y - reach, 2.0f * reach, 2.0f * reach).getSmallestIntegerContainer();
}

void addTapeViewClashes (Clashes& clashes, Rect area)
{
    // Only the size of the area is used: the tape view is laid out from its own origin, and its
    // parts are checked against each other, not against the window.
    const auto view = layoutTapeView (area.getWidth(), area.getHeight());
    std::vector<Part> parts { { "the counter", view.counter },
                              { "the tempo field", view.bpmLabel },
                              { "\"BPM\"", view.bpmCaption },
                              { "the beats-per-bar field", view.beatsPerBarLabel },
                              { "\"/4\"", view.beatsPerBarCaption },
                              { "the left reel", reelArea (view, view.leftReelCentre) },
                              { "the right reel", reelArea (view, view.rightReelCentre) },
                              { "the reverse button", view.reverseButton },
                              { "the rewind button", view.rewindButton },
                              { "the play button", view.playButton },
                              { "the loop-marker button", view.markerButton },
                              { "the metronome button", view.metronomeButton },
                              { "the zoom slider", view.zoomSlider } };
    for (int track = 0; track < numTracks; ++track)
    {
        const auto& lane = view.lanes[(size_t) track];
        const auto name = "lane " + juce::String (track + 1);
        // Lanes and meters join the shared list, so no lane may overlap another lane, a meter or
        // any transport control.
        parts.push_back ({ name, lane.bounds });
        parts.push_back ({ name + "'s meter", lane.meter });

        // Its controls stand inside its outline, clear of the line.
        addUnlessInside (clashes, { name + "'s buttons", lane.controlColumn }, { name, lane.bounds.reduced (1) });
        // Unlike the buttons, the waveform may reach the outline itself.
        addUnlessInside (clashes, { name + "'s waveform", lane.wave }, { name, lane.bounds });
    }
    addOverlaps (clashes, parts);
}

void addMixerClashes (Clashes& clashes, Rect panels)
{
    // The mixer content is laid out at the size of the viewport, not of the whole panel area.
    const auto viewport = mixerViewportBounds (panels.getWidth(), panels.getHeight());
    const auto mixer = layoutTrackMixer (viewport.getWidth(), viewport.getHeight());

    // What the viewport shows of its content, above the scroll bar a row wider than it gets.
    const auto scrolls = mixer.content.getWidth() > viewport.getWidth();
    // Content 1200 wide in a viewport 1000 wide leaves 1200 by the viewport height minus
    // mixerScrollBarThickness; content no wider than the viewport keeps the full height.
    const Part shown { "the mixer above its scroll bar",
                       { 0, 0, mixer.content.getWidth(), viewport.getHeight() - (scrolls ? mixerScrollBarThickness : 0) } };

    std::vector<Part> strips;
    for (int track = 0; track < numTracks; ++track)
    {
        const auto& strip = mixer.tracks[(size_t) track];
        const Part area { "track " + juce::String (track + 1) + "'s mixer strip", strip.area };
        strips.push_back (area);
        addUnlessApartInside (clashes, { { area.name + "'s fader", strip.fader }, { area.name + "'s pan knob", strip.panKnob } }, area);
    }
    for (int send = 0; send < numSends; ++send)
    {
        const auto& strip = mixer.sends[(size_t) send];
        const Part area { "SEND " + juce::String (send + 1) + "'s mixer strip", strip.area };
        strips.push_back (area);
        std::vector<Part> knobs;
        for (int track = 0; track < numTracks; ++track)
            knobs.push_back ({ area.name + "'s knob " + juce::String (track + 1), strip.knobs[(size_t) track] });
        addUnlessApartInside (clashes, knobs, area);
    }
    const auto& block = mixer.exportBlock;
    const Part exportArea { "the export block", block.area };
    strips.push_back (exportArea);
    addUnlessApartInside (clashes,
                          { { "the format box", block.formatBox }, { "the rate box", block.rateBox },
                            { "the depth box", block.depthBox }, { "the tail box", block.tailBox },
                            { "the export button", block.exportButton } },
                          exportArea);
    // Track strips, send strips and the export block must stay apart and above the scroll bar, so
    // that nothing is hidden under it.
    addUnlessApartInside (clashes, strips, shown);
}

// Every face type, as tall as the panel lets a chain that scrolls be.
void addChainClashes (Clashes& clashes, Rect panels)
{
    // The chain sits inside the panel area less its margin on every side.
    const auto viewport = panels.reduced (ChainGeometry::panelMargin);
    // Every slot holds the spectrum analyzer type; the strip height returned for this chain is the
    // one at which the input strip and every face are checked.
    std::vector<int> widestChain (numSlots, (int) ModuleType::spectrumAnalyzer);
    const auto strip = ChainGeometry::layoutStrip (true, widestChain, viewport.getWidth(), viewport.getHeight());

    const auto input = ChainGeometry::layoutInputStrip (strip.height);
    addUnlessApartInside (clashes, { { "the input box", input.sourceBox }, { "the input gain knob", input.gainKnob } },
                          { "the input strip", { 0, 0, ChainGeometry::inputStripWidth, strip.height } });

    // Covers each type whose value lies from filter to utility, each on a face of its own width.
    // Only the first controlCount controls are checked.
    for (auto type = (int) ModuleType::filter; type <= (int) ModuleType::utility; ++type)
    {
        const Part face { "a face of module type " + juce::String (type),
                          { 0, 0, ChainGeometry::faceWidth ((ModuleType) type), strip.height } };
        const auto controls = ChainGeometry::layoutFace ((ModuleType) type, face.area);
        std::vector<Part> parts { { face.name + "'s bypass button", controls.bypass },
                                  { face.name + "'s close button", controls.close },
                                  { face.name + "'s drag handle", controls.handle } };
        for (int control = 0; control < controls.controlCount; ++control)
            parts.push_back ({ face.name + "'s control " + juce::String (control + 1), controls.controls[(size_t) control] });
        addUnlessApartInside (clashes, parts, face);
    }
}
} // namespace

// An empty result means the size is tidy. Each entry names two parts: either a pair that overlaps,
// or a part and the holder it leaves.
std::vector<LayoutClash> findLayoutClashes (int width, int height)
{
    Clashes clashes;
    const auto main = layoutMainComponent (width, height);

    std::vector<Part> parts { { "the tape view", main.tapeView } };
    for (int panel = 0; panel < numPanels; ++panel)
        parts.push_back ({ "tab " + juce::String (panel + 1), main.tabs[(size_t) panel] });
    parts.push_back ({ "the settings button", main.settingsButton });
    parts.push_back ({ "the help button", main.helpButton });
    parts.push_back ({ "the panels", main.panels });
    // The window is the full size at the origin, so a tab row pushed past the left edge shows up
    // here.
    addUnlessApartInside (clashes, parts, { "the window", { 0, 0, width, height } });

    addTapeViewClashes (clashes, main.tapeView);
    // All five panels share main.panels, so both the mixer and the chain are checked in the same
    // rectangle.
    addMixerClashes (clashes, main.panels);
    addChainClashes (clashes, main.panels);
    return clashes;
}

MainComponentSize smallestTidyMainComponent()
{
    // Computed on the first call only: each step runs every layout, once per pixel removed.
    static const auto smallest = []
    {
        // Width and height are sought apart, each from the start size down: one pixel below
        // the smallest that holds, something clashes.
        const auto holds = [] (int width, int height) { return findLayoutClashes (width, height).empty(); };
        MainComponentSize size { mainComponentStartWidth, mainComponentStartHeight };
        // If 900 holds at the start height but 899 clashes, the width stops at 900. The height is
        // then sought at the start width, not at the width found.
        while (size.width > 0 && holds (size.width - 1, mainComponentStartHeight))
            --size.width;
        while (size.height > 0 && holds (mainComponentStartWidth, size.height - 1))
            --size.height;
        return size;
    }();
    return smallest;
}
