# Helpers shared by every subtree.

# ostrand_area(<name> DIRS <dir>... [DEPS <target>...])
# One area of the app library: the .cpp and .h files directly in ostrand/<dir> (not in its
# sub-folders, which may be areas of their own) become the static library app_<name>. The app
# library links every area; tests link only the areas they need, so a half-built area does not
# stop the tests of another. An area with no sources yet is an interface library.
function(ostrand_area name)
  cmake_parse_arguments(A "" "" "DIRS;DEPS" ${ARGN})
  set(sources)
  foreach(dir ${A_DIRS})
    file(GLOB found CONFIGURE_DEPENDS
      ${PROJECT_SOURCE_DIR}/ostrand/${dir}/*.cpp
      ${PROJECT_SOURCE_DIR}/ostrand/${dir}/*.h)
    list(APPEND sources ${found})
  endforeach()
  set(cpp ${sources})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(cpp)
    add_library(app_${name} STATIC ${sources})
    # Linked into libapp.so, whose only export is its entry.
    set_target_properties(app_${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    target_include_directories(app_${name} PUBLIC ${PROJECT_SOURCE_DIR}/ostrand)
    target_link_libraries(app_${name} PUBLIC ${A_DEPS})
    set_property(GLOBAL APPEND PROPERTY OSTRAND_AREAS app_${name})
  else()
    add_library(app_${name} INTERFACE)
    target_include_directories(app_${name} INTERFACE ${PROJECT_SOURCE_DIR}/ostrand)
    target_link_libraries(app_${name} INTERFACE ${A_DEPS})
  endif()
endfunction()

# A library the app loads by name at run time (the network library) is linked into the Qt tests
# (through their test main), the programs built on them and the benchmarks with --no-as-needed,
# so that it is loaded with them: they call nothing of it directly, and the linker would
# otherwise leave it out.
set(CMAKE_LINK_LIBRARY_USING_LOADED_BY_NAME "LINKER:--push-state,--no-as-needed" "<LINK_ITEM>" "LINKER:--pop-state")
set(CMAKE_LINK_LIBRARY_USING_LOADED_BY_NAME_SUPPORTED TRUE)
set(OSTRAND_LOADED_BY_NAME "$<LINK_LIBRARY:LOADED_BY_NAME,app_network>")

# ostrand_add_test(<area> SOURCES <file>... LIBS <target>... [QT])
# One test executable test_<area>; every test in it carries the CTest label <area>
# (and the extra LABELS given). QT adds the Qt test main (offscreen application).
function(ostrand_add_test area)
  cmake_parse_arguments(A "QT" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(test_${area} ${A_SOURCES})
  if(A_QT)
    target_link_libraries(test_${area} PRIVATE test_support_qt)
  else()
    target_link_libraries(test_${area} PRIVATE GTest::gtest_main)
  endif()
  target_link_libraries(test_${area} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock)
  set_target_properties(test_${area} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TEST_BIN_DIR})
  gtest_discover_tests(test_${area}
    DISCOVERY_TIMEOUT 120
    TEST_LIST test_${area}_TESTS)
  # List-valued properties (several labels, several variables) do not survive being handed
  # through gtest_discover_tests, so they are set by a script that runs after the discovered
  # tests are known.
  set(labels ${area} ${A_LABELS})
  set(props ${CMAKE_CURRENT_BINARY_DIR}/test_${area}_properties.cmake)
  file(WRITE ${props}
    "if(test_${area}_TESTS)\n"
    "  set_tests_properties(\${test_${area}_TESTS} PROPERTIES\n"
    "    LABELS \"${labels}\"\n"
    "    ENVIRONMENT \"QT_QPA_PLATFORM=offscreen;OSTRAND_SOURCE_DIR=${PROJECT_SOURCE_DIR};OSTRAND_PROGRAM_DIR=${PROGRAM_DIR}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props})
endfunction()

# ostrand_add_benchmark(<name> SOURCES <file>... LIBS <target>...)
function(ostrand_add_benchmark name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(bench_${name} ${A_SOURCES})
  target_link_libraries(bench_${name} PRIVATE ${A_LIBS} ${OSTRAND_LOADED_BY_NAME} benchmark::benchmark)
  set_target_properties(bench_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench/bin)
endfunction()
