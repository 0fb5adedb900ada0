# SPDX-License-Identifier: MIT
# The 32-bit Windows side of a build: the library host that runs a 32-bit GlowTileSimDll.dll.
# A Linux build makes it with mingw-w64 in a sub-build (build/win32) and puts the host beside
# the simulator; it then also tests the hosted binding through Wine. A 64-bit Windows build
# is told where a 32-bit build's bin folder is (GLOWTILE_WIN32_BIN) to test the same.
if(NOT WIN32)
    find_program(GLOWTILE_MINGW32_CXX i686-w64-mingw32-g++-posix)
    find_program(GLOWTILE_WINE_PROGRAM wine)
    set(host_default OFF)
    if(GLOWTILE_MINGW32_CXX)
        set(host_default ON)
    endif()
    option(GLOWTILE_WINDOWS_HOST "Build the 32-bit Windows library host with mingw-w64"
           ${host_default})
    if(GLOWTILE_WINDOWS_HOST)
        include(ExternalProject)
        set(GLOWTILE_WIN32_BIN ${PROJECT_BINARY_DIR}/win32/bin)
        # The cross build must not take the host compiler's flags from the environment (a
        # packager's LDFLAGS hold options that the mingw-w64 linker does not know).
        ExternalProject_Add(windows_host
            SOURCE_DIR ${PROJECT_SOURCE_DIR}
            CMAKE_COMMAND ${CMAKE_COMMAND} -E env --unset=CFLAGS --unset=CXXFLAGS
                          --unset=CPPFLAGS --unset=LDFLAGS ${CMAKE_COMMAND}
            BINARY_DIR ${PROJECT_BINARY_DIR}/win32
            CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-i686.cmake
                       -DCMAKE_BUILD_TYPE=Release -DGLOWTILE_GUI=OFF
                       -DGLOWTILE_WERROR=${GLOWTILE_WERROR}
            BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target host_bundle
            INSTALL_COMMAND ${CMAKE_COMMAND} -E copy ${GLOWTILE_WIN32_BIN}/glowtile-simhost.exe
                            ${PROJECT_BINARY_DIR}/bin/
            BUILD_ALWAYS ON
            USES_TERMINAL_BUILD ON)
    endif()
endif()

if(DEFINED GLOWTILE_WIN32_BIN AND NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(GLOWTILE_HOSTED_TESTS ON)
endif()
if(GLOWTILE_HOSTED_TESTS AND NOT WIN32)
    if(NOT GLOWTILE_WINE_PROGRAM)
        set(GLOWTILE_HOSTED_TESTS OFF)
        message(STATUS "wine not found: the hosted binding's tests are left out")
    else()
        # The tests' own Wine prefix, never the user's; made once by the first test.
        set(GLOWTILE_WINE_ENVIRONMENT WINEPREFIX=${PROJECT_BINARY_DIR}/wine-prefix
            GLOWTILE_WINEPREFIX=${PROJECT_BINARY_DIR}/wine-prefix WINEDEBUG=-all)
        # Wine's services outlive wineboot (by a minute once the simulator's server has run
        # there), so they must not hold the test's output open.
        add_test(NAME wine.prefix COMMAND ${CMAKE_COMMAND} -E env ${GLOWTILE_WINE_ENVIRONMENT}
                                          sh -c "wineboot -i >/dev/null 2>&1")
        set_tests_properties(wine.prefix PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 300)
    endif()
endif()
