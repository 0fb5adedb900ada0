#!/usr/bin/env bash
# Builds the Windows programs with mingw-w64 and tests them under Wine, each time in fresh Wine
# prefixes of its own that are removed at the end:
#  - the 32-bit build (the library host, the stand-in DLL and what needs no Qt) and its tests;
#  - Qt, giflib and SDL2 for 64-bit Windows from Debian's sources (tools/windows-deps.sh; cached);
#  - the whole 64-bit program and all its tests, the hosted binding's with the 32-bit build;
#  - the release (tools/windows-release.sh), played end to end on an X server of its own with
#    the 32-bit stand-in through the host and with the 64-bit one in-process, its picture
#    mirrored onto the stand-in kernel driver of the display device;
#  - the installer: installed silently in a fresh prefix, a game opened through the file type,
#    uninstalled, and nothing left behind; then in a folder of the user's (whose files stay as
#    they are), over a copy left running (refused), and over a sample game the user changed
#    and the makers' library put in place of ours (both kept, by the uninstaller too).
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
"$here/install-packages.sh" packages-windows.txt

step() { # LABEL: prints how long the previous step took
    local now
    now=$(date +%s)
    [ -z "${stepName:-}" ] || echo "test-windows: $stepName took $((now - stepStart)) s"
    stepName=$1
    stepStart=$now
}

prefixes=()
newPrefix() { # NAME: a fresh, booted Wine prefix in WINEPREFIX
    WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/glowtile-wine-$1.XXXXXX")
    export WINEPREFIX
    prefixes+=("$WINEPREFIX")
    # On a loaded machine wineboot has failed with status 53 while making a new prefix: one
    # more try, after its server has ended, before the run fails.
    local status=0
    DISPLAY= wineboot -i >/dev/null 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        echo "test-windows: making the Wine prefix $1 failed (status $status); trying once more" >&2
        wineserver -k >/dev/null 2>&1 || true
        DISPLAY= wineboot -i >/dev/null 2>&1
    fi
    # Wine's own fonts (Tahoma, MS Sans Serif) where a Windows program finds fonts.
    ln -sf /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
}
cleanup() {
    for prefix in "${prefixes[@]}"; do
        WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
        rm -rf "$prefix"
    done
}
trap cleanup EXIT
export WINEDEBUG=-all
# Wine copies the installer's Start-menu entries and icons into the user's own desktop menus
# (~/.local/share/applications, icons, menus): the tests' prefixes are thrown away, so nothing
# of them may land in the home folder. The shortcuts themselves stay inside the prefix.
export WINEDLLOVERRIDES="winemenubuilder.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
newPrefix tests

build() { # NAME CMAKE_ARGUMENTS...
    local name=$1
    shift
    cmake -S "$top" -B "$root/$name" -G Ninja -DGLOWTILE_WERROR=ON \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$root/$name" -j "$jobs"
    ctest --test-dir "$root/$name" --output-on-failure -j "$jobs"
}

step "the 32-bit build and its tests"
build i686 -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-i686.cmake" -DGLOWTILE_GUI=OFF

step "Qt, giflib and SDL2 for Windows"
deps=$("$here/windows-deps.sh" --jobs "$jobs" x86_64 | tail -1)

step "the 64-bit program and its tests"
build x86_64 -DCMAKE_TOOLCHAIN_FILE="$deps/qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$top/cmake/mingw-x86_64.cmake" \
    -DGLOWTILE_WINDOWS_DEPS="$deps" -DGLOWTILE_WIN32_BIN="$root/i686/bin"

step "the release"
mapfile -t release < <("$here/windows-release.sh" "$root/x86_64" "$root/i686/bin" "$root/release")
folder=${release[0]}
installer=${release[2]}
ls -l "${release[1]}" "$installer"

step "the release end to end"
g++ -std=c++20 -O1 -o "$root/screen_probe" "$top/tests/windows/screen_probe.cpp" -lxcb
newPrefix endtoend
"$here/windows-endtoend.sh" --driver "$root/x86_64/bin" "$folder" "$folder/games" \
    "$root/screenshots/hosted" "$root/screen_probe"
# The same with the 64-bit stand-in in the makers' DLL's place: it runs in-process.
rm -rf "$root/release-64"
cp -r "$folder" "$root/release-64"
cp "$root/x86_64/bin/GlowTileSimDll.dll" "$root/release-64/"
"$here/windows-endtoend.sh" --driver "$root/x86_64/bin" "$root/release-64" "$folder/games" \
    "$root/screenshots/in-process" "$root/screen_probe"

