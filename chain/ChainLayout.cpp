#include "chain/TrackControlChain.h"

#include <algorithm>

// Where the faces and their controls sit. The faces line up left to right in slot order, each
// as tall as the content; a face's controls fill its body in rows, one control family a row.

namespace
{
constexpr int panelMargin = 14;  // around the viewport, inside the panel's outline
constexpr int faceGap = 10;      // between faces, and after the input strip
constexpr int faceMargin = 10;   // between a face's edge and its body
constexpr int titleHeight = 34;  // the face's title row, with its bypass, handle and close
constexpr int rowGap = 6;
constexpr int addButtonSize = 32;

// A control's size in a column of the given width.
juce::Rectangle<int> sizeInColumn (juce::Component& control, int columnWidth)
{
    const auto room = std::max (0, columnWidth - 4);
    if (auto* slider = dynamic_cast<juce::Slider*> (&control))
    {
        if (slider->isRotary())
        {
            const auto side = std::min (56, room);
            return { side, side };
        }
        return { 18, 80 };
    }
    if (dynamic_cast<juce::TextEditor*> (&control) != nullptr)
        return { std::min (40, room), 20 };
    if (dynamic_cast<juce::TextButton*> (&control) != nullptr)
        return { std::min (56, room), 16 };
    return { std::min (68, room), 20 };
}
} // namespace

int TrackControlChain::getModuleFaceWidth (ModuleType type) noexcept
{
    switch (type)
    {
        case ModuleType::filter: return 166;
        case ModuleType::eq: return 280;
        case ModuleType::compressor: return 260;
        case ModuleType::noiseGate: return 220;
        case ModuleType::limiter: return 150;
        case ModuleType::saturation: return 140;
        case ModuleType::delay: return 214;
        case ModuleType::reverb: return 214;
        case ModuleType::chorus: return 290;
        case ModuleType::phaser: return 290;
        case ModuleType::spectrumAnalyzer: return 448;
        case ModuleType::utility: return 100;
        case ModuleType::empty:
        default: return 166;
    }
}

void TrackControlChain::resized()
{
    viewport.setBounds (panelMargin, panelMargin, std::max (0, getWidth() - 2 * panelMargin),
                        std::max (0, getHeight() - 2 * panelMargin));
    layoutModules();
}

void TrackControlChain::layoutModules()
{
    const auto height = std::max (1, viewport.getHeight());
    auto x = isTrackChain() ? inputStripWidth + faceGap : 0;

    for (int entry = 0; entry < activeCount; ++entry)
    {
        const auto width = getModuleFaceWidth (static_cast<ModuleType> (activeTypes[entry]));
        faceBounds[entry] = { x, 0, width, height };
        x += width + faceGap;
    }

    content.setSize (std::max (viewport.getWidth(), x + addButtonSize), height);

    if (isTrackChain())
    {
        const auto room = std::max (0, height - 20);
        const auto title = std::min (26, room);
        const auto box = std::min (28, room - title);
        const auto gap = std::min (6, room - title - box);
        inputSourceBox.setBounds (10, 10 + title, 100, box);
        inputGainKnob.setBounds (20, 10 + title + box + gap + 16, 80, 80);
    }

    for (auto& handle : dragHandles)
        if (handle != nullptr)
            handle->setVisible (false);

    for (int entry = 0; entry < activeCount; ++entry)
    {
        const auto slot = activeSlots[entry];
        const auto face = faceBounds[entry];
        const auto body = face.reduced (faceMargin);

        bypassButtons[slot].setBounds (face.getX() + 10, face.getY() + 14, 10, 10);
        closeButtons[slot].setBounds (body.getRight() - 18, face.getY() + 11, 18, 18);
        if (auto& handle = dragHandles[slot])
        {
            handle->setBounds (face.getX() + 24, face.getY() + 10, std::max (0, body.getWidth() - 40), 28);
            handle->setVisible (true);
        }

        const auto rows = moduleControls (slot, static_cast<ModuleType> (activeTypes[entry]));
        size_t columns = 1;
        for (const auto& row : rows)
            columns = std::max (columns, row.size());
        const auto columnWidth = body.getWidth() / (int) columns;

        auto y = body.getY() + std::min (titleHeight, body.getHeight());
        for (const auto& row : rows)
        {
            int rowHeight = 0;
            for (size_t column = 0; column < row.size(); ++column)
            {
                const auto size = sizeInColumn (*row[column], columnWidth);
                const auto centreX = body.getX() + (int) column * columnWidth + columnWidth / 2;
                row[column]->setBounds (centreX - size.getWidth() / 2, y, size.getWidth(), size.getHeight());
                rowHeight = std::max (rowHeight, size.getHeight());
            }
            y += rowHeight + rowGap;
        }
    }

    addModuleButton.setBounds (x, (height - addButtonSize) / 2, addButtonSize, addButtonSize);
}
