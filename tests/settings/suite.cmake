# Another copy of the program's settings store, started by the tests as a process of its own.
add_executable(settings_another_copy "${CMAKE_CURRENT_LIST_DIR}/another-copy/AnotherCopy.cpp")
target_link_libraries(settings_another_copy PRIVATE velloran_engine velloran_warnings)
set(SUITE_PROGRAM settings_another_copy)
