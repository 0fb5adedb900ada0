#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows program as a user meets it, under Wine on an X server of its own with a window
# manager, driven by real key presses: the window appears, a held key lights its indicator and
# reaches the library (the keys game lights its LED), Help/Info shows the library's text,
# File/Open loads another game (whose LEDs then move), and File/Quit ends the game, the program
# and any library host. Screenshots of each step land in SHOTS as PPM pictures. With --driver,
# Output/GLOWtile mirrors the game onto the stand-in kernel driver (gtusb0.sys and
# gtusb-standin.exe in DRIVER_FOLDER): the frames it takes follow the keys held, and Quit
# closes the device.
# Usage: tools/windows-endtoend.sh [--by-file-type] [--driver DRIVER_FOLDER] PROGRAM_FOLDER
#        GAMES_FOLDER SHOTS SCREEN_PROBE
# (runs in the caller's WINEPREFIX, which no other program may be using). --by-file-type opens
# the game with the command that the .gtbin file type registers for this user, as Explorer
# would run it, rather than starting the program in PROGRAM_FOLDER. (Wine's own "start" does
# not see a user's file types: its HKEY_CLASSES_ROOT leaves out HKCU\Software\Classes.)
set -euo pipefail
byType=
driver=
while [ $# -gt 0 ]; do
    case "$1" in
    --by-file-type) byType=1; shift ;;
    --driver) driver=$(cd "$2" && pwd); shift 2 ;;
    *) break ;;
    esac
done
program=$(cd "$1" && pwd)
games=$(cd "$2" && pwd)
shots=$3
probe=$(cd "$(dirname "$4")" && pwd)/$(basename "$4")
mkdir -p "$shots"
export WINEDEBUG=-all
# Wine programs run by the caller without a display (wineboot, reg, the installer) leave a
# session whose desktop has no display for a few seconds; windows made in it would never reach
# the X server below.
wineserver -w

fail() {
    echo "windows-endtoend: $*" >&2
    exit 1
}

# An X server on a display number that is free, and a window manager, so that focus and
# activation work as on a desktop.
for _ in $(seq 20); do
    number=$((RANDOM % 800 + 100))
    [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ] || break
done
Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=":$number"
simulator=
cleanup() {
    [ -z "$simulator" ] || kill "$simulator" 2>/dev/null || true
    wineserver -k >/dev/null 2>&1 || true
    [ -z "${wm:-}" ] || kill "$wm" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 50); do
    xdotool getmouselocation >/dev/null 2>&1 && break
    sleep 0.1
done
openbox >/dev/null 2>&1 &
wm=$!

# waitFor SECONDS COMMAND...: until the command succeeds.
waitFor() {
    local tries=$(($1 * 10))
    shift
    for _ in $(seq "$tries"); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}
# The title names the game first once it is loaded ("keys.gtbin – GLOWtile-Simulator").
windows() { xdotool search --onlyvisible --name 'GLOWtile-Simulator' 2>/dev/null || true; }
oneWindow() { [ "$(windows | wc -l)" -eq 1 ]; }
twoWindows() { [ "$(windows | wc -l)" -ge 2 ]; }
shot() { "$probe" "$window" ppm "$shots/$1.ppm"; }

# The mean red of a box in twips of the client area (below the menu bar), as the probe reads it.
red() { # LEFT TOP WIDTH HEIGHT
    "$probe" "$window" red $(($1 / 15)) $(($2 / 15 + menu)) $(($3 / 15)) $(($4 / 15))
}
ledRed() { # COLUMN ROW: the middle of that LED
    red $((240 + 180 * $1 + 45)) $((240 + 300 * $2 + 60)) 75 75
}
isBright() { [ "$("$@")" -ge 150 ]; }
isDark() { [ "$("$@")" -lt 100 ]; }

if [ -n "$byType" ]; then
    command=$(wine reg query 'HKCU\Software\Classes\GLOWtile.Game\shell\open\command' /ve \
        2>/dev/null | tr -d '\r' | sed -n 's/.*REG_SZ *//p')
    # The program in quotes, then the file in quotes, as Explorer fills it in.
    [[ "$command" =~ ^\"([^\"]+)\"\ \"%1\"$ ]] || fail "the file type opens with: $command"
    wine "${BASH_REMATCH[1]}" "$(winepath -w "$games/keys.gtbin")" &
else
    (cd "$program" && exec wine ./glowtile-simulator.exe "$(winepath -w "$games/keys.gtbin")") &
fi
simulator=$!
# Long enough for Wine to set up its 32-bit side for the library host the first time.
waitFor 180 oneWindow || fail "the window did not appear"
window=$(windows)
isActive() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ]; }
# activate STEP: the window takes the keyboard. On a loaded machine Wine may let a request go
# by while the program is busy (starting its library, closing a dialog), as a user's click can
# be missed, so the request is made again every second, for up to half a minute.
activate() {
    for _ in $(seq 30); do
        xdotool windowactivate "$window" >/dev/null 2>&1 || true
        waitFor 1 isActive && return 0
    done
    fail "the window does not take the keyboard $1"
}
activate "once it appeared"
height=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')
menu=$((height - 425)) # the client area is 425 pixels high at 100 %
[ "$menu" -gt 0 ] && [ "$menu" -lt 60 ] || fail "unexpected window height $height"
sleep 1
shot 1-started

