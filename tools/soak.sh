#!/usr/bin/env bash
# Soak run (not a CI test): plays each bundled game on an X server of its own (Xvfb) with a
# storm of key presses, the device output switched on and off through its menu, and the display
# stand-in killed, restarted, stopped and continued underneath; prints the simulator's memory
# (RSS) every few seconds and every sanitizer report the run produced.
#
# Usage: tools/soak.sh [--each SECONDS | --total SECONDS] [--every SECONDS] [BUILD_DIR]
#   --each SECONDS   play every game this long
#   --total SECONDS  share this much time out among the games (default 600)
#   --every SECONDS  how often the RSS is sampled (default 5)
#   BUILD_DIR        a build folder (default build): a Release build shows whether memory stays
#                    flat, a sanitizer build (-DGLOWTILE_SANITIZE=ON) whether anything is reported
# Exits with 1 when a sanitizer reported something or the simulator died or would not quit.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

each=""
total=600
every=5
build=$top/build
while [ $# -gt 0 ]; do
    case "$1" in
    --each) each=${2:?--each needs SECONDS}; shift 2 ;;
    --total) total=${2:?--total needs SECONDS}; shift 2 ;;
    --every) every=${2:?--every needs SECONDS}; shift 2 ;;
    -h | --help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "soak.sh: unknown option $1" >&2; exit 2 ;;
    *) build=$(cd "$1" && pwd); shift ;;
    esac
done

bin=$build/bin
simulator=$bin/glowtile-simulator
display=$bin/glowtile-display
for program in "$simulator" "$display"; do
    [ -x "$program" ] || { echo "soak.sh: $program is missing; build $build first" >&2; exit 2; }
