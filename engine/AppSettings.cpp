#include "engine/AppSettings.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr const char* appName = "Velloran Tape";

constexpr const char* audioDeviceStateKey = "audioDeviceState";
constexpr const char* exportFormatIdKey = "exportFormatId";
constexpr const char* exportSampleRateKey = "exportSampleRate";
constexpr const char* exportBitDepthKey = "exportBitDepth";
constexpr const char* exportTailSecondsKey = "exportTailSeconds";
constexpr const char* defaultBpmKey = "defaultBpm";
constexpr const char* defaultBeatsPerBarKey = "defaultBeatsPerBar";
constexpr const char* defaultMetronomeEnabledKey = "defaultMetronomeEnabled";
constexpr const char* defaultCountInEnabledKey = "defaultCountInEnabled";

constexpr int defaultBpm = 120;
constexpr int minBpm = 30;
constexpr int maxBpm = 300;
constexpr int defaultBeatsPerBar = 4;
constexpr int minBeatsPerBar = 1;
constexpr int maxBeatsPerBar = 16;
constexpr bool defaultMetronomeEnabled = false;
constexpr bool defaultCountInEnabled = true;

constexpr std::array<uint32_t, 4> defaultTrackColours { 0xffff5c5cu, 0xffffb84du, 0xff5ee9c4u, 0xff5e92ffu };

int clampTrack (int track) noexcept
{
    return std::clamp (track, 0, static_cast<int> (defaultTrackColours.size()) - 1);
}

juce::PropertiesFile::Options makeStorageOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = appName;
    options.filenameSuffix = "settings";
    options.folderName = appName;
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;

   #if JUCE_LINUX || JUCE_BSD
    // On Linux JUCE puts the folder straight into the home folder; reach the user's
    // application-data folder (~/.config) through a folder name relative to home.
    options.folderName = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                             .getChildFile (appName)
                             .getRelativePathFrom (juce::File::getSpecialLocation (juce::File::userHomeDirectory));
   #endif

    return options;
}

// Generic writes are normalised by key as well, so a value reaches the file in the
// same form whichever setter wrote it.
juce::var normaliseValue (const juce::String& key, const juce::var& value)
{
    if (key == defaultBpmKey)
        return std::clamp (static_cast<int> (value), minBpm, maxBpm);

    if (key == defaultBeatsPerBarKey)
        return std::clamp (static_cast<int> (value), minBeatsPerBar, maxBeatsPerBar);

    if (key == exportFormatIdKey || key == exportSampleRateKey || key == exportBitDepthKey
        || key == exportTailSecondsKey)
    {
        ExportSettings one;
        if (key == exportFormatIdKey)   one.formatId = static_cast<int> (value);
        if (key == exportSampleRateKey) one.sampleRate = static_cast<double> (value);
        if (key == exportBitDepthKey)   one.bitDepth = static_cast<int> (value);
        if (key == exportTailSecondsKey) one.tailSeconds = static_cast<double> (value);

        const auto stored = AppSettings::normalised (one);
        if (key == exportFormatIdKey)   return stored.formatId;
        if (key == exportSampleRateKey) return stored.sampleRate;
        if (key == exportBitDepthKey)   return stored.bitDepth;
        return stored.tailSeconds;
    }

    return value;
}
} // namespace

AppSettings& AppSettings::getInstance()
{
    // The properties file saves what is left unsaved when the instance is destroyed at exit,
    // which builds XML and a temporary file: the statics that needs are made first, so they
    // are destroyed after the instance.
    juce::StringPool::getGlobalPool();
    juce::Random::getSystemRandom();

    static AppSettings instance;
    return instance;
}

AppSettings::~AppSettings() = default;

void AppSettings::configureStorage()
{
    if (storageConfigured)
        return;

    properties.setStorageParameters (makeStorageOptions());
    storageConfigured = true;
}

juce::PropertiesFile* AppSettings::getPropertiesFile()
{
    if (! storageConfigured)
        return nullptr;

    return properties.getUserSettings();
}

void AppSettings::setValue (const juce::String& key, const juce::var& value)
{
    const auto stored = normaliseValue (key, value);

    auto* file = getPropertiesFile();
    if (file == nullptr)
        return;

    file->setValue (key, stored);
    // Saved at once: an unchanged value leaves the file alone, but listeners still hear of the write.
    file->saveIfNeeded();
    sendChangeMessage();
}

void AppSettings::flush()
{
    if (! storageConfigured)
        return;

    properties.saveIfNeeded();
    storageConfigured = false;
}

juce::File AppSettings::getSettingsFile()
{
    return makeStorageOptions().getDefaultFile();
}

