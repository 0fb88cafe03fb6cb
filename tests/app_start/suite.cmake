# One start and close of the real program on the harness's desktop and JACK server; the
# sanitizer build runs it too.
set(SUITE_FIXTURES display jack)
find_package(X11 REQUIRED)
set(SUITE_LIBRARIES velloran_window X11::X11)
set(SUITE_SOURCES "${CMAKE_CURRENT_LIST_DIR}/../support/program/ProgramSession.cpp")
set(SUITE_PROGRAM VelloranTape)
