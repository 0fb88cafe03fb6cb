#include "engine/AppSettings.h"

#include "engine/FileReplacement.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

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
constexpr int defaultBeatsPerBar = 4;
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
    // The framework's own save (a temporary file renamed over the old one) would give the
    // file the umask's bits and replace a read-only one: the store saves it itself.
    options.doNotSave = true;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

// A hand edit is taken as a number only when it is one: optional sign, digits with an
// optional fraction, an optional exponent. Anything else reads as the key's default,
// where the framework would read 0 and give a 0 BPM tempo or a transparent colour.
bool isNumber (const juce::String& value)
{
    const auto trimmed = value.trim();
    auto text = trimmed.getCharPointer();
    if (*text == '+' || *text == '-')
        ++text;

    int digits = 0;
    while (text.isDigit())
        ++digits, ++text;
    if (*text == '.')
        for (++text; text.isDigit(); ++text)
            ++digits;
    if (digits == 0)
        return false;

    if (*text == 'e' || *text == 'E')
    {
        ++text;
        if (*text == '+' || *text == '-')
            ++text;
        if (! text.isDigit())
            return false;
        while (text.isDigit())
            ++text;
    }
    return text.isEmpty();
}

int readInt (const juce::PropertiesFile& file, juce::StringRef key, int fallback)
{
    const auto text = file.getValue (key);
    return isNumber (text) ? text.getIntValue() : fallback;
}

double readDouble (const juce::PropertiesFile& file, juce::StringRef key, double fallback)
{
    const auto text = file.getValue (key);
    return isNumber (text) ? text.getDoubleValue() : fallback;
}

bool readBool (const juce::PropertiesFile& file, juce::StringRef key, bool fallback)
{
    const auto text = file.getValue (key);
    return isNumber (text) ? text.getIntValue() != 0 : fallback;
}

// Keeps a settings file that could not be read beside it, before a save can replace it,
// under a name that says so and that no earlier kept copy has: a hard link where the file
// system has them, else a copy. False when neither works.
bool keepUnreadableFile (const juce::File& file)
{
    constexpr int mostKeptCopies = 1000;
    for (int number = 1; number <= mostKeptCopies; ++number)
    {
        const auto keptName = file.getFileName() + (number > 1 ? "." + juce::String (number) : juce::String()) + ".unreadable";
        const auto keptFullPath = file.getSiblingFile (keptName).getFullPathName();
        const auto* keptPath = keptFullPath.toRawUTF8();
        if (::link (file.getFullPathName().toRawUTF8(), keptPath) == 0)
            return true;
        if (errno == EEXIST)
            continue;

        const auto descriptor = ::open (keptPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (descriptor < 0)
        {
            if (errno == EEXIST)
                continue;
            return false;
        }

        juce::MemoryBlock contents;
        const auto copied = file.loadFileAsData (contents)
                            && ::write (descriptor, contents.getData(), contents.getSize()) == (ssize_t) contents.getSize()
                            && ::fsync (descriptor) == 0;
        ::close (descriptor);
        if (! copied)
            ::unlink (keptPath);
        return copied;
    }
    return false;
}

// The document a properties file of the framework writes for these values, so that it
// reads the file back as its own: one VALUE per key, in the order kept, with a value that
// reads as XML stored as that element and any other as the "val" attribute.
juce::XmlElement settingsDocument (const juce::StringPairArray& values)
{
    juce::XmlElement document ("PROPERTIES");
    for (int index = 0; index < values.size(); ++index)
    {
        auto* entry = document.createNewChildElement ("VALUE");
        entry->setAttribute ("name", values.getAllKeys()[index]);
        const auto& value = values.getAllValues()[index];
        if (auto element = juce::parseXML (value))
            entry->addChildElement (element.release());
        else
            entry->setAttribute ("val", value);
    }
    return document;
}

// Writes the values to the settings file as the one file-replacement path replaces any
// file. False when nothing was put in place: no folder, a full disk, a file the user
// made read-only.
bool saveSettingsFile (const juce::File& file, const juce::StringPairArray& values)
{
    if (! file.getParentDirectory().createDirectory())
        return false;

    FileReplacement replacement (file);
    bool failed = false;
    {
        auto stream = replacement.createOutputStream (failed);
        if (stream == nullptr)
            return false;
        settingsDocument (values).writeTo (*stream, {});
    }
    return ! failed && replacement.commit() == FileReplacement::Status::ready;
}

// Every copy of the program holds this lock on the settings folder while it writes: it
// reads the file again, sets its values and saves, and no other copy saves in between.
// The system drops the lock of a copy that ends. A copy holding it for too long is not
// waited for: the write goes ahead rather than stall the program.
class SettingsFolderLock
{
public:
    explicit SettingsFolderLock (const juce::File& folder)
    {
        folder.createDirectory();
        descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor < 0)
            return;

        constexpr int pollMs = 2, longestWaitMs = 3000;
        for (int waited = 0; ::flock (descriptor, LOCK_EX | LOCK_NB) != 0; waited += pollMs)
        {
            if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= longestWaitMs)
                break;
            juce::Thread::sleep (pollMs);
        }
    }

    ~SettingsFolderLock()
    {
        if (descriptor >= 0)
            ::close (descriptor); // releases the lock
    }

