#pragma once

// Where view tests leave what a person should look at: PNGs in the build's render folder
// (VELLORAN_RENDER_DIR, which every test program is given).
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

namespace testenv
{
inline void saveRender (const juce::Image& image, const juce::String& name)
{
    const juce::File folder (VELLORAN_RENDER_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace testenv
