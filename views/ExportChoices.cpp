/*
 * Maps the combo boxes' item ids to stored export settings and back, through four lists built once
 * from the engine's arrays. Each list pairs an item's text with its stored value as a double, and
 * an id is the item's position plus one. Turning stored settings into ids normalises them first,
 * so each value matches one item exactly. Turning ids into settings falls back to the defaults for
 * an id that is no item. Boxes fills and selects the combo boxes from the same lists, so the ids
 * shown and the ids mapped agree.
 */
#include "views/ExportChoices.h"

#include "engine/AppSettings.h"
#include "engine/SampleRateText.h"

#include <vector>

namespace
{
// One item of a box: its text and the stored value it stands for (for the format, the
// store's format id). Item ids count from 1 in the order of the engine's lists.
struct Choice
{
    juce::String text;
    // A double for every choice: format ids and bit depths are cast back to int, while rates and
    // tails stay double.
    double stored;
};

template <typename Value, size_t count, typename Text>
std::vector<Choice> choicesOf (const std::array<Value, count>& kept, Text text)
{
    std::vector<Choice> choices;
    // One item per element, in the array's order, which fixes the ids: the first element is id 1.
    for (const auto value : kept)
        choices.push_back ({ text (value), (double) value });
    return choices;
}

// Made on first use, so no text is built before the program runs.
const std::vector<Choice>& formats()
{
    static const auto choices = [] {
        std::vector<Choice> list;
        for (const auto format : exportFormats)
            list.push_back ({ ExportChoices::formatName (format), (double) storedFormatId (format) });
        return list;
    }();
    return choices;
}

const std::vector<Choice>& rates()
{
    static const auto choices = choicesOf (exportSampleRates, formatSampleRate);
    return choices;
}

const std::vector<Choice>& depths()
{
    static const auto choices = choicesOf (exportBitDepths, [] (int bits) { return juce::String (bits) + "-bit"; });
    return choices;
}

const std::vector<Choice>& tails()
{
    static const auto choices = choicesOf (exportTailSeconds, [] (double seconds) { return juce::String ((int) seconds) + " sec"; });
    return choices;
}

// The stored value an id stands for; an unknown id stands for `fallback`.
double storedValue (const std::vector<Choice>& choices, int id, double fallback)
{
    // Id 1 reads index 0; id 0 (nothing selected) or any id past the list gives the fallback.
    return id >= 1 && id <= (int) choices.size() ? choices[(size_t) id - 1].stored : fallback;
}

// The id of a value as the store keeps it (normalised, so exactly one of the items).
int idOf (const std::vector<Choice>& choices, double stored)
{
    for (size_t index = 0; index < choices.size(); ++index)
        if (choices[index].stored == stored)
            return (int) index + 1;
    return 0;
}

void addItems (juce::ComboBox& box, const std::vector<Choice>& choices)
{
    for (size_t index = 0; index < choices.size(); ++index)
        box.addItem (choices[index].text, (int) index + 1);
}
} // namespace

namespace ExportChoices
{
ExportChoiceIds idsForStored (const ExportSettings& stored)
{
    const auto kept = AppSettings::normalised (stored);
    return { idOf (formats(), (double) kept.formatId), idOf (rates(), kept.sampleRate), idOf (depths(), (double) kept.bitDepth),
             idOf (tails(), kept.tailSeconds) };
}

ExportSettings storedForIds (const ExportChoiceIds& ids)
{
    // A default-constructed ExportSettings supplies the fallback for each choice.
    const ExportSettings defaults;
    ExportSettings stored;
    stored.formatId = (int) storedValue (formats(), ids.format, (double) defaults.formatId);
    stored.sampleRate = storedValue (rates(), ids.rate, defaults.sampleRate);
    stored.bitDepth = (int) storedValue (depths(), ids.depth, (double) defaults.bitDepth);
    stored.tailSeconds = storedValue (tails(), ids.tail, defaults.tailSeconds);
    return stored;
}

ExportSettings requestForIds (const ExportChoiceIds& ids)
{
    return toExportRequest (storedForIds (ids));
}

void storeChoice (ExportChoice changed, const ExportChoiceIds& ids)
{
    // All four fields are built from the ids, but the store is told which one changed.
    AppSettings::getInstance().setExportChoice (changed, storedForIds (ids));
}

ExportFormat requestFormat (const ExportSettings& request)
{
    return requestedExportFormat (request.formatId);
}

juce::String formatName (ExportFormat format)
{
    return format == ExportFormat::aiff ? "AIFF" : "WAV";
}

juce::String fileExtension (ExportFormat format)
{
    return format == ExportFormat::aiff ? ".aiff" : ".wav";
}

void Boxes::addItems() const
{
    ::addItems (format, formats());
    ::addItems (rate, rates());
    ::addItems (depth, depths());
    ::addItems (tail, tails());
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
    // Each box reports its own choice. A later call replaces these handlers, because onChange is
    // assigned rather than added to.
    format.onChange = [changed] { changed (ExportChoice::format); };
    rate.onChange = [changed] { changed (ExportChoice::sampleRate); };
    depth.onChange = [changed] { changed (ExportChoice::bitDepth); };
    tail.onChange = [changed] { changed (ExportChoice::tail); };
}
} // namespace ExportChoices
