# The real program's warnings, answered as a person answers them: the question before a
# close would lose a take (fed a tone by a JACK client of the test), and the alerts about
# an audio device that never opened or went away (on a JACK server of the test's own).
set(SUITE_FIXTURES display jack)
find_package(X11 REQUIRED)
set(SUITE_LIBRARIES velloran_window X11::X11 PkgConfig::VELLORAN_JACK)
set(SUITE_SOURCES "${CMAKE_CURRENT_LIST_DIR}/../support/program/ProgramSession.cpp")
set(SUITE_PROGRAM VelloranTape)
