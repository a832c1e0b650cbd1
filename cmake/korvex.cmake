# Helpers shared by every folder's CMakeLists.

# A deliverable shared library or plug-in: named as the system loads it
# (no "lib" prefix, ".so"), symbols bound to itself so that two file copies
# keep separate globals, and every reference resolved at link time.
function(korvex_module target)
  set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ".so")
  target_link_options(${target} PRIVATE -Wl,-Bsymbolic -Wl,-z,defs)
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
