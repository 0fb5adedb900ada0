#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a test that loads the stand-in kernel driver: in a Wine prefix made for the test alone
# and removed after it. Wine's services, the driver's among them, end with the prefix's server,
# so the server is kept up until the test ends. The prefix is made whole (wineboot's services
# finished) before the test creates a service in it.
# Usage: wine-driver-run.sh COMMAND [ARGUMENTS...]
set -u
prefix=$(mktemp -d "${TMPDIR:-/tmp}/glowtile-wine-driver.XXXXXX") || exit 1
WINEPREFIX=$prefix
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
cleanup() {
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
    rm -rf "$prefix"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
# On a loaded machine wineboot has failed while making a new prefix: once more, after its
# server has ended.
if ! DISPLAY= wineboot -i >/dev/null 2>&1; then
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
    DISPLAY= wineboot -i >/dev/null 2>&1 || { echo "wine-driver-run: wineboot failed" >&2; exit 1; }
fi
wineserver -w
wineserver -p
"$@"
