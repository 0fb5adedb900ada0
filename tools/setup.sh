#!/usr/bin/env bash
# Installs the Debian packages that are missing (nothing when all are there), then configures
# and builds one build tree.
# Usage: tools/setup.sh [--run] BUILD_DIR [extra cmake arguments...]
#   --run  only what building and running the program needs: no tests, no benchmarks, and the
#          Windows library host only where mingw-w64 is already installed
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
lists=(packages.txt packages-test.txt)
tests=ON
if [ "${1:-}" = --run ]; then
    lists=(packages.txt)
    tests=OFF
    shift
fi
build=${1:?usage: setup.sh [--run] BUILD_DIR [cmake arguments]}
shift

"$here/install-packages.sh" "${lists[@]}"

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLOWTILE_BUILD_TESTS=$tests \
    "$@" >/dev/null
cmake --build "$build" -j "$jobs"
