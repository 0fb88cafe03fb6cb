#pragma once

#include "engine/EngineTypes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

// The four export choices (format, sample rate, bit depth, tail) as combo boxes show them,
// in one place for every view that edits them: the mixer's export block and the settings
// dialog's export section. Three codings meet here: the combo boxes' item ids, the stored
// export settings (format 1 WAV, 2 AIFF) and the request for TapeEngine::exportMix
// (format 1 AIFF, 0 WAV). Message thread (the boxes); the mappings are pure.
struct ExportChoiceIds
{
    int format = 0, rate = 0, depth = 0, tail = 0; // 0: nothing selected

    bool operator== (const ExportChoiceIds&) const = default;
};

namespace ExportChoices
{
// The ids the stored settings select. What the store would not keep (a hand-edited
// format 5, a rate of 47999.5, a tail of 3) selects what the store would make of it.
ExportChoiceIds idsForStored (const ExportSettings& stored);

// The stored settings the ids stand for; an id that is no item (0: nothing selected)
// stands for the stored default of its choice.
ExportSettings storedForIds (const ExportChoiceIds& ids);

// The request for TapeEngine::exportMix the ids stand for.
ExportSettings requestForIds (const ExportChoiceIds& ids);

// Stores the one choice the user changed, as the ids show it, and none of the others: they
// may be older than what another copy of the program stored since.
void storeChoice (ExportChoice changed, const ExportChoiceIds& ids);

// The format of a request (the engine's conversion), its name ("WAV", "AIFF") and its file
// extension (".wav", ".aiff").
ExportFormat requestFormat (const ExportSettings& request);
juce::String formatName (ExportFormat format);
juce::String fileExtension (ExportFormat format);

// The four boxes of one view, filled, read and set together.
struct Boxes
{
    juce::ComboBox& format;
    juce::ComboBox& rate;
    juce::ComboBox& depth;
    juce::ComboBox& tail;

    std::array<juce::ComboBox*, 4> all() const { return { &format, &rate, &depth, &tail }; }

    // Adds the items of each choice, in the order the ids count.
    void addItems() const;
    ExportChoiceIds getSelectedIds() const;
    // Selects without notification, so that showing stored settings never stores them.
    void select (const ExportChoiceIds& ids) const;
    // A pick in a box calls `changed` with the choice that box holds.
    void onChoiceChanged (const std::function<void (ExportChoice)>& changed) const;
};
} // namespace ExportChoices
