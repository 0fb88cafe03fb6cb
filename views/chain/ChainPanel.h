#pragma once

#include "theme/AppTypeface.h"
#include "views/chain/ChainAnimation.h"
#include "views/chain/ChainGeometry.h"
#include "views/chain/ModuleFace.h"
#include "engine/TapeEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <vector>

// The editor of one effect chain inside the engine: PRE-TAPE shows the chain of the selected
// track (with its input strip), SEND 1 to SEND 3 the chains of the sends. The panel keeps no
// copy of a chain: it reads the engine on every refresh and writes every edit straight back.
// It holds the input strip, the "+" button and menus, drag and drop, the viewport and the
// timer of the moving pictures, and one face per used slot (ModuleFace), made when the slot's
// type changes. Message thread only.
class ChainPanel final : public juce::Component, private juce::Timer, private juce::ChangeListener
{
public:
    // The clock the modulation pictures move by, in milliseconds: the high-resolution
    // counter, or a test's own.
    using Clock = std::function<double()>;
    static double systemClockMs();

    explicit ChainPanel (TapeEngine& engine, Clock clock = systemClockMs);
    ~ChainPanel() override;

    // --- which chain is shown ------------------------------------------------------------
    // Show the PRE-TAPE chain of a track (clamped to 0..3), then refresh.
    void setTrackIndex (int track);
    // Show the chain of a send (clamped to 0..2), then refresh.
    void setSendIndex (int send);
    int getTrackIndex() const noexcept { return trackIndex; }
    int getSendIndex() const noexcept { return sendIndex; }
    bool isTrackChain() const noexcept { return isSendChain == 0; }

    // Re-reads the shown chain into every control without firing a single control callback,
    // so it may run from inside one; a slot whose type changed gets a new face.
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

    // One tick of the timer (16 ms while a face moves): moves the faces' pictures on by the
    // clock and repaints what moved (open to the benchmarks, as the tape view's is).
    void timerCallback() override;
    void visibilityChanged() override;
    // The timer's period while the panel shows: the animation's while a face moves.
    int tickPeriodMs() const;

    // Where a face dragged to x (content coordinates) would be inserted: 0..the module count.
    int getDropIndexAt (int x) const noexcept;
    // Where the insertion marker of an index stands, in content coordinates.
    int getDropMarkerX (int index) const noexcept;

    // Parent of the faces and the input strip; paints the strip, the add button's outline and,
    // over the faces, the drop marker. It takes a face dragged by one of its own handles and
    // moves the module to where it is dropped.
    class ContentComponent final : public juce::Component, public juce::DragAndDropTarget
    {
    public:
        explicit ContentComponent (ChainPanel& owner);
        void paint (juce::Graphics&) override;
        void paintOverChildren (juce::Graphics&) override;

        bool isInterestedInDragSource (const SourceDetails&) override;
        void itemDragEnter (const SourceDetails&) override;
        void itemDragMove (const SourceDetails&) override;
        void itemDragExit (const SourceDetails&) override;
        void itemDropped (const SourceDetails&) override;

        int dropIndex = -1; // insertion index under a drag, -1 with none

    private:
        ChainPanel& owner;

        JUCE_DECLARE_NON_COPYABLE (ContentComponent)
    };

    // A combo box that never shows JUCE's own list: however it is asked to open (a click,
    // Return, accessibility), it opens the panel's input menu, in which the track's own
    // output is disabled.
    class InputSourceComboBox final : public juce::ComboBox
    {
    public:
        explicit InputSourceComboBox (ChainPanel& owner);

        void mouseDown (const juce::MouseEvent&) override;
        bool keyPressed (const juce::KeyPress&) override;
        void showPopup() override;

    private:
        ChainPanel& owner;

        JUCE_DECLARE_NON_COPYABLE (InputSourceComboBox)
    };

    // --- the faces ------------------------------------------------------------------------
    // The face of a slot of the shown chain; null for an empty slot.
    ModuleFace* getFace (int slot) const noexcept;
    // The used slots in slot order, as the last refresh found them, and where their faces stand.
    std::span<const int> getActiveSlots() const noexcept { return { activeSlots.data(), (size_t) activeCount }; }
    juce::Rectangle<int> getFaceBounds (int entry) const noexcept { return faceBounds[(size_t) entry]; }
    // Where a slot's face stands; empty when the slot is not shown.
    juce::Rectangle<int> faceOfSlot (int slot) const noexcept;

