// The controls write the engine's mixer and nothing else; they take the engine's values
// once, at construction.
#include "MixerRig.h"

#include <functional>
#include <vector>

namespace
{
// The mixer fields the controls may write, read through the engine's getters.
struct MixerFields
{
    // Five values per track, in the order `of` pushes them: volume, pan, then one per send. The
    // stride of 5 in the index helpers takes three sends after volume and pan.
    std::vector<float> values;

    // The push order here must match `volumeIndex`, `panIndex` and `sendIndex`. If it did not, a
    // case would check the wrong field and could still pass.
    static MixerFields of (const TapeEngine& engine)
    {
        MixerFields fields;
        for (int track = 0; track < numTracks; ++track)
        {
            fields.values.push_back (engine.getVolumeDb (track));
            fields.values.push_back (engine.getPan (track));
            for (int send = 0; send < numSends; ++send)
                fields.values.push_back (engine.getSendLevel (track, send));
        }
        return fields;
    }

    static size_t volumeIndex (int track) { return (size_t) track * 5; }
    static size_t panIndex (int track) { return (size_t) track * 5 + 1; }
    // For example, send 2 of track 3 is `sendIndex (2, 1)` = 2 * 5 + 2 + 1 = 13.
    static size_t sendIndex (int track, int send) { return (size_t) track * 5 + 2 + (size_t) send; }
};

// A case names a slider on the panel, the flat index it should change, the value set on the slider
// and the float the engine should then hold.
struct ControlCase
{
    const char* name;
    std::function<juce::Slider& (TrackMixerPanel&)> control;
    size_t field; // index in MixerFields
    double value;    // set on the control as a user would
    float written;   // what the engine then holds
};

// The panel takes `getSendKnob (send, track)`, while the engine and `sendIndex` take track first.
// So "send 2 of track 3" is knob (1, 2) but field (2, 1).
const std::vector<ControlCase> controlCases = {
    { "fader of track 1", [] (TrackMixerPanel& p) -> juce::Slider& { return p.getLevelFader (0); }, MixerFields::volumeIndex (0), -6.5, -6.5f },
    { "fader of track 4 at its top", [] (TrackMixerPanel& p) -> juce::Slider& { return p.getLevelFader (3); }, MixerFields::volumeIndex (3), 12.0, 12.0f },
    { "fader of track 3 at its foot", [] (TrackMixerPanel& p) -> juce::Slider& { return p.getLevelFader (2); }, MixerFields::volumeIndex (2), -24.0, -24.0f },
    { "pan of track 2", [] (TrackMixerPanel& p) -> juce::Slider& { return p.getPanKnob (1); }, MixerFields::panIndex (1), -0.5, -0.5f },
    { "pan of track 4", [] (TrackMixerPanel& p) -> juce::Slider& { return p.getPanKnob (3); }, MixerFields::panIndex (3), 1.0, 1.0f },
    { "send 1 of track 1", [] (TrackMixerPanel& p) -> juce::Slider& { return p.getSendKnob (0, 0); }, MixerFields::sendIndex (0, 0), 0.37, 0.37f },
    { "send 2 of track 3", [] (TrackMixerPanel& p) -> juce::Slider& { return p.getSendKnob (1, 2); }, MixerFields::sendIndex (2, 1), 1.0, 1.0f },
    { "send 3 of track 4", [] (TrackMixerPanel& p) -> juce::Slider& { return p.getSendKnob (2, 3); }, MixerFields::sendIndex (3, 2), 0.25, 0.25f },
};

// Builds a synthetic event from the main mouse source. The component is both the event's component
// and its originator, the position is in that component's coordinates, and the press time equals
// the event time. `clicks` is the click count the slider sees.
juce::MouseEvent mouseOn (juce::Component& component, juce::Point<float> position, int clicks,
                          juce::ModifierKeys mods = {})
{
    const auto time = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, time, position, time, clicks,
                             false);
}
} // namespace

// Each case starts from a new engine and panel, so one case's write cannot carry into the next.
// `expected` is the new engine's values with only the case's field replaced. Comparing the whole
// vector therefore catches a write to any other field.
TEST_F (MixerRig, EachControlWritesItsOwnFieldOnly)
{
    for (const auto& c : controlCases)
    {
        SCOPED_TRACE (c.name);
        // The panel goes first because it was built on the engine that is replaced next.
        panel.reset();
        engine = std::make_unique<TapeEngine>();
        makePanel();
        auto expected = MixerFields::of (*engine);
        expected.values[c.field] = c.written;

        // Synchronous notification makes the slider's listener write the engine before the
        // comparison runs.
        c.control (*panel).setValue (c.value, juce::sendNotificationSync);
        EXPECT_EQ (MixerFields::of (*engine).values, expected.values);
    }
}

