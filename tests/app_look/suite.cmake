# The typeface and the look-and-feel, drawn into images: no display needed.
set(SUITE_FIXTURES)
set(SUITE_LIBRARIES velloran_window)
