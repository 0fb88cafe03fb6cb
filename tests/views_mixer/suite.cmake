# The mixer panel off screen: layout, texts, control writes, pixels and the export
# choices; no display needed.
set(SUITE_FIXTURES)
set(SUITE_LIBRARIES velloran_window)
