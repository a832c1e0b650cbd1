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

# One GoogleTest executable per source folder; cases run in parallel by CTest.
include(GoogleTest)
find_package(GTest REQUIRED)
function(korvex_test target)
  add_executable(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# A libFuzzer target tests/<folder>/<name>.cpp over the given libraries,
# built into fuzz/ and collected by the fuzz_targets target.
function(korvex_fuzz_target name)
  if(NOT KORVEX_FUZZ)
    return()
  endif()
  add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(fuzz_targets ${name})
endfunction()
