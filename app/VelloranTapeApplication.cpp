#include "app/VelloranTapeApplication.h"

#include "views/ApplicationInfo.h"
#include "app/DetectableAutoRepeat.h"
#include "app/WindowManagerSizeLimit.h"
#include "engine/AppSettings.h"
#include "views/MainComponent.h"
#include "views/SmallestWindow.h"

const juce::String VelloranTapeApplication::getApplicationName()
{
    return ApplicationInfo::name;
}

const juce::String VelloranTapeApplication::getApplicationVersion()
{
    return ApplicationInfo::version;
}

void VelloranTapeApplication::initialise (const juce::String&)
{
    auto& settings = AppSettings::getInstance();
    if (! settings.isStorageConfigured())
        settings.configureStorage();

    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    mainWindow = std::make_unique<MainWindow> (getApplicationName());
}

void VelloranTapeApplication::systemRequestedQuit()
{
    auto* mainComponent = mainWindow != nullptr ? dynamic_cast<MainComponent*> (mainWindow->getContentComponent()) : nullptr;
    if (mainComponent == nullptr || mainComponent->isShuttingDown())
    {
        quit();
        return;
    }

    mainComponent->requestClose ([] { quit(); });
}

void VelloranTapeApplication::shutdown()
{
    // The main component's destructor finishes what the close button began (or, after
    // a quit request of the system, does all of it).
    mainWindow = nullptr;
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    AppSettings::getInstance().flush();
}

//==============================================================================
namespace
{
constexpr int unlimitedSize = 0x3fffffff; // JUCE's own largest window size
}

VelloranTapeApplication::MainWindow::MainWindow (const juce::String& title)
    : juce::DocumentWindow (title,
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::allButtons, false)
{
    setUsingNativeTitleBar (true);
    setContentOwned (new MainComponent(), true); // the engine reads the settings file here
    setResizable (true, true);
    // Never smaller than the size at which the layout holds: JUCE keeps to it in the sizes
    // it sets itself; the window manager is told below.
    const auto smallest = smallestTidyMainComponent();
    setResizeLimits (smallest.width, smallest.height, unlimitedSize, unlimitedSize);
    if (auto* content = getContentComponent())
        setSize (content->getWidth(), content->getHeight());
    centreWithSize (getWidth(), getHeight());

    // On the desktop only now: JUCE shows a window that is already there whenever its
    // title bar or resizability changes, at the 128 x 128 the base sets, and a window
    // manager may keep that size.
    addToDesktop();
    useDetectableAutoRepeat(); // JUCE's connection to the X server is open now
    BackBufferKeeper::makeFirstBuffer (*this);
    setVisible (true);
    toFront (true);
    // JUCE writes the window's size hints anew when it first paints the window: paint it
    // now, then tell the window manager the smallest size.
    if (auto* peer = getPeer())
        peer->performAnyPendingRepaintsNow();
    tellWindowManagerTheSmallestSize();

    // The only place audio starts: after the window is on screen and every message queued
    // before has run.
    juce::MessageManager::callAsync ([window = juce::Component::SafePointer<MainWindow> (this)]
    {
        if (window != nullptr)
            if (auto* mainComponent = dynamic_cast<MainComponent*> (window->getContentComponent()))
                mainComponent->beginInitialiseAudio();
    });
}

void VelloranTapeApplication::MainWindow::closeButtonPressed()
{
    auto* mainComponent = dynamic_cast<MainComponent*> (getContentComponent());
    if (mainComponent == nullptr)
    {
        closeNow();
        return;
    }

    mainComponent->requestClose ([window = juce::Component::SafePointer<MainWindow> (this)]
    {
        if (window != nullptr)
            window->closeNow();
    });
}

void VelloranTapeApplication::MainWindow::closeNow()
{
    // Shut down before the quit is asked for: it no longer asks then.
    if (auto* mainComponent = dynamic_cast<MainComponent*> (getContentComponent()))
        mainComponent->prepareForShutdown();

    setVisible (false);
    if (auto* application = juce::JUCEApplication::getInstance())
        application->systemRequestedQuit();
}

void VelloranTapeApplication::MainWindow::moved()
{
    juce::DocumentWindow::moved();
    tellWindowManagerTheSmallestSize();
}

void VelloranTapeApplication::MainWindow::resized()
{
    juce::DocumentWindow::resized();
    tellWindowManagerTheSmallestSize();
}

void VelloranTapeApplication::MainWindow::tellWindowManagerTheSmallestSize()
{
    const auto smallest = smallestTidyMainComponent();
    tellWindowManagerSmallestSize (*this, smallest.width, smallest.height);
}

// The window system gives the keyboard to the window itself (when it first comes to the
// front, and when it comes back with nothing inside focused), where no key reaches the
// shortcuts: hand it on to the main component.
void VelloranTapeApplication::MainWindow::focusGained (FocusChangeType)
{
    if (auto* content = getContentComponent(); content != nullptr && ! isCurrentlyBlockedByAnotherModalComponent())
        content->grabKeyboardFocus();
}