int AppSettings::getDefaultBpm()
{
    auto* file = getPropertiesFile();
    return file != nullptr ? file->getIntValue (defaultBpmKey, defaultBpm) : defaultBpm;
}

void AppSettings::setDefaultBpm (int bpm)
{
    setValue (defaultBpmKey, bpm);
}

int AppSettings::getDefaultBeatsPerBar()
{
    auto* file = getPropertiesFile();
    return file != nullptr ? file->getIntValue (defaultBeatsPerBarKey, defaultBeatsPerBar) : defaultBeatsPerBar;
}

void AppSettings::setDefaultBeatsPerBar (int beats)
{
    setValue (defaultBeatsPerBarKey, beats);
}

bool AppSettings::getDefaultMetronomeEnabled()
{
    auto* file = getPropertiesFile();
    return file != nullptr ? file->getBoolValue (defaultMetronomeEnabledKey, defaultMetronomeEnabled)
                           : defaultMetronomeEnabled;
}

void AppSettings::setDefaultMetronomeEnabled (bool on)
{
    setValue (defaultMetronomeEnabledKey, on);
}

bool AppSettings::getDefaultCountInEnabled()
{
    auto* file = getPropertiesFile();
    return file != nullptr ? file->getBoolValue (defaultCountInEnabledKey, defaultCountInEnabled)
                           : defaultCountInEnabled;
}

void AppSettings::setDefaultCountInEnabled (bool on)
{
    setValue (defaultCountInEnabledKey, on);
}

ExportSettings AppSettings::getExportSettings()
{
    const ExportSettings defaults;
    auto* file = getPropertiesFile();
    if (file == nullptr)
        return defaults;

    ExportSettings settings;
    settings.formatId = file->getIntValue (exportFormatIdKey, defaults.formatId);
    settings.sampleRate = file->getDoubleValue (exportSampleRateKey, defaults.sampleRate);
    settings.bitDepth = file->getIntValue (exportBitDepthKey, defaults.bitDepth);
    settings.tailSeconds = file->getDoubleValue (exportTailSecondsKey, defaults.tailSeconds);
    return settings;
}

void AppSettings::setExportSettings (const ExportSettings& settings)
{
    const auto stored = normalised (settings);

    auto* file = getPropertiesFile();
    if (file == nullptr)
        return;

    file->setValue (exportFormatIdKey, stored.formatId);
    file->setValue (exportSampleRateKey, stored.sampleRate);
    file->setValue (exportBitDepthKey, stored.bitDepth);
    file->setValue (exportTailSecondsKey, stored.tailSeconds);
    file->saveIfNeeded();
    sendChangeMessage();
}

ExportSettings AppSettings::normalised (const ExportSettings& settings)
{
    ExportSettings result;
    result.formatId = settings.formatId == static_cast<int> (ExportFormat::aiff) ? static_cast<int> (ExportFormat::aiff)
                                                                                 : static_cast<int> (ExportFormat::wav);
    result.sampleRate = std::abs (settings.sampleRate - 48000.0) < 1.0 ? 48000.0 : 44100.0;
    result.bitDepth = settings.bitDepth == 16 ? 16 : 24;

    const auto tail = settings.tailSeconds;
    result.tailSeconds = (tail == 1.0 || tail == 2.0 || tail == 4.0 || tail == 8.0) ? tail : 2.0;
    return result;
}

uint32_t AppSettings::getTrackColourArgb (int track)
{
    const auto index = clampTrack (track);
    const auto fallback = defaultTrackColours[static_cast<size_t> (index)];

    auto* file = getPropertiesFile();
    if (file == nullptr)
        return fallback;

    return static_cast<uint32_t> (file->getIntValue (getTrackColourKey (index), static_cast<int32_t> (fallback)));
}

void AppSettings::setTrackColourArgb (int track, uint32_t argb)
{
    // A bad index would otherwise leave a stray key in the file.
    if (track != clampTrack (track))
        return;

    setValue (getTrackColourKey (track), static_cast<int32_t> (argb));
}

uint32_t AppSettings::getDefaultTrackColourArgb (int track)
{
    return defaultTrackColours[static_cast<size_t> (clampTrack (track))];
}

juce::String AppSettings::getTrackColourKey (int track)
{
    return "trackColour" + juce::String (track);
}

void AppSettings::saveAudioDeviceState (const juce::XmlElement* state)
{
    setValue (audioDeviceStateKey, state != nullptr ? state->toString() : juce::String());
}

std::unique_ptr<juce::XmlElement> AppSettings::loadAudioDeviceState()
{
    auto* file = getPropertiesFile();
    if (file == nullptr)
        return nullptr;

    const auto text = file->getValue (audioDeviceStateKey);
    if (text.isEmpty())
        return nullptr;

    return juce::parseXML (text);
}
