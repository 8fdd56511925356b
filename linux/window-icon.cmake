# SPDX-License-Identifier: MIT
# Writes the window's icon as C++ (cmake -DPNGTOPAM=... -DPNG=... -DHEADER=...
# -P this file): its size and its pixels as _NET_WM_ICON holds them,
# 0xAARRGGBB, from the picture that netpbm's pngtopam -alphapam makes of the
# PNG (a P7 header of WIDTH, HEIGHT, DEPTH 4, MAXVAL 255 up to ENDHDR, then
# R, G, B, A bytes). The same PNG gives the same header, byte for byte.
set(PAM "${HEADER}.pam")
get_filename_component(folder "${HEADER}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
execute_process(COMMAND "${PNGTOPAM}" -alphapam "${PNG}" OUTPUT_FILE "${PAM}" COMMAND_ERROR_IS_FATAL ANY)
file(READ "${PAM}" header LIMIT 256)
string(FIND "${header}" "ENDHDR\n" end)
if(NOT header MATCHES "^P7\n" OR end EQUAL -1)
  message(FATAL_ERROR "${PAM} is not a PAM picture")
endif()
string(SUBSTRING "${header}" 0 ${end} header)
foreach(field WIDTH HEIGHT DEPTH MAXVAL)
  if(NOT header MATCHES "\n${field} ([0-9]+)\n")
    message(FATAL_ERROR "${PAM} has no ${field}")
  endif()
  set(${field} ${CMAKE_MATCH_1})
endforeach()
if(NOT DEPTH EQUAL 4 OR NOT MAXVAL EQUAL 255)
  message(FATAL_ERROR "${PAM} is not 8-bit RGBA (DEPTH ${DEPTH}, MAXVAL ${MAXVAL})")
endif()
math(EXPR start "${end} + 7")
file(READ "${PAM}" pixels OFFSET ${start} HEX)
string(LENGTH "${pixels}" digits)
math(EXPR expected "${WIDTH} * ${HEIGHT} * 8")
if(NOT digits EQUAL expected)
  message(FATAL_ERROR "${PAM} holds ${digits} hexadecimal digits of pixels, not ${expected}")
endif()
# R, G, B, A to 0xAARRGGBB, eight to a line.
string(REGEX REPLACE "(..)(..)(..)(..)" "0x\\4\\1\\2\\3," pixels "${pixels}")
string(REPEAT "0x........," 8 line)
string(REGEX REPLACE "(${line})" "    \\1\n" pixels "${pixels}")
file(WRITE "${HEADER}" "// Made by linux/window-icon.cmake from docs/icon.png; not to be edited.
#pragma once

// _NET_WM_ICON as the window carries it: its width, its height, then each
// pixel. Format 32 is an array of longs to Xlib, whatever a long's size.
constexpr unsigned long windowIcon[] = {
    ${WIDTH}, ${HEIGHT},
${pixels}};
")
file(REMOVE "${PAM}")
