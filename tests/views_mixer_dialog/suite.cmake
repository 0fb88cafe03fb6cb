# The export on a desktop without zenity or kdialog, where JUCE shows its own save dialog.
# A program of its own: JUCE looks for a dialog program once per process.
set(SUITE_FIXTURES display)
set(SUITE_LIBRARIES velloran_window)
