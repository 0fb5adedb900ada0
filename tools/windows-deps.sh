#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Windows program's libraries (Qt's Core, Gui, Widgets and Test with the windows
# platform plugin, giflib, SDL2) for one mingw-w64 target from Debian's own source packages, at
# the versions of the Linux packages installed here, into a cache folder outside the checkout.
# A finished part is reused; nothing but those source packages is fetched, and apt checks them
# against the mirror's signed indexes.
# Usage: tools/windows-deps.sh [--jobs N] [x86_64|i686]   (prints the prefix on its last line)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
jobs=$(nproc 2>/dev/null || echo 2)
arch=x86_64
while [ $# -gt 0 ]; do
    case "$1" in
    --jobs) jobs=$2; shift 2 ;;
    x86_64 | i686) arch=$1; shift ;;
    *) echo "usage: $0 [--jobs N] [x86_64|i686]" >&2; exit 2 ;;
    esac
done
triple=$arch-w64-mingw32

# The source packages behind the installed Linux packages: the cross-built Qt must be the version
# of the host tools (moc, rcc, uic) it is built and used with.
source_of() { dpkg-query -W -f='${source:Package}=${source:Version}' "$1"; }
qt_src=$(source_of qt6-base-dev)
gif_src=$(source_of libgif-dev)
sdl_src=$(source_of libsdl2-dev)
# Raise the last number whenever the way the parts are built changes.
recipe=1
key="$(echo "$qt_src-$gif_src-$sdl_src-r$recipe" | tr '=+~:' '-p__')"
cache=${XDG_CACHE_HOME:-$HOME/.cache}/glowtile-simulator/windows-deps/$key
prefix=$cache/$triple
mkdir -p "$prefix"

elapsed() { # LABEL START
    echo "windows-deps: $1 took $(($(date +%s) - $2)) s" >&2
}

# explain_failure LABEL LOG: what made a step fail, and the step fails.
. "$here/build-failure.sh"

fetched=$cache/sources
fetch_sources() {
    [ -e "$fetched/.done" ] && return
    local start work conf
    start=$(date +%s)
    rm -rf "$fetched"
    work=$cache/apt
    rm -rf "$work"
    mkdir -p "$work/lists/partial" "$work/archives/partial" "$work/parts" "$fetched"
    # The machine's own Debian mirror, as its binary sources name it, with deb-src added: a
    # private configuration, so the system's package lists stay as they are.
    conf=$work/sources.list
    {
        for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
            [ -r "$f" ] || continue
            sed -n 's/^[[:space:]]*deb[[:space:]]\+\(.*debian.*\)$/deb-src \1/p' "$f"
        done
    } >"$conf"
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -r "$f" ] || continue
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
             /(^|\n)Types:[^\n]*deb/ && /(^|\n)URIs:[^\n]*debian/ && !/(^|\n)Enabled:[ \t]*no/ {
                 sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); print }' "$f"
    done >"$work/parts/debian-src.sources"
    if ! grep -q . "$conf" "$work/parts/debian-src.sources"; then
        echo "windows-deps: no Debian mirror in /etc/apt to take the source packages from" >&2
        exit 1
    fi
    local apt=(apt-get -q -o "Dir::Etc::SourceList=$conf" -o "Dir::Etc::SourceParts=$work/parts"
        -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work" -o "Dir::Cache::pkgcache="
        -o "Dir::Cache::srcpkgcache=" -o "Debug::NoLocking=1")
    # As root apt downloads as its own unprivileged user, who cannot write into a home folder.
    [ "$(id -u)" -ne 0 ] || apt+=(-o "APT::Sandbox::User=root")
    "${apt[@]}" update >/dev/null
    (cd "$fetched" && "${apt[@]}" source --download-only "$qt_src" "$gif_src" "$sdl_src" >/dev/null)
    rm -rf "$work"
    touch "$fetched/.done"
    elapsed "fetching the source packages" "$start"
}

