#!/usr/bin/env bash
# A Release build of the programs (warnings as errors), installed under a staging folder the
# way a packager does (DESTDIR), then checked: the files in place, the installed programs
# finding their library, and every desktop file through its validator.
# Usage: tools/install-check.sh [BUILD_DIR (default build-release)]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build-release}
stage=$build/stage
prefix=/usr
id=org.glowtile.Simulator
failed=0
fail() {
    echo "install-check: $*" >&2
    failed=1
}

"$top/tools/setup.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DGLOWTILE_WERROR=ON \
    -DGLOWTILE_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=$prefix
rm -rf "$stage"
DESTDIR=$stage cmake --install "$build" >/dev/null
root=$stage$prefix

for f in bin/gtasm bin/gtrun bin/glowtile-display lib/glowtile-simulator/glowtile-simulator \
    lib/glowtile-simulator/libGlowTileSimDll.so share/glowtile-simulator/games/demo.gtbin \
    share/applications/$id.desktop share/applications/$id.Replay.desktop \
    share/metainfo/$id.metainfo.xml \
    share/mime/packages/glowtile-simulator.xml share/icons/hicolor/scalable/apps/$id.svg \
    share/icons/hicolor/48x48/apps/$id.png share/man/man1/glowtile-simulator.1 \
    share/doc/glowtile-simulator/README.md; do
    [ -e "$root/$f" ] || fail "not installed: $f"
done
# The library host for the makers' 32-bit DLL, where the front end looks for it, whenever the
# build made it.
if grep -q '^GLOWTILE_WINDOWS_HOST:BOOL=ON' "$build/CMakeCache.txt"; then
    host=$root/lib/glowtile-simulator/glowtile-simhost.exe
    if [ ! -f "$host" ]; then
        fail "not installed: lib/glowtile-simulator/glowtile-simhost.exe"
    elif i686-w64-mingw32-objdump -h "$host" | grep -q '\.debug_'; then
        fail "the installed library host keeps its debugging sections"
    fi
fi
[ "$(readlink "$root/bin/glowtile-simulator")" = ../lib/glowtile-simulator/glowtile-simulator ] ||
    fail "bin/glowtile-simulator is not the relative link into lib/glowtile-simulator"

# The installed programs, from the staging folder: gtrun finds the library through its RPATH,
# the front end (started through its link) beside its real executable.
"$root/bin/gtrun" "$root/share/glowtile-simulator/games/demo.gtbin" 5 >/dev/null ||
    fail "installed gtrun does not run"
"$root/bin/glowtile-simulator" --version | grep -q '^glowtile-simulator [0-9]' ||
    fail "installed glowtile-simulator --version"
status=0
# With settings of its own: the check must not write the recent games of whoever runs it.
mkdir -p "$build/config"
XDG_CONFIG_HOME="$build/config" QT_QPA_PLATFORM=offscreen timeout 3 \
    "$root/bin/glowtile-simulator" "$root/share/glowtile-simulator/games/demo.gtbin" \
    2>"$build/start.err" || status=$?
[ "$status" -eq 124 ] || fail "installed glowtile-simulator did not keep running: $(cat "$build/start.err")"

# Started from the menu, the program's working folder is the sample games': an empty command
# line's Open dialog starts there.
grep -qx "Path=$prefix/share/glowtile-simulator/games" "$root/share/applications/$id.desktop" ||
    fail "the desktop entry does not start in the sample games' folder"

# The validators.
for entry in $id $id.Replay; do
    desktop-file-validate "$root/share/applications/$entry.desktop" || fail "desktop entry $entry"
done
appstreamcli validate --no-net --explain "$root/share/metainfo/$id.metainfo.xml" ||
    fail "AppStream metainfo"
xmllint --noout "$root/share/mime/packages/glowtile-simulator.xml" \
    "$root/share/icons/hicolor/scalable/apps/$id.svg" || fail "XML files"
for page in "$root"/share/man/man1/*.1; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "manual page $(basename "$page"): $warnings"
done

# The two file types as the desktop sees them: by the first bytes without the extension, and
# by the extension alone.
mime=$build/mime-check
rm -rf "$mime" && mkdir -p "$mime/share/mime/packages"
cp "$root/share/mime/packages/glowtile-simulator.xml" "$mime/share/mime/packages/"
XDG_DATA_DIRS=$mime/share:/usr/share update-mime-database "$mime/share/mime"
cp "$root/share/glowtile-simulator/games/demo.gtbin" "$mime/no-extension"
printf 'not a game' >"$mime/other.gtbin"
printf 'glowtile-replay 1\ngame demo.gtbin\n' >"$mime/replay-no-extension"
printf 'not a recording\n' >"$mime/other.gtreplay"
for f in no-extension:gtbin other.gtbin:gtbin replay-no-extension:replay other.gtreplay:replay; do
    type=$(XDG_DATA_DIRS=$mime/share:/usr/share gio info -a standard::content-type \
        "$mime/${f%%:*}" | sed -n 's/.*content-type: //p')
    [ "$type" = "application/x-glowtile-${f#*:}" ] || fail "${f%%:*} is seen as $type"
done

# The project taken in by another one through add_subdirectory: the programs still build.
outer=$build/outer-check
rm -rf "$outer" && mkdir -p "$outer"
printf '%s\n' 'cmake_minimum_required(VERSION 3.25)' 'project(Outer LANGUAGES CXX)' \
    "add_subdirectory(\"$top\" glowtile)" >"$outer/CMakeLists.txt"
if cmake -S "$outer" -B "$outer/build" -DCMAKE_BUILD_TYPE=Release >/dev/null; then
    cmake --build "$outer/build" -j "$(nproc 2>/dev/null || echo 2)" \
        --target glowtile-simulator gtrun >/dev/null || fail "does not build as a sub-project"
else
    fail "does not configure as a sub-project"
fi

[ "$failed" -eq 0 ] && echo "install-check: all checks passed"
exit "$failed"
