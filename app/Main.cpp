/*
 * Starts the JUCE application with VelloranTapeApplication as its application class.
 */
#include "app/VelloranTapeApplication.h"

START_JUCE_APPLICATION (VelloranTapeApplication)