unpack() { # SOURCE_PACKAGE=VERSION DESTINATION
    local name=${1%%=*} version=${1#*=}
    rm -rf "$2"
    mkdir -p "$(dirname "$2")"
    # The checksums are checked; the uploader's signature cannot be without Debian's keyring of
    # developers, and need not be: apt took the files' hashes from the mirror's signed index.
    local out
    out=$(dpkg-source -x "$fetched/${name}_${version#*:}.dsc" "$2" 2>&1) || { echo "$out" >&2; exit 1; }
}

build_qt() {
    [ -e "$prefix/.qtbase" ] && return
    local start src build
    start=$(date +%s)
    src=$cache/scratch/qtbase
    build=$cache/scratch/qtbase-$arch
    [ -d "$src" ] || unpack "$qt_src" "$src"
    rm -rf "$build"
    # Only what the program uses: no D-Bus, SQL, network, OpenGL or printing; the third-party
    # libraries Qt bundles rather than none at all for Windows. The tablet support needs a header
    # that Debian's tarball leaves out; dynamic OpenGL stays on unless told off, and DirectWrite 3
    # without Direct2D misses a source file in this version.
    cmake -S "$src" -B "$build" -G Ninja -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-$arch.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix/qt" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(gcc -print-multiarch)/cmake" \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DFEATURE_pkg_config=OFF \
        -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_printsupport=OFF \
        -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_vulkan=OFF -DFEATURE_jpeg=OFF \
        -DFEATURE_tabletevent=OFF -DFEATURE_directwrite3=OFF \
        -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_freetype=OFF \
        -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF >"$build.log" 2>&1 ||
        explain_failure "configuring qtbase" "$build.log"
    cmake --build "$build" -j "$jobs" >>"$build.log" 2>&1 ||
        explain_failure "building qtbase" "$build.log"
    cmake --install "$build" >>"$build.log" 2>&1 || explain_failure "installing qtbase" "$build.log"
    rm -rf "$build" "$build.log"
    touch "$prefix/.qtbase"
    elapsed "qtbase for $triple" "$start"
}

build_gif() {
    [ -e "$prefix/.giflib" ] && return
    local start src obj=() f
    start=$(date +%s)
    src=$cache/scratch/giflib-$arch
    unpack "$gif_src" "$src"
    # The library alone, static, from the sources its own Makefile lists for it.
    for f in $(make -s -C "$src" -f - print-sources <<<"include Makefile
print-sources: ; @echo \$(SOURCES)"); do
        "$triple-gcc-posix" -O2 -c "$src/$f" -o "$src/${f%.c}.o"
        obj+=("$src/${f%.c}.o")
    done
    mkdir -p "$prefix/include" "$prefix/lib"
    rm -f "$prefix/lib/libgif.a"
    "$triple-ar" rcs "$prefix/lib/libgif.a" "${obj[@]}"
    cp "$src/gif_lib.h" "$prefix/include/"
    rm -rf "$src"
    touch "$prefix/.giflib"
    elapsed "giflib for $triple" "$start"
}

build_sdl() {
    [ -e "$prefix/.sdl2" ] && return
    local start src
    start=$(date +%s)
    src=$cache/scratch/sdl2-$arch
    unpack "$sdl_src" "$src"
    cmake -S "$src" -B "$src/build" -G Ninja -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-$arch.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF >"$src.log" 2>&1 ||
        explain_failure "configuring SDL2" "$src.log"
    cmake --build "$src/build" -j "$jobs" >>"$src.log" 2>&1 ||
        explain_failure "building SDL2" "$src.log"
    cmake --install "$src/build" >>"$src.log" 2>&1 || explain_failure "installing SDL2" "$src.log"
    rm -rf "$src" "$src.log"
    touch "$prefix/.sdl2"
    elapsed "SDL2 for $triple" "$start"
}

# Qt's DLLs need MinGW's C++ runtime DLLs: beside them, Qt's bin folder runs as it is.
copy_runtime() {
    local dll path
    for dll in libstdc++-6.dll libgcc_s_seh-1.dll libgcc_s_dw2-1.dll libwinpthread-1.dll; do
        path=$("$triple-g++-posix" -print-file-name=$dll)
        [ "$path" = "$dll" ] || cp -u "$path" "$prefix/qt/bin/"
    done
}

if [ ! -e "$prefix/.qtbase" ] || [ ! -e "$prefix/.giflib" ] || [ ! -e "$prefix/.sdl2" ]; then
    fetch_sources
    build_gif
    build_sdl
    build_qt
fi
copy_runtime
rm -rf "$cache/scratch"
echo "$prefix"
