#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class TapeEngine;

// An empty black panel that holds the place of the mixer until it is built: the main
// component lays it out and switches it as it will the real one, and it takes the same
// constructor arguments as the panel it stands for, so putting the real one in changes
// one type name.
class EmptyPanel : public juce::Component
{
public:
    explicit EmptyPanel (TapeEngine&);

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE (EmptyPanel)
};
