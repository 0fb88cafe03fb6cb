#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The view and every parent up to its window are visible, and the window is on the desktop:
// what isShowing() tells, but without asking the window system whether the window is
// minimised, which on X is a round trip to the server, too costly for every tick.
inline bool isShownInItsWindow (const juce::Component& view)
{
    for (auto* component = &view; component != nullptr; component = component->getParentComponent())
        if (! component->isVisible())
            return false;
    return view.getTopLevelComponent()->isOnDesktop();
}

// A view's timer ticks at its own pace while the view shows and slowly while it does not
// (another tab): what it follows keeps moving, but a hidden view costs
// the message thread almost nothing. Called at the top of each tick and when the view's
// visibility changes (so a tab brought forward resumes at once); true when it shows.
inline bool keepViewTimerPace (juce::Timer& timer, const juce::Component& view, int shownPeriodMs)
{
    constexpr int hiddenPeriodMs = 250;
    const auto showing = isShownInItsWindow (view);
    if (const auto wanted = showing ? shownPeriodMs : hiddenPeriodMs; timer.getTimerInterval() != wanted)
        timer.startTimer (wanted);
    return showing;
}