TEST_F (MixerRig, ADoubleClickOrAnAltClickPutsAControlBackToZero)
{
    makePanel();
    for (const auto& c : controlCases)
    {
        SCOPED_TRACE (c.name);
        auto& control = c.control (*panel);
        // A case whose value is zero would make the reset unobservable, so 0.5 is used instead.
        // The assert then proves the field really left zero.
        control.setValue (c.value == 0.0 ? 0.5 : c.value, juce::sendNotificationSync);
        ASSERT_NE (MixerFields::of (*engine).values[c.field], 0.0f);

        control.mouseDoubleClick (mouseOn (control, { 5.0f, 5.0f }, 2));
        EXPECT_EQ (control.getValue(), 0.0);
        EXPECT_EQ (MixerFields::of (*engine).values[c.field], 0.0f);
    }

    // The alt path is checked on a single fader (track 2): a press and release carrying the alt
    // and left-button modifiers, after moving it to -3 dB.
    auto& fader = panel->getLevelFader (1);
    fader.setValue (-3.0, juce::sendNotificationSync);
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
    fader.mouseDown (mouseOn (fader, { 10.0f, 50.0f }, 1, alt));
    fader.mouseUp (mouseOn (fader, { 10.0f, 50.0f }, 1, alt));
    EXPECT_EQ (engine->getVolumeDb (1), 0.0f);
}

// The engine is written before the panel exists, so the panel can only pick these values up at
// construction. Knob (1, 3) is send 2 of track 4, the one set to 0.75. Untouched controls read 0.
TEST_F (MixerRig, TheControlsStartAtTheEnginesValues)
{
    engine->setVolumeDb (2, -12.5f);
    engine->setPan (1, 0.25f);
    engine->setSendLevel (3, 1, 0.75f);
    const auto before = MixerFields::of (*engine);

    makePanel();
    EXPECT_EQ (panel->getLevelFader (2).getValue(), -12.5);
    EXPECT_EQ (panel->getLevelFader (0).getValue(), 0.0);
    EXPECT_EQ (panel->getPanKnob (1).getValue(), 0.25);
    EXPECT_EQ (panel->getSendKnob (1, 3).getValue(), 0.75);
    EXPECT_EQ (panel->getSendKnob (0, 3).getValue(), 0.0);
    EXPECT_EQ (MixerFields::of (*engine).values, before.values) << "taking the values writes nothing back";
}

TEST_F (MixerRig, EachControlReachesExactlyAsFarAsTheEngineTakes)
{
    // A control that stops short leaves part of the engine's range out of reach; one that
    // goes further shows a value the engine never holds.
    makePanel();
    struct Case
    {
        const char* name;
        juce::Slider& control;
        std::function<void (float)> write;
        std::function<float()> read;
    };
    const Case cases[] = {
        { "fader", panel->getLevelFader (2), [this] (float v) { engine->setVolumeDb (2, v); }, [this] { return engine->getVolumeDb (2); } },
        { "pan", panel->getPanKnob (1), [this] (float v) { engine->setPan (1, v); }, [this] { return engine->getPan (1); } },
        { "send", panel->getSendKnob (2, 0), [this] (float v) { engine->setSendLevel (0, 2, v); }, [this] { return engine->getSendLevel (0, 2); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Writing far outside any range and reading back gives the engine's clamped end, which the
        // slider's minimum and maximum must equal.
        c.write (-1.0e6f);
        EXPECT_EQ (c.control.getMinimum(), (double) c.read());
        c.write (1.0e6f);
        EXPECT_EQ (c.control.getMaximum(), (double) c.read());

        // Each end of the control, set as a user would, is what the engine then holds.
        for (const auto end : { c.control.getMinimum(), c.control.getMaximum() })
        {
            // Moving to the opposite end first makes the second `setValue` an actual change, so it
            // is passed on to the engine.
            c.control.setValue (end == c.control.getMinimum() ? c.control.getMaximum() : c.control.getMinimum(), juce::sendNotificationSync);
            c.control.setValue (end, juce::sendNotificationSync);
            EXPECT_EQ ((double) c.read(), end);
        }
    }
}
