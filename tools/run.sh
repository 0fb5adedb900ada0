#!/usr/bin/env bash
# Sets up and builds the project, then runs the simulator on the bundled demo game.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/setup.sh" "$top/build"
exec "$top/build/bin/glowtile-simulator" "$top/build/bin/games/demo.gtbin" "$@"
