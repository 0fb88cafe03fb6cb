/*
 * Shows the four export choices in boxes and keeps them in step with the stored export settings. A
 * pick stores only the choice that changed. The store's change message then reloads every box,
 * which also brings in changes made elsewhere. Items are added before the first load, so the
 * stored ids have items to select.
 */
#include "views/settings/ExportSettingsSection.h"

#include "engine/AppSettings.h"
#include "views/settings/SettingsSection.h"

ExportSettingsSection::ExportSettingsSection()
{
    AppSettings::getInstance().addChangeListener (this);

    const auto boxes = getBoxes();
    for (auto* box : boxes.all())
        addAndMakeVisible (*box); // coloured by the look-and-feel
    boxes.addItems();
    boxes.onChoiceChanged ([this] (ExportChoice changed) { storeExportChoice (changed); });

    loadExportSettings();
}

ExportSettingsSection::~ExportSettingsSection()
{
    AppSettings::getInstance().removeChangeListener (this);
}

void ExportSettingsSection::storeExportChoice (ExportChoice changed)
{
    ExportChoices::storeChoice (changed, getBoxes().getSelectedIds());
}

void ExportSettingsSection::loadExportSettings()
{
    getBoxes().select (ExportChoices::idsForStored (AppSettings::getInstance().getExportSettings()));
}

void ExportSettingsSection::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &AppSettings::getInstance())
        loadExportSettings();
}

void ExportSettingsSection::resized()
{
    const auto grid = SettingsSection::layoutBoxGrid (getWidth());
    const auto boxes = getBoxes().all();
    // Box i takes grid slot i. Format and sample rate fill the first row and bit depth and tail
    // the second, matching the label order painted below.
    for (size_t index = 0; index < boxes.size(); ++index)
        boxes[index]->setBounds (grid.boxes[index]);
}

void ExportSettingsSection::paint (juce::Graphics& g)
{
    SettingsSection::paintFrame (g, getWidth(), getHeight(), "Export");
    SettingsSection::paintBoxLabels (g, getWidth(), { "Format", "Sample Rate", "Bit Depth", "Tail" });
}
