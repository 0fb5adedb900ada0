#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a test whose Windows programs show windows of their own: on an X server of its own, in a
# Wine prefix of its own (made on first use). Wine ties its desktop to the display of the first
# program of a prefix's server, so the prefix's server is ended before and after the test.
# Without xvfb-run the test is skipped.
# Usage: wine-display-run.sh PREFIX COMMAND [ARGUMENTS...]
set -u
prefix=$1
shift
if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "SKIP   : xvfb-run is missing, which this test needs"
    exit 0
fi
WINEPREFIX=$prefix
GLOWTILE_WINEPREFIX=$prefix
export WINEPREFIX GLOWTILE_WINEPREFIX
wineserver -k >/dev/null 2>&1
exec xvfb-run -a -s "-screen 0 800x600x24 -nolisten tcp" sh -c '
    wineboot -i >/dev/null 2>&1
    "$@"
    status=$?
    wineserver -k >/dev/null 2>&1
    exit $status' sh "$@"
