#pragma once

#include "engine/EngineTypes.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <cstdint>
#include <memory>

// The process-wide settings store: a properties file in the user's configuration folder.
// Message thread only. Every write saves at once and broadcasts a change. Before
// configureStorage() and after flush() getters give defaults and setters do nothing.
// A value that is not a number where a number belongs reads as the key's default.
// Several copies of the program may run at once: each write takes a lock on the settings
// folder that they all take, reads the file again and then saves, so no copy puts back
// values another one replaced. The file is replaced by the rules of every replaced file
// (FileReplacement): its permission bits and owner stay, a link is written through, and a
// file without write permission is left alone while the program runs on with its settings
// in memory.
class AppSettings final : public juce::ChangeBroadcaster
{
public:
    static AppSettings& getInstance();
    ~AppSettings() override;

    void configureStorage();
    bool isStorageConfigured() const noexcept { return storageConfigured; }
    juce::PropertiesFile* getPropertiesFile();
    void setValue (const juce::String& key, const juce::var& value);
    // Saves what is unsaved and closes the file.
    void flush();

    // The file the store uses once configured: "Velloran Tape.settings" in the folder
    // "Velloran Tape" of $XDG_CONFIG_HOME when that is an absolute path, else of ~/.config.
    static juce::File getSettingsFile();

    int getDefaultBpm();
    void setDefaultBpm (int bpm);
    int getDefaultBeatsPerBar();
    void setDefaultBeatsPerBar (int beats);
    bool getDefaultMetronomeEnabled();
    void setDefaultMetronomeEnabled (bool on);
    bool getDefaultCountInEnabled();
    void setDefaultCountInEnabled (bool on);

    ExportSettings getExportSettings();
    void setExportSettings (const ExportSettings& settings);
    // Stores one of the four choices of `settings` and leaves the other three as the file
    // has them: a view stores only what the user changed, so another copy's choice of the
    // others stays.
    void setExportChoice (ExportChoice choice, const ExportSettings& settings);
    static ExportSettings normalised (const ExportSettings& settings);

    // Track colours as ARGB values; the window code wraps them as juce::Colour (AppColours).
    uint32_t getTrackColourArgb (int track);
    void setTrackColourArgb (int track, uint32_t argb);
    static uint32_t getDefaultTrackColourArgb (int track);
    static juce::String getTrackColourKey (int track);

    void saveAudioDeviceState (const juce::XmlElement* state);
    std::unique_ptr<juce::XmlElement> loadAudioDeviceState();

private:
    class OpenFile;

    AppSettings() = default;
    void fileClosed (OpenFile* closed) noexcept;
    void write (const juce::NamedValueSet& values);

    // Owned by JUCE's shut-down list, so that the file is saved and closed while JUCE's
    // timers still exist (a properties file is a timer); flush() closes it earlier.
    OpenFile* openFile = nullptr;
    bool storageConfigured = false;
    juce::NamedValueSet unsavedValues; // written by the next write whose save succeeds

    JUCE_DECLARE_NON_COPYABLE (AppSettings)
};
