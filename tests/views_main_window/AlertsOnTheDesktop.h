#pragma once

// Alerts shown on the harness's desktop in the program's look, one table case at a time;
// whatever alert a case leaves open is closed after it.
#include "theme/AppLookAndFeel.h"
#include "support/DesktopSession.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

template <typename Case>
class AlertsOnTheDesktop : public ::testing::TestWithParam<Case>
{
public:
    void SetUp() override
    {
        ASSERT_TRUE (testenv::hasDisplay()) << "needs the harness's display";
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    }

    void TearDown() override
    {
        if (auto* open = juce::Component::getCurrentlyModalComponent())
            open->exitModalState (0);
        testenv::pumpFor (100);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    AppLookAndFeel lookAndFeel;
};
