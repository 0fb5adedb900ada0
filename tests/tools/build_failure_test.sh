#!/usr/bin/env bash
# What a failed build of the Windows dependencies reports: Ninja's first failed job with its
# command and first error, not the other jobs' lines that a parallel build prints around it;
# CMake's first error; else the log's end.
set -u
. "$1/tools/build-failure.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# check NAME LOG EXPECTED UNEXPECTED: the report of LOG holds every line of EXPECTED and no line
# of UNEXPECTED.
check() {
    local name=$1 log=$2 expected=$3 unexpected=$4 report status line
    report=$( (explain_failure "building it" "$log") 2>&1)
    status=$?
    [ $status -eq 1 ] || { echo "FAIL $name: exit $status, not 1"; failures=$((failures + 1)); }
    while IFS= read -r line; do
        [ -z "$line" ] || grep -qxF -- "$line" <<<"$report" ||
            { echo "FAIL $name: no line '$line' in:"; echo "$report"; failures=$((failures + 1)); }
    done <<<"$expected"
    while IFS= read -r line; do
        [ -z "$line" ] || ! grep -qF -- "$line" <<<"$report" ||
            { echo "FAIL $name: '$line' in:"; echo "$report"; failures=$((failures + 1)); }
    done <<<"$unexpected"
}

cat >"$work/ninja.log" <<'LOG'
[101/900] Building CXX object a.cpp.obj
a.cpp:3:1: warning: unused variable 'x' [-Wunused-variable]
FAILED: src/b.cpp.obj
/usr/bin/x86_64-w64-mingw32-g++ -O2 -c src/b.cpp -o src/b.cpp.obj
In file included from src/b.cpp:1:
src/b.h:7:1: note: in definition of 'B'
src/b.cpp:10:5: error: 'foo' was not declared in this scope
   10 |     foo();
      |     ^~~
[102/900] Building CXX object c.cpp.obj
c.cpp:9:2: error: a later job's error
FAILED: src/d.cpp.obj
ninja: build stopped: subcommand failed.
LOG
check "ninja" "$work/ninja.log" "windows-deps: building it failed
FAILED: src/b.cpp.obj
/usr/bin/x86_64-w64-mingw32-g++ -O2 -c src/b.cpp -o src/b.cpp.obj
src/b.h:7:1: note: in definition of 'B'
src/b.cpp:10:5: error: 'foo' was not declared in this scope
   10 |     foo();
windows-deps: the whole log is $work/ninja.log" "unused variable
a later job's error
src/d.cpp.obj"

cat >"$work/quiet.log" <<'LOG'
FAILED: src/e.cpp.obj
/usr/bin/x86_64-w64-mingw32-g++ -c src/e.cpp
Killed signal terminated program cc1plus
ninja: build stopped: subcommand failed.
LOG
check "ninja, no error line" "$work/quiet.log" "FAILED: src/e.cpp.obj
/usr/bin/x86_64-w64-mingw32-g++ -c src/e.cpp
(the job printed no line naming an error)" ""

cat >"$work/cmake.log" <<'LOG'
-- The CXX compiler identification is GNU 12.0.0
CMake Error at cmake/QtBuild.cmake:12 (message):
  Could NOT find WrapZLIB
-- Configuring incomplete, errors occurred!
LOG
check "cmake" "$work/cmake.log" "CMake Error at cmake/QtBuild.cmake:12 (message):
  Could NOT find WrapZLIB" "compiler identification"

seq 1 100 | sed 's/^/line /' >"$work/other.log"
check "neither" "$work/other.log" "line 61
line 100" "line 60"

[ $failures -eq 0 ] && echo "all reports as expected"
exit $((failures > 0))
