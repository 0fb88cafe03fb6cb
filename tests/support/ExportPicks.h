#pragma once

// A pick in one export box of a view, made after another copy of the program changed the
// other three choices in the settings file: the view stores its one choice, so the file
// keeps the other copy's three, and the view shows all four once the store's change
// message arrives. One case per box, for every view that shows the export choices.
#include "engine/AppSettings.h"
#include "support/SettingsFile.h"
#include "views/ExportChoices.h"

#include <gtest/gtest.h>

#include <functional>

namespace testenv
{
inline void expectAPickKeepsWhatAnotherCopyChose (const ExportChoices::Boxes& boxes, const std::function<void()>& deliverChange)
{
    struct Case
    {
        const char* box;
        const char* key;
        const char* otherCopysValue; // as the other copy saves it
        int pickedId;                // the same value, picked in this view
    };
    const Case cases[] { { "format", "exportFormatId", "2", 2 },
                         { "rate", "exportSampleRate", "48000.0", 2 },
                         { "depth", "exportBitDepth", "16", 1 },
                         { "tail", "exportTailSeconds", "8.0", 4 } };
    const juce::StringArray allChanged { "AIFF", "48 kHz", "16-bit", "8 sec" };

    auto& store = AppSettings::getInstance();
    for (size_t picked = 0; picked < std::size (cases); ++picked)
    {
        SCOPED_TRACE (testing::Message() << "the " << cases[picked].box << " box picked");
        store.setExportSettings ({ 1, 44100.0, 24, 2.0 });
        deliverChange();
        ASSERT_EQ (boxes.format.getText() + " " + boxes.tail.getText(), "WAV 2 sec");

        for (size_t other = 0; other < std::size (cases); ++other)
            if (other != picked)
                editSettingsFile (AppSettings::getSettingsFile(), { { cases[other].key, cases[other].otherCopysValue } });

        boxes.all()[picked]->setSelectedId (cases[picked].pickedId, juce::sendNotificationSync);

        const auto onDisk = juce::parseXML (AppSettings::getSettingsFile());
        ASSERT_NE (onDisk, nullptr);
        for (const auto& c : cases)
        {
            const auto* entry = onDisk->getChildByAttribute ("name", c.key);
            EXPECT_NE (entry, nullptr) << c.key << " is not in the file";
            if (entry != nullptr)
            {
                EXPECT_EQ (entry->getDoubleAttribute ("val"), juce::String (c.otherCopysValue).getDoubleValue()) << c.key;
            }
        }

        deliverChange();
        juce::StringArray shown;
        for (auto* box : boxes.all())
            shown.add (box->getText());
        EXPECT_EQ (shown, allChanged);
    }
}
} // namespace testenv
