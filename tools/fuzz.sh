#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (apart from the main g++ build) and fuzzes
# each for a bounded time, starting from its committed seed corpus. A crash stops nothing but
# its own target; the script fails at the end if any target found one.
#
# Usage: tools/fuzz.sh [--each SECONDS | --total SECONDS] [--build DIR] [--list] [TARGET...]
#   --each SECONDS   fuzz every target this long (default 20)
#   --total SECONDS  share this much time out among the targets (at least 5 s each)
#   --build DIR      where the binaries, new inputs and crash files go (default build-fuzz)
#   TARGET...        only these targets (default: all)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

# One line per target: name | seed folders | sources | libFuzzer options. Folders and sources
# are relative to the source root; the seeds are only read, new inputs go to the build folder.
# To add a target, write its entry point (LLVMFuzzerTestOneInput), a seed corpus and a replay
# test beside it (see tests/support/fuzz_replay.cpp), and add its line here.
targets=(
    "gtbin | tests/sim-standin/corpus
           | standins/sim-standin/core/*.cpp tests/sim-standin/fuzz/gtbin_fuzz_target.cpp
           | -max_len=4096"
    "gtasm | tests/sim-standin/gtasm-corpus standins/sim-standin/games
           | standins/sim-standin/core/*.cpp standins/sim-standin/asm/assembler.cpp standins/sim-standin/asm/expression.cpp
             standins/sim-standin/asm/tokenizer.cpp tests/sim-standin/fuzz/gtasm_fuzz_target.cpp
           | -max_len=8192 -dict=tests/sim-standin/fuzz/gtasm.dict"
    "display_request | tests/display-standin/request-corpus
           | standins/display-standin/device_protocol.cpp standins/display-standin/terminal_picture.cpp
             tests/display-standin/fuzz/request_fuzz_target.cpp
           | -max_len=2048"
    "host_message | tests/simhost/corpus
           | frontend/simproto/host_protocol.cpp simhost/host_server.cpp frontend/simproto/library_path.cpp
             tests/simhost/fuzz/host_message_fuzz_target.cpp
           | -max_len=70000"
    "replay | tests/replay/corpus
           | frontend/replay/replay_format.cpp tests/replay/fuzz/replay_fuzz_target.cpp
           | -max_len=4096"
    "driver_reply | tests/device/corpus
           | frontend/device/driver_reply.cpp frontend/device/posix_device_link.cpp
             tests/device/fuzz/driver_reply_fuzz_target.cpp
           | -max_len=1024"
)

each=20
total=""
build=$top/build-fuzz
list=0
wanted=()
while [ $# -gt 0 ]; do
    case "$1" in
    --each) each=${2:?--each needs SECONDS}; shift 2 ;;
    --total) total=${2:?--total needs SECONDS}; shift 2 ;;
    --build) build=${2:?--build needs DIR}; shift 2 ;;
    --list) list=1; shift ;;
    -h | --help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) wanted+=("$1"); shift ;;
    esac
done

field() { # field N LINE: the Nth |-separated field, with its spaces squeezed
    echo "$2" | tr '\n' ' ' | cut -d'|' -f"$1" | xargs
}

chosen=()
for line in "${targets[@]}"; do
    name=$(field 1 "$line")
    if [ ${#wanted[@]} -eq 0 ] || printf '%s\n' "${wanted[@]}" | grep -qx "$name"; then
        chosen+=("$line")
    fi
done
if [ $list -eq 1 ]; then
    for line in "${targets[@]}"; do field 1 "$line"; done
    exit 0
fi
if [ ${#chosen[@]} -eq 0 ]; then
    echo "fuzz.sh: no such target: ${wanted[*]} (try --list)" >&2
    exit 2
fi
if [ -n "$total" ]; then
    each=$((total / ${#chosen[@]}))
    [ "$each" -ge 5 ] || each=5
fi

# Build every chosen target at once; each is one clang invocation.
mkdir -p "$build"
cd "$top"
pids=()
for line in "${chosen[@]}"; do
    name=$(field 1 "$line")
    # shellcheck disable=SC2046 # the sources are globs, split on purpose
    clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined \
        -fno-sanitize-recover=undefined -I"$top" $(field 3 "$line") \
        -o "$build/${name}_fuzz" >"$build/${name}_build.log" 2>&1 &
    pids+=($!)
done
for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then
        name=$(field 1 "${chosen[$i]}")
        cat "$build/${name}_build.log" >&2
        echo "fuzz.sh: building the $name target failed" >&2
        exit 1
    fi
done

failed=()
for line in "${chosen[@]}"; do
    name=$(field 1 "$line")
    mkdir -p "$build/$name/corpus" "$build/$name/crashes"
    echo "== fuzzing $name for $each s"
    # shellcheck disable=SC2046 # the seed folders and options are lists, split on purpose
    if ! "$build/${name}_fuzz" -max_total_time="$each" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$build/$name/crashes/" $(field 4 "$line") \
        "$build/$name/corpus" $(field 2 "$line"); then
        failed+=("$name")
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz.sh: crashes in ${failed[*]}; the inputs are in $build/<target>/crashes/." >&2
    echo "Fix the fault and add each input to the target's seed corpus as a regression input." >&2
    exit 1
fi
echo "fuzz.sh: ${#chosen[@]} targets fuzzed for $each s each, no crashes"