done
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "soak.sh: $tool is missing (tools/setup.sh installs it)" >&2; exit 2; }
done
games=("$bin"/games/*.gtbin)
[ -e "${games[0]}" ] || { echo "soak.sh: no games in $bin/games" >&2; exit 2; }
[ -n "$each" ] || each=$((total / ${#games[@]}))
[ "$each" -ge 10 ] || each=10

# Everything of the run lives in one private folder: the device folder, the logs, the
# sanitizer reports.
work=$(mktemp -d /tmp/glowtile-soak-XXXXXX)
chmod 700 "$work"
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run
# Reports go to files, one per process, so that none is lost among the program's output.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}:log_path=$work/sanitizer
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}:log_path=$work/sanitizer
export LSAN_OPTIONS=${LSAN_OPTIONS:-}${LSAN_OPTIONS:+:}suppressions=$top/tools/soak-leaks.supp:print_suppressions=0
export QT_QPA_PLATFORM=xcb

xvfb_pid=""
display_pid=""
simulator_pid=""
cleanup() {
    for pid in "$simulator_pid" "$display_pid"; do
        if [ -n "$pid" ]; then
            kill -CONT "$pid" 2>/dev/null || true
            kill "$pid" 2>/dev/null || true
        fi
    done
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

# An X server on a display number nobody uses; it writes that number once it is ready.
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 30 number <&"$displayfd" || { echo "soak.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$number

start_display() { # start_display GAME: its counts go to that game's display log
    "$display" --quiet --dir "$XDG_RUNTIME_DIR" >>"$work/$1-display.log" 2>&1 &
    display_pid=$!
}

stop_display() {
    kill -CONT "$display_pid" 2>/dev/null || true
    kill "$display_pid" 2>/dev/null || true
    wait "$display_pid" 2>/dev/null || true
    display_pid=""
}

rss_kb() {
    awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0
}

# The 32 keys of the device, as xdotool names them.
keys=(1 2 3 4 5 6 7 8 w s a d r t f g c v x b Up Down Left Right Home Prior End Next Insert
    Delete BackSpace Return)

failures=0
echo "soak: $each s per game, RSS every $every s, build $build, work folder $work"
for game in "${games[@]}"; do
    name=$(basename "$game" .gtbin)
    start_display "$name"
    "$simulator" "$game" >"$work/$name.log" 2>&1 &
    simulator_pid=$!
    # The title names the game first: "pong.gtbin – GLOWtile-Simulator".
    window=$(timeout 30 xdotool search --sync --name 'GLOWtile-Simulator$' | head -1) || true
    if [ -z "$window" ]; then
        echo "soak: $name: the window did not appear" >&2
        failures=$((failures + 1))
        stop_display
        kill "$simulator_pid" 2>/dev/null || true
        wait "$simulator_pid" 2>/dev/null || true
        simulator_pid=""
        continue
    fi
    xdotool windowfocus --sync "$window" 2>/dev/null || true

    started=$SECONDS
    next_sample=$SECONDS
    next_toggle=$((SECONDS + 3))
    next_restart=$((SECONDS + 7))
    next_stall=$((SECONDS + 11))
    stalled_until=0
    held=()
    series=""
    toggles=0
    restarts=0
    stalls=0
    while [ $((SECONDS - started)) -lt "$each" ] && kill -0 "$simulator_pid" 2>/dev/null; do
        if [ "$SECONDS" -ge "$next_sample" ]; then
            rss=$(rss_kb "$simulator_pid")
            series+=" $rss"
            printf 'soak: %-6s t=%4ds rss=%s kB\n' "$name" $((SECONDS - started)) "$rss"
            next_sample=$((SECONDS + every))
        fi
        # Key storm: a few random presses and releases, some keys held across rounds.
        storm=()
        for _ in 1 2 3 4; do
            key=${keys[RANDOM % ${#keys[@]}]}
            if [ $((RANDOM % 2)) -eq 0 ]; then
                storm+=(keydown "$key")
                held+=("$key")
            else
                storm+=(keyup "$key")
            fi
        done
        if [ ${#held[@]} -gt 6 ]; then
            for key in "${held[@]}"; do storm+=(keyup "$key"); done
            held=()
        fi
        xdotool "${storm[@]}" 2>/dev/null || true
        if [ "$SECONDS" -ge "$next_toggle" ]; then
            # Output/GLOWtile through the menu's access keys, as a user would. Held keys are
            # let go first: a held arrow or Enter repeats inside the open menu and could pick
            # another item (File/Quit).
            [ ${#held[@]} -eq 0 ] || xdotool keyup "${held[@]}" 2>/dev/null || true
            held=()
            xdotool windowfocus "$window" key alt+o sleep 0.2 key g 2>/dev/null || true
            toggles=$((toggles + 1))
            next_toggle=$((SECONDS + 3 + RANDOM % 5))
        fi
        if [ "$stalled_until" -gt 0 ] && [ "$SECONDS" -ge "$stalled_until" ]; then
            kill -CONT "$display_pid" 2>/dev/null || true
            stalled_until=0
        fi
        if [ "$SECONDS" -ge "$next_restart" ] && [ "$stalled_until" -eq 0 ]; then
            stop_display
            start_display "$name"
            restarts=$((restarts + 1))
            next_restart=$((SECONDS + 8 + RANDOM % 8))
        fi
        if [ "$SECONDS" -ge "$next_stall" ] && [ "$stalled_until" -eq 0 ]; then
            kill -STOP "$display_pid" 2>/dev/null || true
            stalls=$((stalls + 1))
            stalled_until=$((SECONDS + 2 + RANDOM % 4))
            next_stall=$((SECONDS + 10 + RANDOM % 8))
        fi
        sleep 0.1
    done
    [ ${#held[@]} -eq 0 ] || xdotool keyup "${held[@]}" 2>/dev/null || true

    if ! kill -0 "$simulator_pid" 2>/dev/null; then
        wait "$simulator_pid" && status=0 || status=$?
        echo "soak: $name: the simulator ended by itself after $((SECONDS - started)) s (status $status)" >&2
        failures=$((failures + 1))
    else
        # File/Quit, so the program ends normally and the leak check runs.
        xdotool windowfocus "$window" key alt+f sleep 0.2 key q 2>/dev/null || true
        for _ in $(seq 100); do
            kill -0 "$simulator_pid" 2>/dev/null || break
            sleep 0.2
        done
        if kill -0 "$simulator_pid" 2>/dev/null; then
            echo "soak: $name: the simulator did not quit within 20 s" >&2
            kill -KILL "$simulator_pid" 2>/dev/null || true
            failures=$((failures + 1))
        fi
        wait "$simulator_pid" && status=0 || status=$?
        if [ "$status" -ne 0 ]; then
            echo "soak: $name: the simulator exited with status $status" >&2
            failures=$((failures + 1))
        fi
    fi
    simulator_pid=""
    stop_display
    read -r -a samples <<<"$series"
    if [ ${#samples[@]} -gt 0 ]; then
        max=$(printf '%s\n' "${samples[@]}" | sort -n | tail -1)
        echo "soak: $name: RSS first ${samples[0]} kB, last ${samples[-1]} kB, highest $max kB" \
            "over ${#samples[@]} samples"
    fi
    # Each display stand-in prints what it received when it ends.
    frames=$(awk '/^frames/ { sum += $2 } END { print sum + 0 }' "$work/$name-display.log")
    echo "soak: $name: $toggles output toggles, $restarts display restarts, $stalls stalls;" \
        "the displays received $frames frames"
done

reports=()
for report in "$work"/sanitizer*; do
    [ ! -s "$report" ] || reports+=("$report")
done
if [ ${#reports[@]} -gt 0 ]; then
    echo "soak: sanitizer reports:" >&2
    for report in "${reports[@]}"; do
        echo "---- $report" >&2
        cat "$report" >&2
    done
    failures=$((failures + 1))
else
    echo "soak: no sanitizer reports"
fi
for log in "$work"/*.log; do
    if grep -q "runtime error:\|AddressSanitizer\|LeakSanitizer" "$log"; then
        echo "soak: sanitizer output in $log" >&2
        failures=$((failures + 1))
    fi
done
echo "soak: logs in $work"
[ "$failures" -eq 0 ]
