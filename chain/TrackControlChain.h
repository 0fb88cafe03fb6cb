#pragma once

#include "app/AppTypeface.h"
#include "chain/ChainGeometry.h"
#include "chain/ModuleFaceGeometry.h"
#include "engine/TapeEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <span>

// The editor of one effect chain inside the engine: PRE-TAPE shows the chain of the selected
// track (with its input strip), SEND 1 to SEND 3 the chains of the sends. The panel keeps no
// copy of a chain: it reads the engine on every refresh and writes every edit straight back.
// Every control of every slot is built once by the constructor and lives as long as the panel;
// a refresh only changes values, visibility and layout. Message thread only.
class TrackControlChain final : public juce::Component, private juce::Timer, private juce::ChangeListener
{
public:
    // The clock the modulation pictures move by, in milliseconds: the high-resolution
    // counter, or a test's own.
    using Clock = std::function<double()>;
    static double systemClockMs();

    explicit TrackControlChain (TapeEngine& engine, Clock clock = systemClockMs);
    ~TrackControlChain() override;

    // --- which chain is shown ------------------------------------------------------------
    // Show the PRE-TAPE chain of a track (clamped to 0..3), then refresh.
    void setTrackIndex (int track);
    // Show the chain of a send (clamped to 0..2), then refresh.
    void setSendIndex (int send);
    int getTrackIndex() const noexcept { return trackIndex; }
    int getSendIndex() const noexcept { return sendIndex; }
    bool isTrackChain() const noexcept { return isSendChain == 0; }

    // Re-reads the shown chain into every control without firing a single control callback,
    // so it may run from inside one.
    void refreshFromEngine();

    // The input sources a PRE-TAPE panel offers (the engine's list for the open device).
    void setInputSources (const juce::Array<InputSourceOption>& options);

    // The handle of the shown chain: the panel reads and edits it through the engine's chain
    // accessors (their clamps, fallbacks and index checks, nothing of the panel's own).
    // Callers of an add, remove or move refresh afterwards.
    ChainHandle getShownChain() const noexcept
    {
        return isTrackChain() ? ChainHandle::track (trackIndex) : ChainHandle::send (sendIndex);
    }

    // White on a send panel, the track's colour on PRE-TAPE (read anew on every call).
    juce::Colour getAccentColour() const;

    // The two menus open asynchronously at their control and act on their result later.
    void showAddModuleMenu();
    void showInputSourceMenu();

    // --- juce::Component -----------------------------------------------------------------
    void paint (juce::Graphics&) override;
    void resized() override;

    // One tick of the 16 ms timer: moves the Chorus and Phaser pictures on by the clock and
    // repaints what moved: those pictures, and the meters, spectra and tempo-synced echoes
    // whose values differ from what was last painted. A panel that is not showing only
    // moves its pictures on (open to the benchmarks, as the tape view's is).
    void timerCallback() override;
    void visibilityChanged() override;
    // The timer's period while the panel shows: the animation's while a face moves.
    int tickPeriodMs() const noexcept;

    // Face width of a module type; every face is as tall as the content.
    static int getModuleFaceWidth (ModuleType type) noexcept;
    // A face's title ("Spectrum" where the add menu says "Spectrum Analyzer"); empty for a
    // type the panel does not know.
    static juce::String moduleTypeName (ModuleType type);
    // Where a face dragged to x (content coordinates) would be inserted: 0..the module count.
    int getDropIndexAt (int x) const noexcept;
    // Where the insertion marker of an index stands, in content coordinates.
    int getDropMarkerX (int index) const noexcept;

    // A typed frequency in Hz: " 1,2 kHz " is 1200, "25k" 20000 (clamped to 20..20000).
    // False for text that holds no positive, finite number; `hz` is then left alone.
    static bool parseFrequency (const juce::String& text, float& hz);
    // The text an EQ frequency field shows for a frequency in Hz.
    static juce::String formatFrequency (float hz);

    // Parent of every control; paints what lies behind them. It takes a face dragged by one
    // of its own handles and moves the module to where it is dropped.
    class ContentComponent final : public juce::Component, public juce::DragAndDropTarget
    {
    public:
        explicit ContentComponent (TrackControlChain& owner);
        void paint (juce::Graphics&) override;

        bool isInterestedInDragSource (const SourceDetails&) override;
        void itemDragEnter (const SourceDetails&) override;
        void itemDragMove (const SourceDetails&) override;
        void itemDragExit (const SourceDetails&) override;
        void itemDropped (const SourceDetails&) override;

        int dropIndex = -1; // insertion index under a drag, -1 with none

    private:
        TrackControlChain& owner;

        JUCE_DECLARE_NON_COPYABLE (ContentComponent)
    };

    // The grip on a face's title row that a module is dragged by; paints nothing. A drag
    // starts once the pointer is 4 px from where it was pressed.
    class ModuleDragHandle final : public juce::Component
    {
    public:
        explicit ModuleDragHandle (int slot);
        void mouseDrag (const juce::MouseEvent&) override;

        const int slot;

    private:
        JUCE_DECLARE_NON_COPYABLE (ModuleDragHandle)
    };

