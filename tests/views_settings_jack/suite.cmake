# The technical settings section on the platform's own device types, with the harness's
# JACK dummy server as the working device and a JACK client of the test's own.
set(SUITE_FIXTURES jack)
set(SUITE_LIBRARIES velloran_window PkgConfig::VELLORAN_JACK)
