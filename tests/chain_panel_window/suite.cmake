# A chain panel in a real window on the harness's display, driven by xdotool.
set(SUITE_FIXTURES display)
set(SUITE_LIBRARIES velloran_window)
