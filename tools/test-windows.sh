#!/usr/bin/env bash
# Cross-compiles everything but the Qt window for 32-bit and 64-bit Windows with mingw-w64 and
# runs those builds' tests under Wine, in a fresh Wine prefix of its own that is removed at the
# end. The 64-bit build also runs the 32-bit stand-in through the 32-bit library host.
# Usage: tools/test-windows.sh [BUILD_ROOT (default build-windows)]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
root=${1:-$top/build-windows}
jobs=$(nproc 2>/dev/null || echo 2)

# Wine's 32-bit half needs the i386 architecture before its packages can be installed.
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
    $sudo apt-get update
fi
missing=()
while read -r pkg; do
    case "$pkg" in "" | \#*) continue ;; esac
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$pkg")
    fi
done <"$here/packages-windows.txt"
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing missing packages: ${missing[*]}"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/glowtile-wine.XXXXXX")
export WINEPREFIX WINEDEBUG=-all
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"' EXIT
wineboot -i >/dev/null 2>&1

build() { # ARCH [cmake arguments...]
    local arch=$1
    shift
    cmake -S "$top" -B "$root/$arch" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-$arch.cmake" \
        -DGLOWTILE_GUI=OFF -DGLOWTILE_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$root/$arch" -j "$jobs"
    ctest --test-dir "$root/$arch" --output-on-failure -j "$jobs"
}

build i686
build x86_64 -DGLOWTILE_WIN32_BIN="$root/i686/bin"
