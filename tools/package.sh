#!/usr/bin/env bash
# Installs what is missing, builds the Debian package from the working tree and checks it with
# lintian. The .deb files land in OUT_DIR (default build-package/); install with:
# apt install ./build-package/*.deb
# Usage: tools/package.sh [OUT_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$top/build-package}" && cd "${1:-$top/build-package}" && pwd)

# The packaging tools, then the build dependencies as debian/control names them, and only
# those: a dependency missing there then fails here as on a clean build machine.
"$top/tools/install-packages.sh" packages-package.txt
if ! unmet=$(cd "$top" && dpkg-checkbuilddeps 2>&1); then
    missing=$(sed -n 's/.*Unmet build dependencies: //p' <<<"$unmet" | sed "s/([^)]*)//g")
    [ -n "$missing" ] || { echo "$unmet" >&2; exit 1; }
    echo "Installing missing build dependencies: $missing"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update
    # shellcheck disable=SC2086 # one word per package
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends $missing
fi

# dpkg-buildpackage writes its results beside the source folder, so it builds a copy of the
# tracked files (as they are now, changes included) in a folder of its own.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/glowtile-simulator"
if git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$top" && git ls-files -z --cached --others --exclude-standard |
        xargs -0 tar -cf - --ignore-failed-read) | tar -xf - -C "$work/glowtile-simulator"
else
    tar -cf - -C "$top" --exclude='./build*' --exclude=./out . |
        tar -xf - -C "$work/glowtile-simulator"
fi

# DEB_BUILD_OPTIONS, when given, chooses the jobs (parallel=N) instead.
(cd "$work/glowtile-simulator" &&
    DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-parallel=$(nproc 2>/dev/null || echo 2)}" \
    dpkg-buildpackage --build=binary --no-sign)

rm -f "$out"/*.deb "$out"/*.buildinfo "$out"/*.changes
mv "$work"/*.deb "$work"/*.buildinfo "$work"/*.changes "$out/"
lintian --fail-on error --info "$out"/*.changes
ls -1 "$out"/*.deb
