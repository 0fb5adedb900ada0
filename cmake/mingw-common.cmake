# SPDX-License-Identifier: MIT
# What both mingw-w64 toolchains share; they set GLOWTILE_MINGW_PROCESSOR and
# GLOWTILE_MINGW_TRIPLE first.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${GLOWTILE_MINGW_PROCESSOR})
set(CMAKE_C_COMPILER ${GLOWTILE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GLOWTILE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${GLOWTILE_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${GLOWTILE_MINGW_TRIPLE})
# The Windows builds of giflib and SDL2 (tools/windows-deps.sh), searched as a second root.
# Appended, so that Qt's toolchain file, which chainloads this one, keeps its own root too.
if(GLOWTILE_WINDOWS_DEPS)
    list(APPEND CMAKE_FIND_ROOT_PATH ${GLOWTILE_WINDOWS_DEPS})
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES GLOWTILE_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Tests run the built programs through Wine, finding the DLLs of Qt and SDL where they are.
find_program(GLOWTILE_WINE wine)
if(GLOWTILE_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
    if(GLOWTILE_WINDOWS_DEPS)
        list(APPEND CMAKE_CROSSCOMPILING_EMULATOR --dlls ${GLOWTILE_WINDOWS_DEPS}/qt/bin
             --dlls ${GLOWTILE_WINDOWS_DEPS}/bin)
    endif()
endif()
