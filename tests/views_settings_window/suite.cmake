# The settings window over the program's main window on the harness's desktop, driven by
# xdotool: the colour chooser's call-out and what a chosen colour changes.
set(SUITE_FIXTURES display)
set(SUITE_LIBRARIES velloran_window)
