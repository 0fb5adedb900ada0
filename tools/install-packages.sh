#!/usr/bin/env bash
# Installs the packages of the named lists (tools/packages*.txt) that are missing, through sudo
# when not root; nothing, not even a look at the archive, when all are there.
# Usage: tools/install-packages.sh LIST...   e.g. tools/install-packages.sh packages.txt
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -gt 0 ] || { echo "usage: install-packages.sh LIST..." >&2; exit 2; }

missing=()
for list in "$@"; do
    while read -r pkg; do
        case "$pkg" in "" | \#*) continue ;; esac
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done <"$here/$list"
done
[ ${#missing[@]} -gt 0 ] || exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
