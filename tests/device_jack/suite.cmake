# The device controller against the JACK dummy server the harness starts.
set(SUITE_FIXTURES jack)
