# SPDX-License-Identifier: MIT
# Fails where a test program's parameter prints as its bytes ("where
# GetParam() = 200-byte object <B0-6E ...>") rather than as its row's name:
# the row's type wants a PrintTo (tests/demo_test.h). PROGRAMS: the test
# programs, separated by commas.
string(REPLACE "," ";" programs "${PROGRAMS}")
foreach(program IN LISTS programs)
  execute_process(COMMAND "${program}" --gtest_list_tests
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${program} --gtest_list_tests failed:\n${output}")
  endif()
  string(REGEX MATCHALL "[^\n]*-byte object[^\n]*" dumps "${output}")
  if(dumps)
    list(JOIN dumps "\n" lines)
    message(FATAL_ERROR "parameters that print as bytes, in ${program}:\n${lines}")
  endif()
endforeach()
