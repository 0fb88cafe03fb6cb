# The main component off screen: layout, panels, shut-down and the keyboard; no display.
set(SUITE_FIXTURES)
set(SUITE_LIBRARIES velloran_window)
