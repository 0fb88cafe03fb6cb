# The real program on the harness's desktop and JACK server, driven only from outside.
set(SUITE_FIXTURES display jack)
find_package(X11 REQUIRED)
set(SUITE_LIBRARIES velloran_window X11::X11)
set(SUITE_SOURCES "${CMAKE_CURRENT_LIST_DIR}/../support/program/ProgramSession.cpp")
set(SUITE_PROGRAM VelloranTape)