# The stand-in driver, started while the program keeps Wine's server (and so its services) up.
# Its companion runs with the 64-bit loader: Debian's wine script would use the 32-bit one,
# which marks the service as one for the 32-bit side, where the 64-bit driver cannot start.
record=$shots/device-frames.bin
standIn() { /usr/lib/wine/wine64 "$driver/gtusb-standin.exe" "$@"; }
counts() { standIn counts | tr -d '\r'; }
# The byte of the newest frame the driver took that holds LED (COLUMN, ROW), in the high
# nibble for an even column.
frameByte() { # COLUMN ROW
    [ -s "$record" ] || return 1
    tail -c 260 "$record" | od -An -tu1 -v -j $((13 * $2 + $1 / 2)) -N1 | tr -d ' '
}
mirrored() { # COLUMN ROW LEVEL: the newest frame shows the LED at that level
    local byte
    byte=$(frameByte "$1" "$2") || return 1
    [ $(($1 % 2 == 0 ? byte >> 4 : byte & 15)) -eq "$3" ]
}
if [ -n "$driver" ]; then
    rm -f "$record"
    standIn install "$(winepath -w "$driver/gtusb0.sys")" "$(winepath -w "$record")" ||
        fail "the stand-in driver could not be installed"
    standIn start || fail "the stand-in driver did not start"
    activate "after the driver started"
    xdotool key alt+o g
    opened() { counts | grep -q 'opens 1,.* open 1'; }
    waitFor 30 opened || fail "Output/GLOWtile did not open the device: $(counts)"
    waitFor 10 mirrored 2 4 3 && mirrored 2 3 0 || fail "the device did not get the keys game's picture"
fi

# Nothing held: the keys game's LED for button 1 is dark and the button is not framed.
waitFor 10 isDark ledRed 2 3 || fail "button 1's LED is lit with nothing held"
frameTop() { red 5280 360 375 15; } # the top line of button 1's label
[ "$(frameTop)" -ge 150 ] || fail "button 1 is framed with nothing held"

# Key 1 and W held: button 1 framed, the first pad's Up lit, both reach the library.
xdotool keydown 1 keydown w
waitFor 10 isBright ledRed 2 3 || fail "holding 1 did not reach the library"
waitFor 10 isBright ledRed 8 9 || fail "holding W did not reach the library"
[ "$(frameTop)" -lt 100 ] || fail "holding 1 did not frame its button"
padUp() { red 5700 2100 255 255; } # the first pad's Up indicator
[ "$(padUp)" -ge 100 ] || fail "holding W did not light the pad's Up indicator"
if [ -n "$driver" ]; then
    waitFor 10 mirrored 2 3 15 && waitFor 10 mirrored 8 9 15 ||
        fail "the device's frames do not show 1 and W held"
fi
shot 2-keys-held
xdotool keyup w keyup 1
waitFor 10 isDark ledRed 2 3 || fail "releasing 1 did not reach the library"
if [ -n "$driver" ]; then
    waitFor 10 mirrored 2 3 0 && waitFor 10 mirrored 8 9 0 ||
        fail "the device's frames do not show 1 and W let go"
fi
[ "$(padUp)" -lt 60 ] || fail "releasing W left the pad's Up indicator lit"

# File/Open: the Open dialog takes the demo game's path.
xdotool key ctrl+o
sleep 2
xdotool type --delay 20 "$(winepath -w "$games/demo.gtbin")"
xdotool key Return
waitFor 20 oneWindow || fail "the Open dialog did not close"
sleep 1
activate "after the Open dialog"
panel() { red 120 120 4935 6135; }
first=$(panel)
changed() { [ "$(panel)" != "$first" ]; }
waitFor 10 changed || fail "the demo game's LEDs do not move after File/Open"
shot 3-demo-loaded

# Help/Info: a second window with the library's own text, which names the game it loaded.
# Info by its mnemonic: it is the last of the Help menu's items.
xdotool key alt+h i
waitFor 20 twoWindows || fail "Help/Info showed no box"
sleep 1
info=$(windows | grep -vx "$window" | head -1)
"$probe" "$info" ppm "$shots/4-info.ppm"
# Qt's message boxes copy their text with Ctrl+C; Wine hands it to the X clipboard.
xdotool key ctrl+c
sleep 1
text=$(xclip -selection clipboard -o 2>/dev/null || true)
case "$text" in
*"GlowTile stand-in simulation library"*demo.gtbin*) ;;
*) fail "the Info box does not show the library's text: $text" ;;
esac
xdotool key Return
waitFor 10 oneWindow || fail "the Info box did not close"

# File/Quit ends the program and, once the game has ended, every Wine process (the host too).
activate "after the Info box"
xdotool key ctrl+q
waitFor 30 eval '! kill -0 $simulator' || fail "File/Quit did not end the program"
wait "$simulator" || fail "the program ended with status $?"
simulator=
if [ -n "$driver" ]; then
    # Every frame taken whole, with its end-of-frame; the device closed by Quit.
    now=$(counts)
    frames=$(($(stat -c %s "$record") / 260))
    [[ "$now" =~ ^frames\ ([0-9]+),\ end-of-frames\ ([0-9]+),\ refused\ requests\ 0,\ opens\ 1,.*\ open\ 0, ]] &&
        [ "${BASH_REMATCH[1]}" -eq "$frames" ] && [ "${BASH_REMATCH[2]}" -eq "$frames" ] ||
        fail "the driver's counts after Quit: $now ($frames frames recorded)"
    echo "windows-endtoend: the device got $frames frames"
    standIn stop && standIn remove || fail "the stand-in driver did not stop"
fi
timeout 60 wineserver -w || fail "a Windows process (the library host?) outlived the program"
echo "windows-endtoend: passed with $program"
