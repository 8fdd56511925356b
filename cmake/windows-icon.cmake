# SPDX-License-Identifier: MIT
# Makes the Windows program's icon from the project's (a PNG):
#   cmake -DSOURCE=docs/icon.png -DOUTPUT=depth-demo.ico -DWORK=DIR -P windows-icon.cmake
# with netpbm, which scales by pixel mixing and writes PNGs without time
# stamps, and icoutils' icotool: the sizes Windows asks an icon for, 16 to 64
# pixels as bitmaps (which every Windows reads) and 256 pixels as PNG, as
# Windows Vista and later keep their large icons. The same PNG gives the same
# bytes, on any machine.
foreach(tool pngtopam pamscale pamtopng icotool)
  find_program(${tool}_program ${tool} REQUIRED)
endforeach()
file(MAKE_DIRECTORY "${WORK}")
set(bitmaps)
foreach(size 16 24 32 48 64 256)
  execute_process(COMMAND ${pngtopam_program} "${SOURCE}"
    COMMAND ${pamscale_program} -width ${size} -height ${size}
    COMMAND ${pamtopng_program}
    OUTPUT_FILE "${WORK}/icon-${size}.png" COMMAND_ERROR_IS_FATAL ANY)
  if(size EQUAL 256)
    set(png "--raw=${WORK}/icon-${size}.png")
  else()
    list(APPEND bitmaps "${WORK}/icon-${size}.png")
  endif()
endforeach()
execute_process(COMMAND ${icotool_program} --create --output "${OUTPUT}" ${bitmaps} ${png} COMMAND_ERROR_IS_FATAL ANY)
