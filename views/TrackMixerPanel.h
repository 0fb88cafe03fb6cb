#pragma once

#include "views/Alerts.h"
#include "views/ExportChoices.h"
#include "views/TrackMixerLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class TapeEngine;

// The MIXER panel: a strip per track (level fader, pan knob, output meter), a strip per send
// (the four tracks' send levels into it) and the EXPORT block, side by side on a content
// component that scrolls sideways when the panel is narrower than the row. The controls
// write the engine's mixer through its setters and take its values once, at construction;
// the meters are read on every paint, and a bar repaints when its height changes. Track colours and the export
// settings follow the settings store. The export renders the mix into a file chosen in a
// save dialog and reports the result in an alert; it never replaces a file the user has not
// agreed to lose. Message thread only.
class TrackMixerPanel final : public juce::Component, private juce::Timer, private juce::ChangeListener
{
public:
    explicit TrackMixerPanel (TapeEngine& engine);
    ~TrackMixerPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    // Repaints each meter bar whose height in whole pixels changed; nothing while the
    // panel is not showing (it is painted whole when it shows again).
    void timerCallback() override;
    void visibilityChanged() override;

    // What the export shows and asks goes through here (tests put recorders in).
    Alerts alerts;

    // --- the export (message thread) ------------------------------------------------------
    // The Export button: a save dialog for the request the boxes show now.
    void launchExportChooser();
    // The dialog's completion: nothing when it was cancelled, else exportChosenFile.
    void runExport (const juce::FileChooser& chooser, const ExportSettings& request);
    // Exports to the chosen file with the request's extension; where that renames the
    // file onto one that exists, the user is asked first.
    void exportChosenFile (const juce::File& chosen, const ExportSettings& request);
    // The request the export boxes show.
    ExportSettings getExportRequest();

    // The file a chosen one is written as: its extension replaced by the format's, or the
    // format's appended to a name that has none (a hidden name such as ".take" has none).
    // The extension is compared ignoring case: "MIX.WAV" stays as it is.
    static juce::File exportTargetFile (const juce::File& chosen, ExportFormat format);
    // The text of the "Export Complete" alert.
    static juce::String exportSuccessMessage (const juce::File& file, const ExportSettings& request);

    // --- for tests and the owner ----------------------------------------------------------
    const TrackMixerLayout& getLayout() const noexcept { return layout; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::Component& getContent() noexcept { return content; }
    juce::Slider& getLevelFader (int track) { return levelFaders[(size_t) track]; }
    juce::Slider& getPanKnob (int track) { return panKnobs[(size_t) track]; }
    juce::Slider& getSendKnob (int send, int track) { return sendKnobs[(size_t) send][(size_t) track]; }
    ExportChoices::Boxes getExportBoxes() noexcept { return { formatBox, rateBox, depthBox, tailBox }; }
    juce::TextButton& getExportButton() noexcept { return exportButton; }
    const juce::FileChooser* getFileChooser() const noexcept { return fileChooser.get(); }

private:
    // The scrolled component every control sits on; the panel paints it.
    class ContentComponent final : public juce::Component
    {
    public:
        explicit ContentComponent (TrackMixerPanel& panel) : owner (panel) {}
        void paint (juce::Graphics& g) override { owner.paintContent (g); }

    private:
        TrackMixerPanel& owner;

        JUCE_DECLARE_NON_COPYABLE (ContentComponent)
    };

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void configureFader (juce::Slider& fader);
    // A double-click or an Alt-click puts the knob back to `resetValue`.
    void configureKnob (juce::Slider& knob, double minimum, double maximum, double resetValue);
    void configureExportControls();
    void layoutStrips();
    void paintContent (juce::Graphics& g);
    void applyTrackColours();
    void syncFromEngine();
    void storeExportChoice (ExportChoice changed);
    void loadExportSettings();
    void exportTo (const juce::File& target, const ExportSettings& request);

    TapeEngine& engine; // not owned; outlives the panel
    juce::Viewport viewport;
    ContentComponent content { *this };
    std::array<juce::Slider, numTracks> levelFaders;
    std::array<juce::Slider, numTracks> panKnobs;
    std::array<std::array<juce::Slider, numTracks>, numSends> sendKnobs; // [send][track]
    juce::ComboBox formatBox, rateBox, depthBox, tailBox;
    juce::TextButton exportButton { "Export" };
    std::unique_ptr<juce::FileChooser> fileChooser; // the dialog of the running or last cancelled export
    TrackMixerLayout layout = layoutTrackMixer (0, 0);
    std::array<int, numTracks> meterHeightsPainted { -1, -1, -1, -1 }; // -1: not painted yet

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackMixerPanel)
    JUCE_DECLARE_NON_MOVEABLE (TrackMixerPanel)
};
