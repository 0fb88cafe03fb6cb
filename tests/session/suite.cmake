# A whole session with the real program, as a musician works: started on the harness's
# desktop and JACK server, driven by xdotool, fed and heard by a JACK client of the test.
set(SUITE_FIXTURES display jack)
find_package(X11 REQUIRED)
set(SUITE_LIBRARIES velloran_window X11::X11 PkgConfig::VELLORAN_JACK)
set(SUITE_SOURCES "${CMAKE_CURRENT_LIST_DIR}/../support/program/ProgramSession.cpp")
set(SUITE_PROGRAM VelloranTape)