step "the installer"
newPrefix installer
wine "$installer" /S
wineserver -w
windowsPath() { winepath -u "$(wine cmd /c echo "$1" 2>/dev/null | tr -d '\r')"; }
installed=$(windowsPath '%LOCALAPPDATA%')/Programs/GLOWtile\ Simulator
startMenu=$(windowsPath '%APPDATA%')/Microsoft/Windows/Start\ Menu/Programs
[ -x "$installed/glowtile-simulator.exe" ] || { echo "test-windows: nothing installed" >&2; exit 1; }
[ -e "$startMenu/GLOWtile Simulator.lnk" ] || { echo "test-windows: no Start-menu entry" >&2; exit 1; }
# It starts in the sample games' folder ("Start in", UTF-16 in the link), where Open then begins.
tr -d '\0' <"$startMenu/GLOWtile Simulator.lnk" | grep -qa 'GLOWtile Simulator\\games' ||
    { echo "test-windows: the Start-menu entry does not start in the games folder" >&2; exit 1; }
diff -r "$folder" "$installed" --exclude=uninstall.exe >/dev/null ||
    { echo "test-windows: the installed files differ from the release" >&2; exit 1; }
query() { wine reg query "$1" /ve 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_SZ *//p'; }
[ "$(query 'HKCU\Software\Classes\.gtbin')" = GLOWtile.Game ] &&
    query 'HKCU\Software\Classes\GLOWtile.Game\DefaultIcon' | grep -qi 'glowtile-simulator.exe",0' ||
    { echo "test-windows: the .gtbin file type is not registered with its icon" >&2; exit 1; }
"$here/windows-endtoend.sh" --by-file-type "$installed" "$installed/games" \
    "$root/screenshots/installed" "$root/screen_probe"
wine "$installed/uninstall.exe" /S
wineserver -w
left=()
[ ! -e "$installed" ] || left+=("$installed")
[ ! -e "$startMenu/GLOWtile Simulator.lnk" ] || left+=("the Start-menu entry")
for key in 'HKCU\Software\Classes\.gtbin' 'HKCU\Software\Classes\GLOWtile.Game' \
    'HKCU\Software\Classes\.gtreplay' 'HKCU\Software\Classes\GLOWtile.Replay' \
    'HKCU\Software\GLOWtile' \
    'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\GLOWtileSimulator'; do
    ! wine reg query "$key" >/dev/null 2>&1 || left+=("$key")
done
if [ ${#left[@]} -gt 0 ]; then
    printf 'test-windows: the uninstaller left %s\n' "${left[@]}" >&2
    exit 1
fi

step "the installer beside the user's files"
# A folder of the user's with files of the same names as the release's: the installer goes
# into a folder of its own inside it and never touches them.
mine=$(windowsPath '%LOCALAPPDATA%')/MyStuff
mkdir -p "$mine/games"
for f in README.md LICENSE games/pong.gtbin; do echo "the user's $f" >"$mine/$f"; done
(cd "$mine" && find . -type f -exec sha256sum {} +) | sort >"$root/mine.sums"
installInto() { # FOLDER: the installer's exit status
    local status=0
    # Through cmd: /D= takes the rest of the command line as it is, and Wine would put a
    # folder with a space in quotes.
    wine cmd /c "$(winepath -w "$installer") /S /D=$(winepath -w "$1")" || status=$?
    return "$status"
}
mineUnchanged() {
    (cd "$mine" && find . -path './GLOWtile Simulator' -prune -o -type f -exec sha256sum {} +) |
        sort | cmp -s - "$root/mine.sums" || { echo "test-windows: $1 changed the user's files" >&2; exit 1; }
}
installInto "$mine" || { echo "test-windows: the installer failed in a folder of the user's" >&2; exit 1; }
ours=$mine/GLOWtile\ Simulator
diff -r "$folder" "$ours" --exclude=uninstall.exe >/dev/null ||
    { echo "test-windows: the installer did not go into a folder of its own" >&2; exit 1; }
mineUnchanged "installing"
# A folder of the program's name that holds something else is refused.
other=$(windowsPath '%LOCALAPPDATA%')/Other/GLOWtile\ Simulator
mkdir -p "$other" && echo "the user's notes" >"$other/notes.txt"
! installInto "$other" && [ "$(ls "$other")" = notes.txt ] ||
    { echo "test-windows: the installer did not refuse a folder holding other files" >&2; exit 1; }

# A copy left running (a waiting stand-in in the program's place): the installer and the
# uninstaller stop without a change; once it ended, the installer puts the program back.
x86_64-w64-mingw32-gcc -O1 -o "$root/stdin_waiter.exe" "$top/tests/windows/stdin_waiter.c"
cp "$root/stdin_waiter.exe" "$ours/glowtile-simulator.exe"
rm -f "$root/waiter-input" && mkfifo "$root/waiter-input"
wine "$ours/glowtile-simulator.exe" <"$root/waiter-input" &
waiter=$!
exec 7>"$root/waiter-input"
! installInto "$mine" && cmp -s "$root/stdin_waiter.exe" "$ours/glowtile-simulator.exe" ||
    { echo "test-windows: the installer went on over a running copy" >&2; exit 1; }
# In place (_?=): it then ends before wine returns.
wine "$ours/uninstall.exe" /S "_?=$(winepath -w "$ours")" || true
[ -e "$ours/games/demo.gtbin" ] && [ -e "$ours/Qt6Core.dll" ] ||
    { echo "test-windows: the uninstaller went on with a running copy" >&2; exit 1; }
exec 7>&-
wait "$waiter"
wineserver -w

# A sample game the user changed is kept by the next installation and by the uninstaller;
# the unchanged ones are replaced and removed.
echo "the user's change" >>"$ours/games/snake.gtbin"
cp "$ours/games/snake.gtbin" "$root/snake-changed.gtbin"
rm "$ours/games/keys.gtbin"
installInto "$mine" || { echo "test-windows: the installer failed over its own installation" >&2; exit 1; }
cmp -s "$ours/glowtile-simulator.exe" "$folder/glowtile-simulator.exe" &&
    cmp -s "$ours/games/keys.gtbin" "$folder/games/keys.gtbin" &&
    cmp -s "$ours/games/snake.gtbin" "$root/snake-changed.gtbin" ||
    { echo "test-windows: reinstalling did not renew the program and keep the changed game" >&2; exit 1; }
[ "$(query 'HKCU\Software\Classes\.gtreplay')" = GLOWtile.Replay ] &&
    wine reg query 'HKCU\Software\Classes\GLOWtile.Replay\shell\open\command' /ve 2>/dev/null |
    grep -q -- '--replay "%1"' ||
    { echo "test-windows: the .gtreplay file type is not registered for playback" >&2; exit 1; }
# The registered command plays a recording back (headless here, so that it ends by itself).
mkdir -p "$root/replay-check"
cp "$top/tests/replay/corpus/pong-real.gtreplay" "$folder/games/pong.gtbin" "$root/replay-check/"
open=$(wine reg query 'HKCU\Software\Classes\GLOWtile.Replay\shell\open\command' /ve |
    tr -d '\r' | sed -n 's/.*REG_SZ *//p')
printf '@%s --headless\r\n' "${open//%1/$(winepath -w "$root/replay-check/pong-real.gtreplay")}" \
    >"$root/replay-check/open.bat"
wine cmd /c "$(winepath -w "$root/replay-check/open.bat")" | grep -q '^played 18 steps' ||
    { echo "test-windows: a recording opened through its file type does not play" >&2; exit 1; }
wine reg query "HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\GLOWtileSimulator" \
    /v EstimatedSize 2>/dev/null | grep -q 'REG_DWORD *0x[1-9a-f]' ||
    { echo "test-windows: the uninstall entry has no EstimatedSize" >&2; exit 1; }
# The makers' library put in place of ours (told by its content): an update keeps it, and so
# does the uninstaller; an older library of ours (its SHA-256 recorded when it was installed)
# is renewed.
printf 'an older stand-in' >"$ours/GlowTileSimDll.dll"
wine reg add 'HKCU\Software\GLOWtile\Simulator' /v LibrarySha256 /f \
    /d "$(sha256sum "$ours/GlowTileSimDll.dll" | cut -c1-64)" >/dev/null 2>&1
installInto "$mine" && cmp -s "$ours/GlowTileSimDll.dll" "$folder/GlowTileSimDll.dll" ||
    { echo "test-windows: an update did not renew the library it had installed" >&2; exit 1; }
printf "the makers' library" >"$ours/GlowTileSimDll.dll"
cp "$ours/GlowTileSimDll.dll" "$root/makers.dll"
installInto "$mine" && cmp -s "$ours/GlowTileSimDll.dll" "$root/makers.dll" ||
    { echo "test-windows: an update replaced the user's own GlowTileSimDll.dll" >&2; exit 1; }
wine "$ours/uninstall.exe" /S
wineserver -w
[ "$(cd "$ours" && find . -type f | sort | tr '\n' ' ')" = "./GlowTileSimDll.dll ./games/snake.gtbin " ] &&
    cmp -s "$ours/GlowTileSimDll.dll" "$root/makers.dll" ||
    { echo "test-windows: the uninstaller did not remove exactly the unchanged files" >&2; exit 1; }
mineUnchanged "uninstalling"
step ""
