# Toolchain file: cross-compiles korlix.exe for 64-bit Windows with Debian's
# mingw-w64 compiler (package g++-mingw-w64-x86-64).
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#   cmake --build build-windows --target korlix
#
# A cross build leaves the test suites out by itself: their programs could
# not run here.
#
# The C++ runtime, libgcc and the threads library are linked statically, so
# korlix.exe is a single file that needs only the DLLs every Windows has.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KORLIX_MINGW_TARGET x86_64-w64-mingw32)

# Debian ships the compiler in two thread models; either builds korlix. The
# posix one comes first because its std::thread and friends are complete.
find_program(KORLIX_MINGW_CXX
  NAMES ${KORLIX_MINGW_TARGET}-g++-posix ${KORLIX_MINGW_TARGET}-g++-win32
        ${KORLIX_MINGW_TARGET}-g++
  REQUIRED)
set(CMAKE_CXX_COMPILER ${KORLIX_MINGW_CXX})
find_program(KORLIX_MINGW_WINDRES NAMES ${KORLIX_MINGW_TARGET}-windres)
if(KORLIX_MINGW_WINDRES)
  set(CMAKE_RC_COMPILER ${KORLIX_MINGW_WINDRES})
endif()

# Headers and libraries come from the cross environment only; programs
# (cmake's helpers) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${KORLIX_MINGW_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# nlohmann-json is header-only and the same for every target: the build
# takes Debian's headers from the host (CMakeLists.txt, a folder with one
# link), as no cross package of it exists.
set(KORLIX_JSON_FROM_HOST ON)

# Programs that the build itself runs (the sample disc maker) run under
# wine when it is installed.
find_program(KORLIX_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(KORLIX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KORLIX_WINE})
endif()
