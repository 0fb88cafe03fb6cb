/*
 * Reads and writes each track's colour through the settings singleton, converting between
 * juce::Colour and its packed ARGB integer.
 */
#include "theme/AppColours.h"

#include "engine/AppSettings.h"

namespace AppColours
{
juce::Colour getTrackColour (int track)
{
    return juce::Colour (AppSettings::getInstance().getTrackColourArgb (track));
}

void setTrackColour (int track, juce::Colour colour)
{
    AppSettings::getInstance().setTrackColourArgb (track, colour.getARGB());
}
} // namespace AppColours
