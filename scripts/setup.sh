#!/bin/sh
# Installs the Debian packages of scripts/packages that are missing, as root
# directly, otherwise through sudo; without either it names them and stops:
#   scripts/setup.sh [group ...]    "build", "package", "test"; all without one
set -eu

list=$(dirname "$0")/packages
known=$(sed -n 's/^\[\(.*\)\]$/\1/p' "$list")
for g in "$@"; do
    echo "$known" | grep -qxF -- "$g" || {
        echo "no group \"$g\" in $list; its groups: $(echo "$known" | tr '\n' ' ')" >&2
        exit 2
    }
done
wanted=$(awk -v groups=" $* " '
    /^\[.*\]$/ { group = substr($0, 2, length($0) - 2); next }
    /^#/ || NF == 0 { next }
    groups == "  " || index(groups, " " group " ") { print $1 }' "$list")

missing=
for p in $wanted; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
        missing="$missing $p"
done
[ -z "$missing" ] && exit 0

as_root=
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || {
        echo "Missing Debian packages:$missing" >&2
        echo "Install them as root (su -, or sudo where it is set up), then run me again:" >&2
        echo "    apt-get update && apt-get install --no-install-recommends$missing" >&2
        exit 1
    }
    as_root=sudo
fi
echo "Installing:$missing"
$as_root apt-get update
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y --no-install-recommends $missing
