# Compiler settings every target of the project takes.
function(ostrane_options target)
  target_compile_options(${target} INTERFACE -Wall -Wextra)
  if(OSTRANE_SANITIZE)
    target_compile_options(${target} INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all
                                               -fno-omit-frame-pointer)
    target_link_options(${target} INTERFACE -fsanitize=address,undefined)
  endif()
  if(OSTRANE_SANITIZE_THREAD)
    target_compile_options(${target} INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(${target} INTERFACE -fsanitize=thread)
  endif()
  if(OSTRANE_FUZZ)
    target_compile_options(${target} INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    target_link_options(${target} INTERFACE -fsanitize=address,undefined)
  endif()
endfunction()

# A test executable from sources, registered with CTest one case a test.
# LABELS gui marks tests that need a display (run under Xvfb).
# DATA_SUITES names parameterised suites (INSTANTIATION/Suite) whose cases
# are the files of a test data folder: each runs as one CTest test,
# NAME.INSTANTIATION/Suite, so its cases are the files there when it runs,
# not the ones there when the program was built.
function(ostrane_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;DATA_SUITES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} ostrane_test_support GTest::gtest GTest::gtest_main)
  set(others)
  foreach(suite ${T_DATA_SUITES})
    list(APPEND others "${suite}.*")
    add_test(NAME ${name}.${suite} COMMAND ${name} --gtest_filter=${suite}.* WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    set_tests_properties(${name}.${suite} PROPERTIES LABELS "${T_LABELS}")
  endforeach()
  set(filter)
  if(others)
    list(JOIN others ":" others)
    set(filter TEST_FILTER "-${others}")
  endif()
  gtest_discover_tests(${name} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} DISCOVERY_TIMEOUT 60 ${filter}
                       PROPERTIES LABELS "${T_LABELS}")
endfunction()

# A libFuzzer target (built only with OSTRANE_FUZZ, by clang). The smoke run
# (scripts/fuzz-smoke.sh) seeds it from the folders listed one a line in
# fuzz/seeds/NAME.txt, relative to the project root.
function(ostrane_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()
