#!/usr/bin/env bash
# Proves the README's commands on a fresh Debian 12 machine. It makes a Debian 12 root with
# debootstrap that holds only g++, cmake, make and git beside the minimal base system, and runs
# each command in a fresh copy of that root, from a fresh clone of this repository's HEAD (what
# is committed; changes in the working tree are not part of it). Needs root, debootstrap and
# the machine's own Debian mirror (from /etc/apt/sources.list*, or $MIRROR). Not part of
# tools/test.sh: the test command takes an hour in a fresh root.
#
# Usage: tools/fresh-root-proof.sh [--cpus N] [--work DIR] [--keep] [COMMAND...]
#   COMMAND     run, package or test (default: all three, in that order)
#   --cpus N    let the commands use only N processors (they build with one job per processor)
#   --work DIR  where the roots and the logs go (default: a new folder under /var/tmp)
#   --keep      keep the roots afterwards; the logs are always kept
#
#   run      tools/run.sh --version, then tools/run.sh under the offscreen platform for a few
#            seconds: the window must start and keep running; nothing for the tests, the
#            Windows builds or packaging may have been installed, and no test built
#   package  tools/package.sh, then the package installed with apt (Wine with it, as recommended),
#            its programs run and the library host in place
#   test     tools/test.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
suite=bookworm
cpus=""
work=""
keep=0
commands=()
while [ $# -gt 0 ]; do
    case "$1" in
    --cpus) cpus=${2:?--cpus needs a number}; shift 2 ;;
    --work) work=${2:?--work needs a folder}; shift 2 ;;
    --keep) keep=1; shift ;;
    run | package | test) commands+=("$1"); shift ;;
    *) echo "fresh-root-proof: unknown argument '$1' (see the usage at the top of $0)" >&2; exit 2 ;;
    esac
