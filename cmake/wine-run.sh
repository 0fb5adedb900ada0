#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a Windows program under Wine as a test runs it, for the cross builds' tests.
# Usage: wine-run.sh [--dlls FOLDER]... PROGRAM [ARGUMENTS...]
# FOLDERs (Qt's and SDL's DLLs) are searched for DLLs before the system's folders. Wine keeps the
# QT_* variables of Linux away from Windows programs and passes WINEQT_* on as QT_*, so the ones a
# test sets are handed on that way. Without a console window, Qt Test on Windows writes its
# results to the debugger rather than to standard output unless told otherwise.
set -e
path=
while [ "$1" = "--dlls" ]; do
    path="${path:+$path;}Z:$(printf '%s' "$2" | tr / '\\')"
    shift 2
done
[ -z "$path" ] || export WINEPATH="$path${WINEPATH:+;$WINEPATH}"
for name in $(env | sed -n 's/^\(QT_[A-Za-z0-9_]*\)=.*/\1/p'); do
    eval "export WINE$name=\"\$$name\""
done
export WINEQT_FORCE_STDERR_LOGGING=1
exec wine "$@"
