# Files compiled on their own in a unity build: a file that defines names of
# its own (helpers in an anonymous namespace, test fixtures) that another
# file of its target defines too, or that derives its tests from a fixture
# in an anonymous namespace while the tests stay outside it, which GCC
# reports (-Wsubobject-linkage) in any file but the one compiled. Renaming
# or moving the tests into the namespace is better: a file alone pays for
# its headers once more. None at present. Paths relative to the source tree.
set(KORVEX_UNITY_SKIP
)
foreach(file ${KORVEX_UNITY_SKIP})
  # The property is set in every folder above the file that has a
  # CMakeLists.txt, since any of them may make the target.
  get_filename_component(dir ${CMAKE_SOURCE_DIR}/${file} DIRECTORY)
  set(dirs)
  cmake_path(IS_PREFIX CMAKE_SOURCE_DIR ${dir} NORMALIZE inside)
  while(inside AND NOT dir STREQUAL CMAKE_SOURCE_DIR)
    if(EXISTS ${dir}/CMakeLists.txt)
      list(APPEND dirs ${dir})
    endif()
    get_filename_component(dir ${dir} DIRECTORY)
  endwhile()
  set_source_files_properties(${CMAKE_SOURCE_DIR}/${file} DIRECTORY ${dirs} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endforeach()
