#!/bin/sh
# SPDX-License-Identifier: MIT
# How much faster --test checks eight recordings with --jobs 8 than one after another, in one
# run: prints both times and their ratio. Usage: bench/replay/test_jobs.sh BUILD_DIR [STEPS]
set -eu
bin=${1:?usage: test_jobs.sh BUILD_DIR [STEPS]}/bin
steps=${2:-60000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/recordings"
# Eight of one game, which redraws on every step, so that the checks take alike long.
cp "$bin/games/demo.gtbin" "$work/recordings/"
for take in 1 2 3 4 5 6 7 8; do
    "$bin/glowtile-simulator" --headless "$work/recordings/demo.gtbin" --until-step "$steps" \
        --record-inputs "$work/recordings/demo-$take.gtreplay" >/dev/null
done
seconds() {
    start=$(date +%s.%N)
    "$bin/glowtile-simulator" --test "$work/recordings" --jobs "$1" >"$work/out-$1" || {
        cat "$work/out-$1"
        exit 1
    }
    end=$(date +%s.%N)
    echo "$start $end" | awk '{ printf "%.3f", $2 - $1 }'
}
one=$(seconds 1)
eight=$(seconds 8)
echo "8 recordings of $steps steps on $(nproc) cores: --jobs 1 $one s, --jobs 8 $eight s," \
    "$(echo "$one $eight" | awk '{ printf "%.1f", $1 / $2 }')x faster"