    // The motion of a picture of a type in a slot: a module moved to another slot continues
    // from that slot's phase and speed. Open to tests and benchmarks, as the timer is.
    ChainAnimation::Motion& getPictureMotion (int slot, ModuleType type) noexcept;
    const ChainAnimation::Motion& getPictureMotion (int slot, ModuleType type) const noexcept;
    double getLastTickMs() const noexcept { return lastTimerMs; }

    // --- the panel's own controls --------------------------------------------------------
    ContentComponent& getContent() noexcept { return content; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    InputSourceComboBox& getInputSourceBox() noexcept { return inputSourceBox; }
    juce::Slider& getInputGainKnob() noexcept { return inputGainKnob; }
    juce::TextButton& getAddModuleButton() noexcept { return addModuleButton; }

    // --- menus: built and answered apart from showing them --------------------------------
    static juce::PopupMenu buildAddModuleMenu();
    static ModuleType moduleTypeForMenuItem (int itemId) noexcept;
    static void addModuleMenuFinished (juce::Component::SafePointer<ChainPanel> panel, int result);
    static juce::PopupMenu buildInputSourceMenu (const juce::Array<InputSourceOption>& options, int track,
                                                 int32_t currentCode);
    static void inputSourceMenuFinished (juce::Component::SafePointer<ChainPanel> panel, int result);

    // The settings store's change message: the accent may have changed.
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    // Hands every key pressed in a face to the key listeners among the panel's parents
    // before the focused control sees it, as the window's shortcuts need: a face made after
    // the window listened to the panel's children still reaches them.
    struct KeyRelay final : juce::KeyListener
    {
        explicit KeyRelay (ChainPanel& p) : panel (p) {}
        bool keyPressed (const juce::KeyPress&, juce::Component* origin) override;
        ChainPanel& panel;
    };

    void bindInputStrip();
    void applyAccentColour();
    void refreshInputStrip();
    void collectActiveModules();
    void updateFaces();
    void updateControlVisibility();
    void layoutModules();
    void moduleDropped (int slot, int x);
    void inputSourceChosen();
    bool isOwnOutput (int32_t code) const noexcept;

    using Rect = juce::Rectangle<int>;
    void paintContent (juce::Graphics&);
    void paintInputStrip (juce::Graphics&, juce::Colour accent, Rect strip);

    template <typename T>
    using PerSlot = std::array<T, numSlots>;
    static constexpr int typeCount = toInt (ModuleType::utility) + 1;

    // --- members ---------------------------------------------------------------------------
    TapeEngine& engine; // not owned; outlives the panel
    Clock clock;
    int isSendChain = 0;
    int trackIndex = 0;
    int sendIndex = 0;
    juce::Array<InputSourceOption> inputSourceOptions;

    juce::Viewport viewport;
    ContentComponent content { *this };
    KeyRelay keyRelay { *this };

    InputSourceComboBox inputSourceBox { *this };
    juce::Slider inputGainKnob;
    juce::TextButton addModuleButton { "+" };
    PerSlot<std::unique_ptr<ModuleFace>> faces;
    // Faces replaced by a refresh, kept to the next one or the next tick: the refresh may
    // run inside one of their own control callbacks.
    std::vector<std::unique_ptr<ModuleFace>> retiredFaces;

    PerSlot<int> activeSlots {}; // the used slots in slot order ...
    PerSlot<int> activeTypes {}; // ... and their module types
    PerSlot<juce::Rectangle<int>> faceBounds {};
    PerSlot<std::array<ChainAnimation::Motion, typeCount>> pictureMotions {};
    int activeCount = 0;
    double lastTimerMs = 0.0; // the clock at the previous tick; 0 before the first

    juce::Font titleFont = makeAppFont (16.0f);
    juce::Font gainFont = makeAppFont (13.0f); // under the input gain knob

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainPanel)
};
