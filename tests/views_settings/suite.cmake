# The settings dialog off screen: its three sections against the settings store, the
# engine and test-only device types; no display and no sound server needed.
set(SUITE_FIXTURES)
set(SUITE_LIBRARIES velloran_window)
