# Real top-level windows on the harness's display, under its window manager.
set(SUITE_FIXTURES display)
set(SUITE_LIBRARIES velloran_window)
