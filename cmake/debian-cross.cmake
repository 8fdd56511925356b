# SPDX-License-Identifier: MIT
# Cross-building for another of Debian's architectures with Debian's own
# cross toolchain (crossbuild-essential-ARCH, and ARCH's libraries added with
# dpkg's multiarch):
#   cmake -D DEBIAN_ARCH=armhf --toolchain cmake/debian-cross.cmake -S . -B build-armhf-tests
# The compilers and pkg-config are the architecture's GNU triplet's, as
# dpkg-buildpackage -a gives them to debhelper. Its programs run here under
# qemu-user (qemu-user-static, no binfmt_misc needed): CMake's cross emulator,
# which CTest runs each test with and the tests' discovery lists them with;
# or, where this machine's processor runs them itself (below), as they are.
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DEBIAN_ARCH)
if(NOT DEBIAN_ARCH MATCHES "^[a-z0-9]+$")
  message(FATAL_ERROR "DEBIAN_ARCH names the architecture as dpkg does (armhf, s390x, ...), not '${DEBIAN_ARCH}'")
endif()
foreach(variable GNU_TYPE GNU_CPU ARCH_CPU)
  execute_process(COMMAND dpkg-architecture -a ${DEBIAN_ARCH} -qDEB_HOST_${variable}
    OUTPUT_VARIABLE ${variable} OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
endforeach()
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${GNU_CPU})
set(CMAKE_C_COMPILER ${GNU_TYPE}-gcc)
set(CMAKE_CXX_COMPILER ${GNU_TYPE}-g++)
set(PKG_CONFIG_EXECUTABLE ${GNU_TYPE}-pkg-config)
# qemu names two CPUs otherwise than dpkg does.
set(qemu_cpus arm64=aarch64 ppc64el=ppc64le)
set(qemu_cpu ${ARCH_CPU})
foreach(pair IN LISTS qemu_cpus)
  if(pair MATCHES "^${ARCH_CPU}=(.*)$")
    set(qemu_cpu ${CMAKE_MATCH_1})
  endif()
endforeach()
# The architectures whose programs another's processor runs itself: i386's
# on amd64, where the kernel has its 32-bit support (as on Debian's own i386
# builders). Whether this one does is seen by running a program built for
# the architecture; then DEBIAN_CROSS_QEMU is empty and nothing emulates.
set(runs_natively amd64=i386)
execute_process(COMMAND dpkg-architecture -qDEB_BUILD_ARCH_CPU OUTPUT_VARIABLE build_cpu
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(native OFF)
if("${build_cpu}=${ARCH_CPU}" IN_LIST runs_natively)
  set(probe ${CMAKE_BINARY_DIR}/CMakeFiles/debian-cross-probe)
  file(WRITE ${probe}.c "int main(void) { return 0; }\n")
  execute_process(COMMAND ${GNU_TYPE}-gcc ${probe}.c -o ${probe} RESULT_VARIABLE built OUTPUT_QUIET ERROR_QUIET)
  if(built EQUAL 0)
    execute_process(COMMAND ${probe} RESULT_VARIABLE ran OUTPUT_QUIET ERROR_QUIET)
    if(ran EQUAL 0)
      set(native ON)
    endif()
  endif()
endif()
if(native)
  set(DEBIAN_CROSS_QEMU "" CACHE FILEPATH "The emulator of the architecture's programs: none, this processor runs them")
else()
  find_program(DEBIAN_CROSS_QEMU qemu-${qemu_cpu}-static REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DEBIAN_CROSS_QEMU})
endif()
# The architecture's libraries and headers, not this machine's (multiarch:
# /usr/lib/GNU_TYPE), with this machine's programs.
set(CMAKE_LIBRARY_ARCHITECTURE ${GNU_TYPE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
