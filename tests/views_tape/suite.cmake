# The tape view off screen: layout, arithmetic, mouse and pixels; no display needed.
set(SUITE_FIXTURES)
set(SUITE_LIBRARIES velloran_window)
