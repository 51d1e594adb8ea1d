# Compiler settings every target of the project shares.

set(GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")

function(viewer_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Werror)
endfunction()

if(CMAKE_CROSSCOMPILING)
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
  # No MinGW runtime DLL may be needed beside a program: a self-playing backup is
  # a single copied executable. The 2 GiB user address space is too tight for
  # twenty decoders and their rings.
  add_link_options(-static -Wl,--large-address-aware)
else()
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

# Test programs are GoogleTest executables; each case becomes a ctest test.
include(GoogleTest)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)

# viewer_add_gtest(name SOURCES ... LIBS ... [FIXTURES f] [LABELS l] [DISPLAY]
#                  [PREFIX p] [FILTER f] [ENVIRONMENT "VAR=value"])
# builds a test program and registers its cases. viewer_discover_gtest takes
# the same options but SOURCES and LIBS and registers an existing program's
# cases once more (for example under another prefix and environment).
function(viewer_add_gtest name)
  cmake_parse_arguments(ARG "DISPLAY" "PREFIX;FILTER;ENVIRONMENT" "SOURCES;LIBS;FIXTURES;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_DISPLAY)
    # Windows that must be shown run on the test command's Xvfb.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${CMAKE_CROSSCOMPILING_EMULATOR};--display")
  endif()
  if(CMAKE_CROSSCOMPILING)
    # The Windows programs' own main: see tests/support/thread_start.h.
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} viewer_test_main)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  viewer_warnings(${name})
  # Hand every option but SOURCES and LIBS on.
  set(options)
  if(ARG_DISPLAY)
    list(APPEND options DISPLAY)
  endif()
  foreach(option PREFIX FILTER ENVIRONMENT FIXTURES LABELS)
    if(ARG_${option})
      list(APPEND options ${option} "${ARG_${option}}")
    endif()
  endforeach()
  viewer_discover_gtest(${name} ${options})
endfunction()

function(viewer_discover_gtest name)
  cmake_parse_arguments(ARG "DISPLAY" "PREFIX;FILTER;ENVIRONMENT" "FIXTURES;LABELS" ${ARGN})
  # Discovery must run at test time: at build time it would start Wine
  # outside the private prefix.
  # One variable: a list here would be split into separate properties.
  if(NOT ARG_ENVIRONMENT)
    set(ARG_ENVIRONMENT "VIEWER_TEST_DATA=${CMAKE_BINARY_DIR}")
  endif()
  set(props ENVIRONMENT "${ARG_ENVIRONMENT}")
  if(ARG_LABELS)
    list(APPEND props LABELS "${ARG_LABELS}")
  endif()
  if(ARG_FIXTURES)
    list(APPEND props FIXTURES_REQUIRED "${ARG_FIXTURES}")
  endif()
  if(ARG_DISPLAY)
    # A test display to itself: a window test owns the display's cursor and
    # focus. The test command has two (scripts/test_display_slot.sh).
    list(APPEND props RESOURCE_GROUPS displays:1)
  endif()
  set(options DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  if(ARG_PREFIX)
    list(APPEND options TEST_PREFIX "${ARG_PREFIX}")
  endif()
  if(ARG_FILTER)
    list(APPEND options TEST_FILTER "${ARG_FILTER}")
  endif()
  gtest_discover_tests(${name} ${options} PROPERTIES ${props})
endfunction()
