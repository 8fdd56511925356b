# SPDX-License-Identifier: MIT
# Lists the tests of a test program with the labels that each declares
# (labels.cpp), and writes the CTest file that registers each test: run as
# PROGRAM --gtest_filter=NAME, with the program's own PROPERTIES and its
# labels. A cross-built program runs under its EMULATOR (a list: the command
# and its options, CMAKE_CROSSCOMPILING_EMULATOR's), for the listing and for
# each test. Run after each build of the program:
#   cmake -D PROGRAM=... -D CTEST_FILE=... -D PROPERTIES=... [-D EMULATOR=...] -P discover.cmake
set(listing "${CTEST_FILE}.list")
set(command "")
foreach(word IN LISTS EMULATOR ITEMS "${PROGRAM}")
  string(APPEND command " [==[${word}]==]")
endforeach()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env "DEPTH_DEMO_LIST_LABELS=${listing}" ${EMULATOR} "${PROGRAM}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "listing the tests of ${PROGRAM} and their labels failed (${result}):\n${output}")
endif()
file(STRINGS "${listing}" lines)
set(content "")
foreach(line IN LISTS lines)
  string(REPLACE " " ";" fields "${line}")
  list(POP_FRONT fields name)
  string(APPEND content "add_test([==[${name}]==]${command} [==[--gtest_filter=${name}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES LABELS [==[${fields}]==]"
    " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==] ${PROPERTIES})\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${content}")
