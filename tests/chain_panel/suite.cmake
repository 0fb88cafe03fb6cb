# The chain panels off screen: no display needed.
set(SUITE_FIXTURES)
set(SUITE_LIBRARIES velloran_window)