private:
    int descriptor = -1;

    JUCE_DECLARE_NON_COPYABLE (SettingsFolderLock)
};

const char* exportChoiceKey (ExportChoice choice) noexcept
{
    switch (choice)
    {
        case ExportChoice::format:     return exportFormatIdKey;
        case ExportChoice::sampleRate: return exportSampleRateKey;
        case ExportChoice::bitDepth:   return exportBitDepthKey;
        case ExportChoice::tail:       return exportTailSecondsKey;
    }
    return exportFormatIdKey;
}

juce::var exportChoiceValue (ExportChoice choice, const ExportSettings& settings)
{
    switch (choice)
    {
        case ExportChoice::format:     return settings.formatId;
        case ExportChoice::sampleRate: return settings.sampleRate;
        case ExportChoice::bitDepth:   return settings.bitDepth;
        case ExportChoice::tail:       return settings.tailSeconds;
    }
    return {};
}

// Generic writes are normalised by key as well, so a value reaches the file in the
// same form whichever setter wrote it.
juce::var normaliseValue (const juce::String& key, const juce::var& value)
{
    if (key == defaultBpmKey)
        return std::clamp (static_cast<int> (value), (int) lowestTempoBpm, (int) highestTempoBpm);

    if (key == defaultBeatsPerBarKey)
        return std::clamp (static_cast<int> (value), fewestBeatsPerBar, mostBeatsPerBar);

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

// The settings file while it is open. It is one of JUCE's objects deleted at shut-down, so
// the file is saved and closed while JUCE is alive, whether or not flush() came first.
class AppSettings::OpenFile final : private juce::DeletedAtShutdown
{
public:
    explicit OpenFile (AppSettings& owner) : store (owner) {}

    ~OpenFile() override
    {
        saveIfNeeded();
        file.reset();
        store.fileClosed (this);
    }

    // Read on first use. A symbolic link is followed, so that a save replaces the file it
    // names and the link stays.
    juce::PropertiesFile* get()
    {
        if (file == nullptr)
        {
            const auto real = followSymbolicLinks (getSettingsFile());
            auto options = makeStorageOptions();
            file = std::make_unique<juce::PropertiesFile> (real, options);

            // What a damaged file still holds is the user's: never replaced without a kept copy.
            if (! file->isValidFile() && real.existsAsFile() && ! keepUnreadable (real))
                mayBeReplaced = false;
        }
        return file.get();
    }

    // Saves the values in memory when any changed since the last save. False when they
    // stay unsaved: the file may not be replaced, or the save failed.
    bool saveIfNeeded()
    {
        if (file == nullptr || ! file->needsToBeSaved())
            return true;
        if (! mayBeReplaced || ! saveSettingsFile (file->getFile(), file->getAllProperties()))
            return false;
        file->setNeedsToBeSaved (false);
        return true;
    }

    // Before a write, under the folder lock: the values another copy of the program saved
    // since this one read the file replace those in memory, since a save writes all of
    // them. A file that is gone leaves memory as it is; one that no longer reads is kept
    // aside first, as at the first read. False when the file must not be replaced.
    bool rereadBeforeWrite()
    {
        auto* current = get();
        if (current == nullptr || ! mayBeReplaced)
            return false;

        const auto real = current->getFile();
        if (! real.existsAsFile())
            return true;

        juce::PropertiesFile onDisk (real, makeStorageOptions());
        if (onDisk.isValidFile())
        {
            current->getAllProperties() = onDisk.getAllProperties();
            current->setNeedsToBeSaved (false);
            return true;
        }
        return keepUnreadable (real);
    }

    // The process ends without JUCE's shut-down: save, but leave the file object alone,
    // since the timer machinery it would unregister from may already be gone.
    void saveAtExit() { saveIfNeeded(); }

private:
    // Keeps a damaged file aside once: the same damage met again before a write is the
    // copy already kept.
    bool keepUnreadable (const juce::File& real)
    {
        juce::MemoryBlock contents;
        real.loadFileAsData (contents);
        // (The framework's own comparison passes null to memcmp for empty blocks.)
        if (keptDamage.has_value() && keptDamage->getSize() == contents.getSize()
            && (contents.isEmpty() || std::memcmp (keptDamage->getData(), contents.getData(), contents.getSize()) == 0))
            return true;
        if (! keepUnreadableFile (real))
            return false;
        keptDamage = std::move (contents);
        return true;
    }

    AppSettings& store;
    std::unique_ptr<juce::PropertiesFile> file;
    std::optional<juce::MemoryBlock> keptDamage;
    bool mayBeReplaced = true; // false: damaged, and no copy of it could be kept
};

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

AppSettings::~AppSettings()
{
    if (openFile != nullptr)
        openFile->saveAtExit();
}

void AppSettings::fileClosed (OpenFile* closed) noexcept
{
    if (openFile == closed)
    {
        openFile = nullptr;
        storageConfigured = false;
    }
}

void AppSettings::configureStorage()
{
    if (storageConfigured)
        return;

    openFile = new OpenFile (*this);
    storageConfigured = true;
}

juce::PropertiesFile* AppSettings::getPropertiesFile()
{
    if (! storageConfigured || openFile == nullptr)
        return nullptr;

    return openFile->get();
}

void AppSettings::setValue (const juce::String& key, const juce::var& value)
{
    juce::NamedValueSet values;
    values.set (key, normaliseValue (key, value));
    write (values);
}

void AppSettings::write (const juce::NamedValueSet& values)
{
    auto* file = getPropertiesFile();
    if (file == nullptr)
        return;

    for (const auto& value : values)
        unsavedValues.set (value.name, value.value);

    {
        const SettingsFolderLock lock (file->getFile().getParentDirectory());
        const auto mayReplace = openFile->rereadBeforeWrite();
        for (const auto& value : unsavedValues)
            file->setValue (value.name.toString(), value.value);

        // Saved at once: an unchanged value leaves the file alone, but listeners still hear
        // of the write. Values not saved are set again at the next write.
        if (! mayReplace)
            file->setNeedsToBeSaved (false);
        else if (openFile->saveIfNeeded())
            unsavedValues.clear();
    }
    sendChangeMessage();
}

void AppSettings::flush()
{
    if (! storageConfigured)
        return;

    delete openFile; // saves and closes; tells the store it is no longer configured
}

juce::File AppSettings::getSettingsFile()
{
   #if JUCE_LINUX || JUCE_BSD
    // The XDG convention, which JUCE reads only from a file of its own: an absolute
    // $XDG_CONFIG_HOME, else the configuration folder in the user's home.
    const auto* configHome = std::getenv ("XDG_CONFIG_HOME");
    const auto folder = configHome != nullptr && configHome[0] == '/'
                            ? juce::File (juce::CharPointer_UTF8 (configHome))
                            : juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    return folder.getChildFile (appName).getChildFile (juce::String (appName) + ".settings");
   #else
    return makeStorageOptions().getDefaultFile();
   #endif
}

int AppSettings::getDefaultBpm()
{
    auto* file = getPropertiesFile();
    return file != nullptr ? readInt (*file, defaultBpmKey, defaultBpm) : defaultBpm;
}

void AppSettings::setDefaultBpm (int bpm)
{
    setValue (defaultBpmKey, bpm);
}

int AppSettings::getDefaultBeatsPerBar()
{
    auto* file = getPropertiesFile();
    return file != nullptr ? readInt (*file, defaultBeatsPerBarKey, defaultBeatsPerBar) : defaultBeatsPerBar;
}

void AppSettings::setDefaultBeatsPerBar (int beats)
{
    setValue (defaultBeatsPerBarKey, beats);
}

bool AppSettings::getDefaultMetronomeEnabled()
{
    auto* file = getPropertiesFile();
    return file != nullptr ? readBool (*file, defaultMetronomeEnabledKey, defaultMetronomeEnabled)
                           : defaultMetronomeEnabled;
}

void AppSettings::setDefaultMetronomeEnabled (bool on)
{
    setValue (defaultMetronomeEnabledKey, on);
}

bool AppSettings::getDefaultCountInEnabled()
{
    auto* file = getPropertiesFile();
    return file != nullptr ? readBool (*file, defaultCountInEnabledKey, defaultCountInEnabled)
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
    settings.formatId = readInt (*file, exportFormatIdKey, defaults.formatId);
    settings.sampleRate = readDouble (*file, exportSampleRateKey, defaults.sampleRate);
    settings.bitDepth = readInt (*file, exportBitDepthKey, defaults.bitDepth);
    settings.tailSeconds = readDouble (*file, exportTailSecondsKey, defaults.tailSeconds);
    return settings;
}

void AppSettings::setExportSettings (const ExportSettings& settings)
{
    const auto stored = normalised (settings);
    juce::NamedValueSet values;
    for (const auto choice : { ExportChoice::format, ExportChoice::sampleRate, ExportChoice::bitDepth, ExportChoice::tail })
        values.set (exportChoiceKey (choice), exportChoiceValue (choice, stored));
    write (values);
}

void AppSettings::setExportChoice (ExportChoice choice, const ExportSettings& settings)
{
    juce::NamedValueSet values;
    values.set (exportChoiceKey (choice), exportChoiceValue (choice, normalised (settings)));
    write (values);
}

ExportSettings AppSettings::normalised (const ExportSettings& settings)
{
    const ExportSettings defaults;
    const auto listedOr = [] (auto value, const auto& list, auto fallback)
    { return std::find (list.begin(), list.end(), value) != list.end() ? value : fallback; };

    ExportSettings result;
    result.formatId = storedFormatId (storedExportFormat (settings.formatId));
    // A rate within 1 Hz of a listed one is that rate, as a device's 47999.5 Hz is 48 kHz.
    result.sampleRate = defaults.sampleRate;
    for (const auto listed : exportSampleRates)
        if (std::abs (settings.sampleRate - listed) < 1.0)
            result.sampleRate = listed;
    result.bitDepth = listedOr (settings.bitDepth, exportBitDepths, defaults.bitDepth);
    result.tailSeconds = listedOr (settings.tailSeconds, exportTailSeconds, defaults.tailSeconds);
    return result;
}

uint32_t AppSettings::getTrackColourArgb (int track)
{
    const auto index = clampTrack (track);
    const auto fallback = defaultTrackColours[static_cast<size_t> (index)];

    auto* file = getPropertiesFile();
    if (file == nullptr)
        return fallback;

    return static_cast<uint32_t> (readInt (*file, getTrackColourKey (index), static_cast<int32_t> (fallback)));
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
