# Helpers shared by the layer libraries, tests, benchmarks and fuzz targets.
# Sources are collected per folder so that adding a module needs no edit here.

# kx_add_layer(<target> <folder> [LIBS ...]): a static library of every .cpp/.h in
# <folder> and its sub-folders, except sub-folders with a CMakeLists.txt of their own:
# those build a library of their own.
function(kx_add_layer target folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${folder}/*.cpp ${folder}/*.h)
  file(GLOB_RECURSE own_lists ${folder}/*/CMakeLists.txt)
  foreach(list ${own_lists})
    get_filename_component(own_folder ${list} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${own_folder}/")
  endforeach()
  if(NOT sources)
    return() # a layer without modules yet
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
endfunction()

# kx_add_test_suite(<target> <folder> LIBS ...): one GoogleTest executable of
# every .cpp in <folder>, registered with CTest test by test.
function(kx_add_test_suite target folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE kxtestsupport ${ARG_LIBS})
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