    // A combo box that never shows JUCE's own list: however it is asked to open (a click,
    // Return, accessibility), it opens the panel's input menu, in which the track's own
    // output is disabled.
    class InputSourceComboBox final : public juce::ComboBox
    {
    public:
        explicit InputSourceComboBox (TrackControlChain& owner);

        void mouseDown (const juce::MouseEvent&) override;
        bool keyPressed (const juce::KeyPress&) override;
        void showPopup() override;

    private:
        TrackControlChain& owner;

        JUCE_DECLARE_NON_COPYABLE (InputSourceComboBox)
    };

    // A button drawn in the shown chain's accent colour (white until it is given one).
    class AccentButton : public juce::Button
    {
    public:
        AccentButton();
        void setAccentColour (juce::Colour colour);
        juce::Colour getAccentColour() const noexcept { return accent; }

    protected:
        juce::Colour accent { 0xffffffff };

    private:
        JUCE_DECLARE_NON_COPYABLE (AccentButton)
    };

    // The dot at a face's top left: a solid accent disc while the module runs, a ring
    // while it is bypassed (toggled).
    class BypassButton final : public AccentButton
    {
    public:
        BypassButton();
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    };

    // The Saturation's "Heavy" switch (toggled: Heavy).
    class SaturationModeButton final : public AccentButton
    {
    public:
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    };

    // The cross at a face's top right that removes the module.
    class CloseButton final : public juce::Button
    {
    public:
        CloseButton();
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    private:
        JUCE_DECLARE_NON_COPYABLE (CloseButton)
    };

private:
    friend struct TrackControlChainProbe; // the tests' window into the controls

    using Slider = juce::Slider;
    template <typename T>
    using PerSlot = std::array<T, numSlots>;
    template <typename T>
    using PerBand = std::array<std::array<T, numEqBands>, numSlots>;
    template <typename T, size_t count>
    using PerSlotGroup = std::array<std::array<T, count>, numSlots>;

    // --- the knobs and sliders of the slots, one row per control family: its range, step,
    // double-click value, the shown-chain parameter it shows and writes, and what follows a
    // write (ChainControls.cpp) ------------------------------------------------------------
    enum class AfterWrite
    {
        nothing,
        repaint, // the faces draw the value
        refresh  // a range, a button text or the set of modules changed
    };
    struct SliderRow;
    struct TempoSyncedRow; // time and rate knobs: a division selector while synced
    static std::span<const SliderRow> sliderRows();
    static std::span<const TempoSyncedRow> tempoSyncedRows();
    static juce::String freeDelayText (float ms);
    static juce::String freeRateText (float hz);

    // --- bindings: every control writes the shown chain (ChainBindings.cpp) ---------------
    void bindSlotControls (int slot);
    void bindInputStrip();
    void afterWrite (AfterWrite what);
    void frequencyEntered (int slot, int band);
    void showFrequency (int slot, int band);

    // --- construction and refresh steps ----------------------------------------------------
    static void configureSlider (Slider& slider, double min, double max, double step, double doubleClickValue);
    static void configureKnob (Slider& slider, double min, double max, double step, double doubleClickValue);
    void configureSlotSliders (int slot); // with their bindings
    void addSlotControls (int slot);
    void applyAccentColour();
    void refreshInputStrip();
    void refreshSlotValues (int slot);
    void collectActiveModules();
    void refreshFrequencyTexts();
    void updateControlVisibility();
    void layoutModules();
    void moduleDropped (int slot, int x);
    juce::Rectangle<int> faceOfSlot (int slot) const noexcept; // empty when the slot is not shown

    // What a face draws from the audio or the tempo rather than from its controls: the
    // meters, the spectrum, the synced echo time. Compared tick by tick with what was painted.
    static constexpr int maxLiveValues = AnalyserState::numBands + 2;
    struct LiveValues
    {
        std::array<float, maxLiveValues> values {};
        int count = -1; // -1: not painted yet
        bool operator== (const LiveValues&) const = default;
    };
    LiveValues readLiveValues (int slot, ModuleType type) const noexcept;
    // Where those values show on a face (content coordinates); empty for a face without any.
    juce::Rectangle<int> liveArea (int slot, ModuleType type, juce::Rectangle<int> face) const noexcept;
    juce::Rectangle<int> modulationArea (int slot, ModuleType type, juce::Rectangle<int> face) const noexcept;

    // The controls of one module type in one slot, in the order ChainGeometry::layoutFace
    // places them (the bypass, close and drag handle of every face not included).
    struct ModuleControls
    {
        std::array<juce::Component*, ChainGeometry::maxFaceControls> items {};
        int count = 0;

        auto begin() const noexcept { return items.begin(); }
        auto end() const noexcept { return items.begin() + count; }
    };
    ModuleControls moduleControls (int slot, ModuleType type);

