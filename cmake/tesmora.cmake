# Build helpers shared by every folder. Sources are globbed so that adding a
# file never means editing a list that several people touch at once.

# tesmora_library(<name> DIR <folder> [EXCLUDE <regex>...] LINKS <targets...>)
function(tesmora_library name)
  cmake_parse_arguments(ARG "" "DIR" "LINKS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h)
  foreach(rx IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${rx}")
  endforeach()
  if(NOT srcs)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LINKS})
    return()
  endif()
  add_library(${name} ${TESMORA_LIBRARY_TYPE} ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
endfunction()

# Qt headers are the slowest part of every compile: one precompiled header per
# library keeps clean builds on small machines short.
function(tesmora_pch_core name)
  get_target_property(type ${name} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    target_precompile_headers(${name} PRIVATE <QString> <QByteArray> <QVariant> <QList> <QHash>
                              <QDateTime> <vector> <string> <memory> <functional> <optional>)
  endif()
endfunction()


# tesmora_tests(<folder> LINKS <targets...> [LABELS <labels>])
# All <unit>_test.cpp files of a folder make one test executable, <folder>_tests: one
# automoc unit and one link per folder instead of per file keeps a clean build within a
# small machine. ctest still lists every case by name and runs each in a process of its
# own, so `ctest -R` picks single cases and cases stay apart at run time.
function(tesmora_tests dir)
  cmake_parse_arguments(ARG "" "" "LINKS;LABELS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/*_test.cpp ${dir}/*.h)
  get_filename_component(lib ${dir} NAME)
  set(exe ${lib}_tests)
  add_executable(${exe} ${tests})
  target_link_libraries(${exe} PRIVATE ${ARG_LINKS} tesmora_test_environment tesmora_test_support
                        GTest::gtest GTest::gtest_main)
  # Test bodies are not optimised: half the compile time of a test file went into optimising
  # code that runs once. The code under test keeps the build's optimisation.
  target_compile_options(${exe} PRIVATE -O0)
  target_precompile_headers(${exe} REUSE_FROM tesmora_test_support)
  gtest_discover_tests(${exe}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${lib};${ARG_LABELS}")
  # Lets the caller add dependencies (for example on the stand-in server executable).
  set(TESMORA_LAST_TEST_TARGETS ${exe} PARENT_SCOPE)
endfunction()

# tesmora_bench(<name> <source> LINKS <targets...>)
function(tesmora_bench name src)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} benchmark::benchmark)
endfunction()

# tesmora_fuzz(<name> <source> LINKS <targets...>)
# With TESMORA_FUZZ (clang) a libFuzzer binary; otherwise a replay program run
# by ctest over fuzz/corpus/<name>/, so every stored finding stays fixed.
function(tesmora_fuzz name src)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  if(TESMORA_FUZZ)
    add_executable(${name} ${src})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${name} ${src} ${PROJECT_SOURCE_DIR}/fuzz/replaymain.cpp)
    add_test(NAME fuzz_replay_${name}
             COMMAND ${name} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
    set_tests_properties(fuzz_replay_${name} PROPERTIES LABELS "fuzz")
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LINKS})
endfunction()
