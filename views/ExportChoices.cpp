#include "views/ExportChoices.h"

#include "engine/AppSettings.h"

#include <span>

namespace
{
struct Choice
{
    int id;
    const char* text;
    double stored; // the stored value (for the format, the store's format id)
};

constexpr Choice formats[] = { { 1, "WAV", (double) storedFormatId (ExportFormat::wav) },
                               { 2, "AIFF", (double) storedFormatId (ExportFormat::aiff) } };
constexpr Choice rates[] = { { 1, "44.1 kHz", 44100.0 }, { 2, "48 kHz", 48000.0 } };
constexpr Choice depths[] = { { 1, "16-bit", 16.0 }, { 2, "24-bit", 24.0 } };
constexpr Choice tails[] = { { 1, "1 sec", 1.0 }, { 2, "2 sec", 2.0 }, { 3, "4 sec", 4.0 }, { 4, "8 sec", 8.0 } };

// The stored value an id stands for; an unknown id stands for `fallback`.
double storedValue (std::span<const Choice> choices, int id, double fallback)
{
    for (const auto& choice : choices)
        if (choice.id == id)
            return choice.stored;
    return fallback;
}

// The id of a value as the store keeps it (normalised, so exactly one of the items).
int idOf (std::span<const Choice> choices, double stored)
{
    for (const auto& choice : choices)
        if (choice.stored == stored)
            return choice.id;
    return 0;
}

void addItems (juce::ComboBox& box, std::span<const Choice> choices)
{
    for (const auto& choice : choices)
        box.addItem (choice.text, choice.id);
}
} // namespace

namespace ExportChoices
{
ExportChoiceIds idsForStored (const ExportSettings& stored)
{
    const auto kept = AppSettings::normalised (stored);
    return { idOf (formats, (double) kept.formatId), idOf (rates, kept.sampleRate), idOf (depths, (double) kept.bitDepth),
             idOf (tails, kept.tailSeconds) };
}

ExportSettings storedForIds (const ExportChoiceIds& ids)
{
    const ExportSettings defaults;
    ExportSettings stored;
    stored.formatId = (int) storedValue (formats, ids.format, (double) defaults.formatId);
    stored.sampleRate = storedValue (rates, ids.rate, defaults.sampleRate);
    stored.bitDepth = (int) storedValue (depths, ids.depth, (double) defaults.bitDepth);
    stored.tailSeconds = storedValue (tails, ids.tail, defaults.tailSeconds);
    return stored;
}

ExportSettings requestForIds (const ExportChoiceIds& ids)
{
    return toExportRequest (storedForIds (ids));
}

void storeChoice (ExportChoice changed, const ExportChoiceIds& ids)
{
    AppSettings::getInstance().setExportChoice (changed, storedForIds (ids));
}

ExportFormat requestFormat (const ExportSettings& request)
{
    return requestedExportFormat (request.formatId);
}

juce::String formatName (ExportFormat format)
{
    for (const auto& choice : formats)
        if (choice.stored == (double) storedFormatId (format))
            return choice.text;
    return {};
}

juce::String fileExtension (ExportFormat format)
{
    return format == ExportFormat::aiff ? ".aiff" : ".wav";
}

void Boxes::addItems() const
{
    ::addItems (format, formats);
    ::addItems (rate, rates);
    ::addItems (depth, depths);
    ::addItems (tail, tails);
}

ExportChoiceIds Boxes::getSelectedIds() const
{
    return { format.getSelectedId(), rate.getSelectedId(), depth.getSelectedId(), tail.getSelectedId() };
}

void Boxes::select (const ExportChoiceIds& ids) const
{
    format.setSelectedId (ids.format, juce::dontSendNotification);
    rate.setSelectedId (ids.rate, juce::dontSendNotification);
    depth.setSelectedId (ids.depth, juce::dontSendNotification);
    tail.setSelectedId (ids.tail, juce::dontSendNotification);
}

void Boxes::onChoiceChanged (const std::function<void (ExportChoice)>& changed) const
{
    format.onChange = [changed] { changed (ExportChoice::format); };
    rate.onChange = [changed] { changed (ExportChoice::sampleRate); };
    depth.onChange = [changed] { changed (ExportChoice::bitDepth); };
    tail.onChange = [changed] { changed (ExportChoice::tail); };
}
} // namespace ExportChoices
