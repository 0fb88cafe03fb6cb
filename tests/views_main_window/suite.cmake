# The main component in the program's main window on the harness's desktop, driven by
# xdotool: keyboard focus, the settings window, the help alert and shut-down.
set(SUITE_FIXTURES display)
set(SUITE_LIBRARIES velloran_window)
