# Makes the web page's icons from the project's (a PNG), with netpbm, which
# scales by pixel mixing and writes PNGs without time stamps:
#   cmake -DSOURCE=docs/icon.png -DOUTPUT=DIR -P web-icons.cmake
# icon-192.png and icon-512.png for the manifest, apple-touch-icon.png (180
# pixels) for iOS's home screen, and icon-maskable-512.png, the picture
# scaled into the middle of the icon's own background, where a launcher's
# mask of any shape leaves it whole (a circle of 80% of the width).
foreach(tool pngtopam pamscale pamtopng pamcomp ppmmake)
  find_program(${tool}_program ${tool} REQUIRED)
endforeach()
foreach(size 192 512 180)
  set(name icon-${size}.png)
  if(size EQUAL 180)
    set(name apple-touch-icon.png)
  endif()
  execute_process(COMMAND ${pngtopam_program} "${SOURCE}"
    COMMAND ${pamscale_program} -width ${size} -height ${size}
    COMMAND ${pamtopng_program}
    OUTPUT_FILE "${OUTPUT}/${name}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
# The icon's background is #ededed (its corner).
execute_process(COMMAND ${ppmmake_program} rgb:ed/ed/ed 512 512 OUTPUT_FILE "${OUTPUT}/maskable-background.ppm"
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${pngtopam_program} "${SOURCE}"
  COMMAND ${pamscale_program} -width 384 -height 384
  OUTPUT_FILE "${OUTPUT}/maskable-picture.pam" COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${pamcomp_program} -align=center -valign=middle "${OUTPUT}/maskable-picture.pam"
    "${OUTPUT}/maskable-background.ppm"
  COMMAND ${pamtopng_program}
  OUTPUT_FILE "${OUTPUT}/icon-maskable-512.png" COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE "${OUTPUT}/maskable-background.ppm" "${OUTPUT}/maskable-picture.pam")
