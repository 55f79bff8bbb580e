# zr_library(NAME DEPS...)
#   Builds a static library from every *.cpp of the calling folder except
#   *_test.cpp, *_fuzz.cpp and *_main.cpp, and a test program NAME_tests from
#   the *_test.cpp files, registered with CTest. New files need no edit here.
function(zr_library name)
  file(GLOB _all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(_src "")
  set(_tests "")
  foreach(f ${_all})
    if(f MATCHES "_test\\.cpp$")
      list(APPEND _tests ${f})
    elseif(f MATCHES "_(fuzz|main)\\.cpp$")
    else()
      list(APPEND _src ${f})
    endif()
  endforeach()
  if(_src)
    add_library(${name} STATIC ${_src})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
  if(ZR_TESTS AND _tests)
    add_executable(${name}_tests ${_tests})
    target_link_libraries(${name}_tests PRIVATE ${name} GTest::gtest GTest::gtest_main GTest::gmock)
    set_target_properties(${name}_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    # Tests find the tree and the built programs and support files through
    # these two names (compiled in, and in the environment of each test).
    target_compile_definitions(${name}_tests PRIVATE
      ZR_SOURCE_DIR="${CMAKE_SOURCE_DIR}" ZR_BUILD_DIR="${CMAKE_BINARY_DIR}")
    gtest_discover_tests(${name}_tests
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      PROPERTIES ENVIRONMENT "ZR_BUILD_DIR=${CMAKE_BINARY_DIR}"
                 ENVIRONMENT_MODIFICATION "ZR_SOURCE_DIR=set:${CMAKE_SOURCE_DIR}"
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# zr_program(NAME SOURCES... LIBS libs...)  a program users run: built in
#   build/bin and installed to bin/. Every such program answers --version and
#   --help and has a man page in man/ (the install test checks all three).
function(zr_program name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

# zr_bench_program(NAME SOURCES... LIBS libs...)  a benchmark: built in
#   build/bin beside the programs it measures, never installed.
function(zr_bench_program name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
endfunction()

# zr_fuzzer(NAME SOURCE LIBS...)  a libFuzzer target, built only with ZR_FUZZ.
function(zr_fuzzer name source)
  if(ZR_FUZZ)
    add_executable(${name} ${source})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${ARGN})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  endif()
endfunction()
