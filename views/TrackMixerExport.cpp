// The EXPORT block: the settings it shares with the store, the save dialog, the render and
// its result.
#include "views/TrackMixerPanel.h"

#include "engine/AppSettings.h"
#include "engine/SampleRateText.h"
#include "engine/TapeEngine.h"

#include <cmath>

void TrackMixerPanel::storeExportChoice (ExportChoice changed)
{
    // The store answers with a change message, which loads what it holds now back.
    ExportChoices::storeChoice (changed, getExportBoxes().getSelectedIds());
}

void TrackMixerPanel::loadExportSettings()
{
    getExportBoxes().select (ExportChoices::idsForStored (AppSettings::getInstance().getExportSettings()));
}

ExportSettings TrackMixerPanel::getExportRequest()
{
    return ExportChoices::requestForIds (getExportBoxes().getSelectedIds());
}

void TrackMixerPanel::launchExportChooser()
{
    // Fixed now: a box changed while the dialog is open does not change this export.
    const auto request = getExportRequest();
    const auto extension = ExportChoices::fileExtension (ExportChoices::requestFormat (request));

    // JUCE runs zenity or kdialog for the native dialog, or shows its own where neither is
    // installed; each is asked to warn before the user picks a file that exists.
    fileChooser = std::make_unique<juce::FileChooser> ("Export Mix", juce::File(), "*" + extension, true);
    constexpr auto dialogFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                               | juce::FileBrowserComponent::warnAboutOverwriting;
    fileChooser->launchAsync (dialogFlags, [panel = SafePointer<TrackMixerPanel> (this), request] (const juce::FileChooser& chooser)
    {
        if (panel != nullptr)
            panel->runExport (chooser, request);
    });
}

void TrackMixerPanel::runExport (const juce::FileChooser& chooser, const ExportSettings& request)
{
    const auto chosen = chooser.getResult();
    if (chosen.getFullPathName().isEmpty())
        return; // cancelled: nothing to say
    exportChosenFile (chosen, request);
}

void TrackMixerPanel::exportChosenFile (const juce::File& chosen, const ExportSettings& request)
{
    const auto format = ExportChoices::requestFormat (request);
    const auto target = exportTargetFile (chosen, format);

    // The dialog warned about the name the user chose, not about the one the extension
    // made of it.
    if (target == chosen || ! target.existsAsFile())
    {
        exportTo (target, request);
        return;
    }

    const auto message = "The export adds the " + ExportChoices::formatName (format) + " extension, so the mix would be saved as \""
                       + target.getFileName() + "\", and a file of that name already exists.\n\n"
                       + "Do you want to replace it?";
    alerts.ask ("Replace Existing File?", message, "Replace", Alerts::ReturnKey::confirms,
                [panel = SafePointer<TrackMixerPanel> (this), target, request] (bool replace)
    {
        if (panel != nullptr && replace)
            panel->exportTo (target, request);
    });
}

void TrackMixerPanel::exportTo (const juce::File& target, const ExportSettings& request)
{
    // Renders the whole mix here, on the message thread; live audio keeps running.
    const auto error = engine.exportMix (target, request);
    if (error.isNotEmpty())
        alerts.show (juce::MessageBoxIconType::WarningIcon, "Export Failed", error);
    else
        alerts.show (juce::MessageBoxIconType::InfoIcon, "Export Complete", exportSuccessMessage (target, request));

    fileChooser.reset(); // may be the chooser whose completion runs this: nothing of it is used after
}

//==============================================================================
juce::File TrackMixerPanel::exportTargetFile (const juce::File& chosen, ExportFormat format)
{
    const auto extension = ExportChoices::fileExtension (format);
    const auto name = chosen.getFileName();

    // A dot at the very start begins a hidden name, not an extension.
    const auto dot = name.lastIndexOfChar ('.');
    if (dot > 0 && name.substring (dot).equalsIgnoreCase (extension))
        return chosen;

    return chosen.getSiblingFile ((dot > 0 ? name.substring (0, dot) : name) + extension);
}

juce::String TrackMixerPanel::exportSuccessMessage (const juce::File& file, const ExportSettings& request)
{
    const auto tail = request.tailSeconds;
    const auto tailText = std::round (tail) == tail ? juce::String ((juce::int64) tail) : juce::String (tail, 1);

    return "Your mix was exported successfully.\n\nFile: " + file.getFileName()
         + "\nFormat: " + ExportChoices::formatName (ExportChoices::requestFormat (request))
         + "\nSample rate: " + formatSampleRate (request.sampleRate)
         + "\nBit depth: " + juce::String (request.bitDepth)
         + "-bit\nTail: " + tailText + " sec";
}
