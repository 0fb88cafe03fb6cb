# The engine as the callback of a JACK device on the dummy server the harness starts,
# fed and heard by a JACK client of the test's own.
set(SUITE_FIXTURES jack)
set(SUITE_LIBRARIES PkgConfig::VELLORAN_JACK)
