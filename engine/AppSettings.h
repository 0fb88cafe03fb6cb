#pragma once

#include "engine/EngineTypes.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <cstdint>
#include <memory>

// The process-wide settings store: a properties file in the user's application-data
// folder. Message thread only. Every write saves at once and broadcasts a change.
// Before configureStorage() and after flush() getters give defaults and setters do nothing.
class AppSettings final : public juce::ChangeBroadcaster
{
public:
    static AppSettings& getInstance();
    ~AppSettings() override;

    void configureStorage();
    bool isStorageConfigured() const noexcept { return storageConfigured; }
    juce::PropertiesFile* getPropertiesFile();
    void setValue (const juce::String& key, const juce::var& value);
    void flush();

    // The file the store uses once configured.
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
    static ExportSettings normalised (const ExportSettings& settings);

    // Track colours as ARGB values; the window code wraps them as juce::Colour (AppColours).
    uint32_t getTrackColourArgb (int track);
    void setTrackColourArgb (int track, uint32_t argb);
    static uint32_t getDefaultTrackColourArgb (int track);
    static juce::String getTrackColourKey (int track);

    void saveAudioDeviceState (const juce::XmlElement* state);
    std::unique_ptr<juce::XmlElement> loadAudioDeviceState();

private:
    AppSettings() = default;

    juce::ApplicationProperties properties;
    bool storageConfigured = false;

    JUCE_DECLARE_NON_COPYABLE (AppSettings)
};
