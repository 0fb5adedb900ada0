#!/usr/bin/env bash
# Installs what building and running the program needs, builds the programs (no tests), then
# runs the simulator on the bundled demo game.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/setup.sh" --run "$top/build"
exec "$top/build/bin/glowtile-simulator" "$top/build/bin/games/demo.gtbin" "$@"