done
[ ${#commands[@]} -gt 0 ] || commands=(run package test)
[ "$(id -u)" -eq 0 ] || { echo "fresh-root-proof: must run as root (debootstrap, chroot)" >&2; exit 2; }
command -v debootstrap >/dev/null ||
    { echo "fresh-root-proof: debootstrap is missing (apt-get install debootstrap)" >&2; exit 2; }

# The first Debian mirror configured for the suite, in one-line or in deb822 form.
findMirror() {
    local file fields i
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        while read -r -a fields; do
            [ "${fields[0]:-}" = deb ] || continue
            i=1
            if [[ ${fields[1]:-} == \[* ]]; then
                while [ $i -lt ${#fields[@]} ] && [[ ${fields[i]} != *\] ]]; do i=$((i + 1)); done
                i=$((i + 1))
            fi
            if [ "${fields[i + 1]:-}" = $suite ]; then
                echo "${fields[i]}"
                return
            fi
        done <"$file"
    done
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        # One stanza per record (paragraph mode); the first that serves binary packages.
        awk -v suite=$suite 'BEGIN { RS = "" }
            {
                types = ""; uris = ""; suites = ""; enabled = "yes"
                n = split($0, lines, "\n")
                for (i = 1; i <= n; i++) {
                    line = lines[i]
                    gsub(/\t/, " ", line)
                    if (line ~ /^Types:/) types = " " substr(line, 7) " "
                    else if (line ~ /^URIs:/) uris = substr(line, 6)
                    else if (line ~ /^Suites:/) suites = " " substr(line, 8) " "
                    else if (line ~ /^Enabled:/) enabled = substr(line, 9)
                }
                if (types ~ / deb / && index(suites, " " suite " ") && enabled !~ /no/) {
                    split(uris, u, " ")
                    print u[1]
                    exit
                }
            }' "$file" | grep . && return
    done
    return 0
}
mirror=${MIRROR:-$(findMirror)}
[ -n "$mirror" ] || { echo "fresh-root-proof: no Debian mirror for $suite configured; set MIRROR" >&2; exit 2; }

commit=$(git -C "$top" rev-parse HEAD)
[ -z "$(git -C "$top" status --porcelain)" ] ||
    echo "fresh-root-proof: the working tree has changes; the proof uses the commit $commit only"
[ -n "$work" ] || work=$(mktemp -d /var/tmp/glowtile-fresh-root.XXXXXX)
mkdir -p "$work"
work=$(cd "$work" && pwd)
base=$work/base
echo "fresh-root-proof: commit $commit, mirror $mirror, folder $work"

mounted=()
# Ends what still runs inside a root (a Wine server, a stuck test) by its process id, then
# unmounts what was mounted there.
releaseRoot() { # ROOT
    local root=$1 pid link
    for link in /proc/[0-9]*/root; do
        pid=${link#/proc/}
        pid=${pid%/root}
        [ "$(readlink "$link" 2>/dev/null)" = "$root" ] && kill -KILL "$pid" 2>/dev/null || true
    done
    local m
    for m in "$root/dev" "$root/sys" "$root/proc"; do
        mountpoint -q "$m" && umount -R "$m" || true
    done
}
cleanup() {
    local root
    for root in "${mounted[@]}"; do
        releaseRoot "$root"
    done
    if [ "$keep" -eq 0 ]; then
        for root in "${mounted[@]}" "$base"; do
            # Never remove a root that still has something mounted inside.
            if ! grep -q " $root/" /proc/mounts; then
                rm -rf "$root"
            fi
        done
    fi
}
trap cleanup EXIT

elapsed() { # SECONDS
    printf '%dm%02ds' $(($1 / 60)) $(($1 % 60))
}

if [ ! -x "$base/usr/bin/git" ]; then
    echo "fresh-root-proof: debootstrap $suite into $base"
    start=$SECONDS
    debootstrap --variant=minbase --include=g++,cmake,make,git "$suite" "$base" "$mirror" \
        >"$work/debootstrap.log" 2>&1 ||
        { echo "fresh-root-proof: debootstrap failed; see $work/debootstrap.log" >&2; exit 1; }
    echo "fresh-root-proof: base root ready in $(elapsed $((SECONDS - start)))"
fi

# A copy of the base root with the clone in /root/glowtile-simulator, ready to chroot into.
prepareRoot() { # ROOT
    local root=$1
    if grep -q " $root/" /proc/mounts; then
        echo "fresh-root-proof: $root still has mounts inside; unmount them first" >&2
        exit 1
    fi
    rm -rf "$root"
    cp -a "$base" "$root"
    mounted+=("$root")
    mount -t proc proc "$root/proc"
    # Slave mounts, so that unmounting them later never reaches the machine's own.
    mount --rbind /sys "$root/sys" && mount --make-rslave "$root/sys"
    mount --rbind /dev "$root/dev" && mount --make-rslave "$root/dev"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    # Packages must not start services in the root.
    printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
    chmod +x "$root/usr/sbin/policy-rc.d"
    git clone --quiet --no-checkout "$top" "$root/root/glowtile-simulator"
    git -C "$root/root/glowtile-simulator" checkout --quiet --detach "$commit"
}

inRoot() { # ROOT SHELL-COMMAND
    local limit=()
    [ -z "$cpus" ] || limit=(taskset -c "0-$((cpus - 1))")
    "${limit[@]}" chroot "$1" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        bash -c "cd /root/glowtile-simulator && $2"
}

# The size of the installed packages in MB.
installedMb() { # ROOT
    chroot "$1" dpkg-query -W -f='${Installed-Size}\n' | awk '{ s += $1 } END { print int(s / 1024) }'
}

failures=0
report() { # COMMAND STATUS-WORD SECONDS DETAIL
    printf 'fresh-root-proof: %-8s %s in %s%s\n' "$1" "$2" "$(elapsed "$3")" "${4:+ ($4)}"
    [ "$2" = passed ] || failures=$((failures + 1))
}

proveRun() { # ROOT LOG
    local root=$1 log=$2 before status start=$SECONDS problem=""
    before=$(installedMb "$root")
    inRoot "$root" 'tools/run.sh --version' >"$log" 2>&1 || problem="tools/run.sh --version failed"
    [ -n "$problem" ] || tail -n 1 "$log" | grep -q '^glowtile-simulator [0-9]' ||
        problem="no version printed"
    local built=$((SECONDS - start))
    if [ -z "$problem" ]; then
        status=0
        # The build is done, so most of the time goes to the window, which must still be
        # running when the time is up (124).
        inRoot "$root" 'QT_QPA_PLATFORM=offscreen timeout 20 tools/run.sh' >>"$log" 2>&1 ||
            status=$?
        [ "$status" -eq 124 ] || problem="the simulator did not keep running (status $status)"
    fi
    local extra
    extra=$(chroot "$root" dpkg-query -W -f='${Package} ${Status}\n' clang lintian debhelper \
        xvfb 'g++-mingw-w64*' 'wine*' 2>/dev/null | awk '/install ok installed/ { print $1 }' |
        tr '\n' ' ' || true)
    [ -z "$extra" ] || problem="${problem:+$problem; }installed for nothing: $extra"
    local tests
    tests=$(inRoot "$root" 'ctest --test-dir build -N' | sed -n 's/^Total Tests: //p' || true)
    [ "$tests" = 0 ] || problem="${problem:+$problem; }$tests tests were built"
    local detail="build $(elapsed "$built"), +$(($(installedMb "$root") - before)) MB of packages"
    if [ -z "$problem" ]; then
        report run passed $((SECONDS - start)) "$detail"
    else
        report run FAILED $((SECONDS - start)) "$problem; $detail; see $log"
    fi
}

provePackage() { # ROOT LOG
    local root=$1 log=$2 start=$SECONDS problem=""
    inRoot "$root" 'tools/package.sh' >"$log" 2>&1 || problem="tools/package.sh failed"
    if [ -z "$problem" ]; then
        inRoot "$root" 'DEBIAN_FRONTEND=noninteractive apt-get install -y \
            ./build-package/glowtile-simulator_*_amd64.deb &&
            glowtile-simulator --version &&
            gtrun /usr/share/glowtile-simulator/games/demo.gtbin 5 >/dev/null &&
            test -f /usr/lib/glowtile-simulator/glowtile-simhost.exe' >>"$log" 2>&1 ||
            problem="the package does not install or its programs do not run"
    fi
    if [ -z "$problem" ]; then
        report package passed $((SECONDS - start))
    else
        report package FAILED $((SECONDS - start)) "$problem; see $log"
    fi
}

proveTest() { # ROOT LOG
    local root=$1 log=$2 start=$SECONDS
    if inRoot "$root" 'tools/test.sh' >"$log" 2>&1; then
        report test passed $((SECONDS - start)) \
            "$(grep -c 'tests passed' "$log" || true) test runs: $(grep 'tests passed' "$log" | tr '\n' ';' || true)"
    else
        report test FAILED $((SECONDS - start)) "see $log"
    fi
}

for command in "${commands[@]}"; do
    root=$work/$command
    prepareRoot "$root"
    case "$command" in
    run) proveRun "$root" "$work/run.log" ;;
    package) provePackage "$root" "$work/package.log" ;;
    test) proveTest "$root" "$work/test.log" ;;
    esac
    releaseRoot "$root"
done
echo "fresh-root-proof: logs in $work"
[ "$failures" -eq 0 ]
