# SPDX-License-Identifier: MIT
# Lists the tests of a test program with the labels that each declares
# (labels.cpp), and writes the CTest file that registers each test: run as
# PROGRAM --gtest_filter=NAME, with the program's own PROPERTIES and its
# labels. Run after each build of the program:
#   cmake -D PROGRAM=... -D CTEST_FILE=... -D PROPERTIES=... -P discover.cmake
set(listing "${CTEST_FILE}.list")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env "DEPTH_DEMO_LIST_LABELS=${listing}" "${PROGRAM}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "listing the tests of ${PROGRAM} and their labels failed (${result}):\n${output}")
endif()
file(STRINGS "${listing}" lines)
set(content "")
foreach(line IN LISTS lines)
  string(REPLACE " " ";" fields "${line}")
  list(POP_FRONT fields name)
  string(APPEND content "add_test([==[${name}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${name}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES LABELS [==[${fields}]==]"
    " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==] ${PROPERTIES})\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${content}")
