# The mixer panel in a real window on the harness's display: the whole export through the
# save dialog (a fake zenity), driven by xdotool.
set(SUITE_FIXTURES display)
set(SUITE_LIBRARIES velloran_window)
