#pragma once

#include "theme/AppLookAndFeel.h"
#include "app/BackBufferKeeper.h"
#include "app/StrandedInputWatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The application: installs the look-and-feel and the settings file, opens the main window,
// and takes everything down in order when asked to quit. Any number of copies may run at
// once; the command line is not read. Message thread only.
class VelloranTapeApplication final : public juce::JUCEApplication
{
public:
    // The one top-level window: holds the main component, starts the audio once it is on
    // screen, gives the keyboard to the main component whenever it gets it itself, and gets
    // no smaller than the size at which the main component's layout holds.
    class MainWindow final : public juce::DocumentWindow
    {
    public:
        explicit MainWindow (const juce::String& title);

        // The title bar's close button, the window manager's close (Alt+F4) and a polite
        // close message: asks first when closing would lose a take.
        void closeButtonPressed() override;
        void focusGained (FocusChangeType) override;
        // JUCE rewrites the window manager's size hints whenever it sets the bounds.
        void moved() override;
        void resized() override;

    private:
        void closeNow();
        // Never smaller than the size at which the main component's layout holds.
        void tellWindowManagerTheSmallestSize();

        StrandedInputWatch strandedInput { *this }; // a click or key at rest is handled at once
        BackBufferKeeper backBuffers { *this };     // a menu a click at rest opens stays open

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

    VelloranTapeApplication() = default;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String&) override {}
    // Asks first, as the close button does, while the window can still lose a take.
    void systemRequestedQuit() override;

private:
    // Declared first: its colours are set before any window exists, and it outlives the window.
    AppLookAndFeel lookAndFeel;
    std::unique_ptr<MainWindow> mainWindow;
};
