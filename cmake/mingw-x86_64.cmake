# SPDX-License-Identifier: MIT
# Cross-compiling for x86_64 Windows with Debian's mingw-w64 (the posix thread model, which
# std::thread needs). Use: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake -DGLOWTILE_GUI=OFF
set(GLOWTILE_MINGW_PROCESSOR x86_64)
set(GLOWTILE_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
