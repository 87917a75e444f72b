# Helpers shared by the layer libraries, tests, benchmarks and fuzz targets.
# Every target lists its sources itself: a new module is one more line in the
# CMakeLists.txt of its library, and a file left lying in a folder builds nothing.

# kx_add_layer(<target> SOURCES <files> LIBS <libraries>): a static library of the
# listed sources (relative to the calling folder).
function(kx_add_layer target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
endfunction()

# kx_add_test_suite(<target> SOURCES <files> LIBS <libraries>): one GoogleTest
# executable of the listed sources, registered with CTest test by test.
function(kx_add_test_suite target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE kxtestsupport ${ARG_LIBS})
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
