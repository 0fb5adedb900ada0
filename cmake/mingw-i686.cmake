# SPDX-License-Identifier: MIT
# Cross-compiling for i686 Windows with Debian's mingw-w64 (the posix thread model, which
# std::thread needs). Use: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DGLOWTILE_GUI=OFF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Tests run the built programs through Wine.
find_program(GLOWTILE_WINE wine)
if(GLOWTILE_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${GLOWTILE_WINE})
endif()
