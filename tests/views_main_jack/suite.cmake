# The main component in its window, its audio on the harness's JACK server, fed by a JACK
# client of the test and played from the keyboard.
set(SUITE_FIXTURES display jack)
set(SUITE_LIBRARIES velloran_window PkgConfig::VELLORAN_JACK)