    // --- menus: built and answered apart from showing them --------------------------------
    static juce::PopupMenu buildAddModuleMenu();
    static ModuleType moduleTypeForMenuItem (int itemId) noexcept;
    static void addModuleMenuFinished (juce::Component::SafePointer<TrackControlChain> panel, int result);
    static juce::PopupMenu buildInputSourceMenu (const juce::Array<InputSourceOption>& options, int track,
                                                 int32_t currentCode);
    static void inputSourceMenuFinished (juce::Component::SafePointer<TrackControlChain> panel, int result);
    void inputSourceChosen();
    bool isOwnOutput (int32_t code) const noexcept;

    // --- the faces behind the controls (ModuleFaces*.cpp): painting reads the controls and
    // the shown chain and changes nothing -------------------------------------------------
    using Rect = juce::Rectangle<int>;
    void paintModuleFace (juce::Graphics&);
    void paintInputStrip (juce::Graphics&, juce::Colour accent, Rect strip);
    void paintMeterPair (juce::Graphics&, juce::Colour accent, int slot, Rect face, FaceGeometry::MeterTop);
    void paintFilterFace (juce::Graphics&, juce::Colour accent, int slot, Rect face);
    void paintEqFace (juce::Graphics&, int slot);
    void paintCompressorFace (juce::Graphics&, juce::Colour accent, int slot, Rect face);
    void paintNoiseGateFace (juce::Graphics&, juce::Colour accent, int slot, Rect face);
    void paintLimiterFace (juce::Graphics&, juce::Colour accent, int slot, Rect face);
    void paintSaturationFace (juce::Graphics&, juce::Colour accent, int slot, Rect face);
    void paintDelayFace (juce::Graphics&, juce::Colour accent, int slot, Rect face);
    void paintReverbFace (juce::Graphics&, juce::Colour accent, int slot, Rect face);
    void paintChorusFace (juce::Graphics&, juce::Colour accent, int slot, Rect face);
    void paintPhaserFace (juce::Graphics&, juce::Colour accent, int slot, Rect face);
    void paintSpectrumFace (juce::Graphics&, juce::Colour accent, int slot, Rect face);
    void paintUtilityFace (juce::Graphics&, int slot);

    // The faces' fonts, made once: each juce::Font is a shared object of its own.
    struct FaceFonts
    {
        juce::Font title = makeAppFont (16.0f);
        juce::Font largeValue = makeAppFont (13.0f); // under the input gain and Filter knobs
        juce::Font value = makeAppFont (12.0f);      // the Saturation's drive, the Utility's labels
        juce::Font caption = makeAppFont (11.0f);    // around the knobs and sliders
        juce::Font spectrumLabel = makeAppFont (10.0f);
    };

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // --- members ---------------------------------------------------------------------------
    TapeEngine& engine; // not owned; outlives the panel
    Clock clock;
    int isSendChain = 0;
    int trackIndex = 0;
    int sendIndex = 0;
    juce::Array<InputSourceOption> inputSourceOptions;

    juce::Viewport viewport;
    ContentComponent content { *this };

    InputSourceComboBox inputSourceBox { *this };
    Slider inputGainKnob;
    juce::TextButton addModuleButton { "+" };
    PerSlot<BypassButton> bypassButtons;
    PerSlot<CloseButton> closeButtons;
    PerSlot<std::unique_ptr<ModuleDragHandle>> dragHandles;
    PerSlot<Slider> filterKnobs;
    PerBand<Slider> eqGainSliders;
    PerBand<Slider> eqQKnobs;
    PerBand<juce::TextEditor> eqFrequencyEditors;
    PerBand<juce::String> frequencyTextsShown; // what the panel last wrote into each field
    PerSlotGroup<Slider, 5> compressorControls; // threshold, ratio, attack, release knobs; makeup slider
    PerSlotGroup<Slider, 4> noiseGateKnobs;     // threshold, ratio, attack, release
    PerSlotGroup<Slider, 2> limiterKnobs;       // threshold, release
    PerSlot<SaturationModeButton> saturationModeButtons;
    PerSlot<Slider> saturationDriveKnobs;
    PerSlotGroup<Slider, 3> delayKnobs; // time (the division while synced), feedback, mix
    PerSlot<juce::TextButton> delaySyncButtons;
    PerSlotGroup<Slider, 3> reverbKnobs; // size, damping, mix
    PerSlotGroup<Slider, 5> chorusKnobs; // rate (the division while synced), depth, centre, feedback, mix
    PerSlot<juce::TextButton> chorusSyncButtons;
    PerSlotGroup<Slider, 5> phaserKnobs; // as the chorus's
    PerSlot<juce::TextButton> phaserSyncButtons;
    PerSlotGroup<Slider, 2> utilityKnobs; // gain, balance

    PerSlot<int> activeSlots {}; // the used slots in slot order ...
    PerSlot<int> activeTypes {}; // ... and their module types
    PerSlot<juce::Rectangle<int>> faceBounds {};
    PerSlot<float> chorusPhases {}, chorusSpeeds {}, phaserPhases {}, phaserSpeeds {};
    int activeCount = 0;
    double lastTimerMs = 0.0; // the clock at the previous tick; 0 before the first
    PerSlot<LiveValues> livePainted {}; // what the last paint of each face drew from the audio

    FaceFonts faceFonts;
    juce::Path facePath; // the painters' one path, cleared and refilled: its storage is kept

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackControlChain)
};
