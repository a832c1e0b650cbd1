# Helpers shared by every folder's CMakeLists.

# The version every deliverable carries, set here once.
set(KORVEX_VERSION_MAJOR 5)
set(KORVEX_VERSION_MINOR 1)
set(KORVEX_VERSION_RELEASE 3)
configure_file(${CMAKE_CURRENT_LIST_DIR}/version_note.c.in ${CMAKE_BINARY_DIR}/version_note.c @ONLY)

# Stamps a deliverable (program or module) with that version as an ELF note.
function(korvex_version_stamp target)
  target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/version_note.c)
endfunction()

# A deliverable shared library or plug-in: named as the system loads it
# (no "lib" prefix, ".so"), symbols bound to itself so that two file copies
# keep separate globals, every reference resolved at link time, and the
# version stamp.
function(korvex_module target)
  set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ".so")
  target_link_options(${target} PRIVATE -Wl,-Bsymbolic -Wl,-z,defs)
  korvex_version_stamp(${target})
endfunction()

# No optimisation of the test code itself, which runs briefly and spends its
# time in the libraries it tests; they keep the build's level. Compiling the
# test files optimised cost more than running them.
function(korvex_test_settings target)
  target_compile_options(${target} PRIVATE -O0)
endfunction()

# Test programs are linked at a fixed address (no PIE). The suite starts one
# process per test, and in the AddressSanitizer build each program carries
# the sanitizers' descriptors of every global and check site, about 800,000
# addresses the loader would otherwise relocate, and so write into fresh
# pages, at every start; fixed, they are resolved at link time. The
# deliverables keep PIE.
function(korvex_test_executable target)
  korvex_test_settings(${target})
  target_link_options(${target} PRIVATE -no-pie)
endfunction()

# One GoogleTest executable per source folder; cases run in parallel by CTest.
include(GoogleTest)
find_package(GTest REQUIRED)
function(korvex_test target)
  add_executable(${target} ${ARGN})
  korvex_test_executable(${target})
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  korvex_discover_tests(${target})
endfunction()

# Every test of a program becomes a CTest test of its own, run offscreen;
# the tests that need a real display (named *Xvfb*) are left to
# korvex_xvfb_test, so no run skips them.
function(korvex_discover_tests target)
  cmake_parse_arguments(arg "" "" "LABELS" ${ARGN})
  if(target IN_LIST KORVEX_THREAD_TEST_PROGRAMS)
    list(APPEND arg_LABELS threads)
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    TEST_FILTER "-*Xvfb*"
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "${arg_LABELS}")
endfunction()

# A program's tests named *Xvfb* (popups picked with the keyboard, modality,
# grabs, the screens people look at), as one CTest test on a virtual display
# of its own (tests/tools/on_display.sh): `ctest -L xvfb`.
find_program(KORVEX_XVFB Xvfb)
function(korvex_xvfb_test name target)
  if(NOT KORVEX_XVFB)
    message(FATAL_ERROR "the display tests need Xvfb: run scripts/install_deps.sh")
  endif()
  add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/tests/tools/on_display.sh $<TARGET_FILE:${target}>
    --gtest_filter=*Xvfb*)
  set(labels xvfb)
  if(target IN_LIST KORVEX_THREAD_TEST_PROGRAMS)
    list(APPEND labels threads)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT 300 WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endfunction()

# A GUI test program with the GUI tests' support of tests/ui; its sources
# bring a main (tests/ui/ui_test_main.cpp or their own).
function(korvex_gui_test target)
  add_executable(${target} ${ARGN})
  korvex_test_executable(${target})
  target_link_libraries(${target} PRIVATE korvex_ui_test_support Qt6::Test GTest::gtest Threads::Threads)
  # The core's headers name members "signals" and "slots".
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  korvex_discover_tests(${target} LABELS ui)
endfunction()

# A libFuzzer target tests/<folder>/<name>.cpp, or in a room's folder
# below it, over the given libraries, built into fuzz/ and collected by the
# fuzz_targets target.
function(korvex_fuzz_target name)
  if(NOT KORVEX_FUZZ)
    return()
  endif()
  file(GLOB source ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*/${name}.cpp)
  list(LENGTH source count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "fuzz target ${name}: ${count} sources named ${name}.cpp")
  endif()
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(fuzz_targets ${name})
endfunction()
