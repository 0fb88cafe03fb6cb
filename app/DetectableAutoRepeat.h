#pragma once

// Asks the window system to send no key releases for auto-repeat, only when a key really
// goes up: a held key then reads as held however late its repeats are handled, which a
// busy machine would otherwise turn into a release and a new press. Works on JUCE's own
// connection to the X server (the setting is per connection), once a window exists. False
// where there is no X server or it lacks the keyboard extension: the key-repeat filter
// then guesses from the releases as before.
bool useDetectableAutoRepeat();
