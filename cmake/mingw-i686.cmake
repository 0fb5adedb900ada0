# SPDX-License-Identifier: MIT
# Cross-compiling for i686 Windows with Debian's mingw-w64 (the posix thread model, which
# std::thread needs). Use: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DGLOWTILE_GUI=OFF
set(GLOWTILE_MINGW_PROCESSOR i686)
set(GLOWTILE_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
