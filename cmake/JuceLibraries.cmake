# Compiles the JUCE modules the program uses into two static libraries of its own:
# an engine side that needs no display, and a GUI side on top of it.

set(VELLORAN_JUCE_MODULES_DIR "/usr/share/juce/modules" CACHE PATH
    "Folder holding the JUCE 8 modules (juce_core, juce_audio_devices, ...)")

if(NOT EXISTS "${VELLORAN_JUCE_MODULES_DIR}/juce_core/juce_core.h")
  message(FATAL_ERROR "No JUCE 8 modules in ${VELLORAN_JUCE_MODULES_DIR}: run scripts/setup.sh, "
                      "or set VELLORAN_JUCE_MODULES_DIR to a JUCE 8 modules folder.")
endif()

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
pkg_check_modules(VELLORAN_ALSA REQUIRED IMPORTED_TARGET alsa)
pkg_check_modules(VELLORAN_JACK REQUIRED IMPORTED_TARGET jack)
pkg_check_modules(VELLORAN_FONTS REQUIRED IMPORTED_TARGET freetype2 fontconfig)

# EXCLUDE_FROM_ALL: built only when something links the library.
function(velloran_juce_library target)
  cmake_parse_arguments(ARG "EXCLUDE_FROM_ALL" "" "MODULES;LINK" ${ARGN})
  set(sources)
  set(available)
  foreach(module IN LISTS ARG_MODULES)
    file(GLOB module_sources CONFIGURE_DEPENDS
         "${VELLORAN_JUCE_MODULES_DIR}/${module}/${module}*.cpp"
         "${VELLORAN_JUCE_MODULES_DIR}/${module}/${module}*.c")
    list(APPEND sources ${module_sources})
    list(APPEND available "JUCE_MODULE_AVAILABLE_${module}=1")
  endforeach()

  set(exclude)
  if(ARG_EXCLUDE_FROM_ALL)
    set(exclude EXCLUDE_FROM_ALL)
  endif()
  add_library(${target} STATIC ${exclude} ${sources})
  # JUCE's own code is not ours to warn about.
  target_compile_options(${target} PRIVATE -w)
  target_include_directories(${target} SYSTEM PUBLIC "${VELLORAN_JUCE_MODULES_DIR}")
  target_compile_definitions(${target} PUBLIC
    ${available}
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_STANDALONE_APPLICATION=1
    JUCE_INCLUDE_ZLIB_CODE=0
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_CURL=0
    JUCE_WEB_BROWSER=0
    JUCE_ALSA=1
    JUCE_JACK=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    $<$<CONFIG:Debug>:DEBUG=1 _DEBUG=1>
    $<$<NOT:$<CONFIG:Debug>>:NDEBUG=1>)
  target_link_libraries(${target} PUBLIC ${ARG_LINK})
endfunction()

velloran_juce_library(velloran_juce_engine
  MODULES juce_core juce_events juce_data_structures juce_audio_basics
          juce_audio_devices juce_audio_formats juce_dsp
  LINK Threads::Threads ${CMAKE_DL_LIBS} rt PkgConfig::VELLORAN_ALSA PkgConfig::VELLORAN_JACK ZLIB::ZLIB)

velloran_juce_library(velloran_juce_gui EXCLUDE_FROM_ALL
  MODULES juce_graphics juce_gui_basics juce_gui_extra
  LINK velloran_juce_engine PkgConfig::VELLORAN_FONTS PNG::PNG JPEG::JPEG)

# Compile options for the GUI side only (JUCE's GUI modules and the window code). The
# sanitizer build, which runs the program once to start and close it, compiles that side
# without optimisation and with line tables only: a third of the time, the same checks.
set(VELLORAN_GUI_COMPILE_OPTIONS "" CACHE STRING "Extra compile options for JUCE's GUI modules and the window code")
target_compile_options(velloran_juce_gui PRIVATE ${VELLORAN_GUI_COMPILE_OPTIONS})
