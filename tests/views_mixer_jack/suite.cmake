# The mixer panel in a window on the harness's display, its engine on the harness's JACK
# server, fed by a JACK client of the test: a tone recorded and exported as a person would.
set(SUITE_FIXTURES display jack)
set(SUITE_LIBRARIES velloran_window PkgConfig::VELLORAN_JACK)
