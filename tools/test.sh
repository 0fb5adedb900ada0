#!/usr/bin/env bash
# Sets up, builds and runs every test headless: once in a normal build with warnings as errors,
# once with AddressSanitizer and UndefinedBehaviorSanitizer, with a short fuzz run in between.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
export QT_QPA_PLATFORM=offscreen

# The Windows program, its release and its installer, built and tested under Wine (installs
# mingw-w64 and Wine first, so the builds below also test the library host through Wine).
"$top/tools/test-windows.sh" "$top/build-windows"

"$top/tools/setup.sh" "$top/build-test" -DGLOWTILE_WERROR=ON
ctest --test-dir "$top/build-test" --output-on-failure -j "$jobs"

# A Release build installed as a packager does, with the desktop files' validators.
"$top/tools/install-check.sh" "$top/build-release"
# The Debian package, built and checked by lintian.
"$top/tools/package.sh" "$top/build-package"

# A short bounded fuzz run of every fuzz target (a separate clang build).
"$top/tools/fuzz.sh" --total 30 --build "$top/build-fuzz"

"$top/tools/setup.sh" "$top/build-sanitize" -DGLOWTILE_WERROR=ON -DGLOWTILE_SANITIZE=ON \
    -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$top/build-sanitize" --output-on-failure -j "$jobs"
