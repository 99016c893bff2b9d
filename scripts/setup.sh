#!/bin/sh
# Installs the Debian packages that building and testing need, when any is
# missing: as root directly, otherwise through sudo.
set -eu

packages="g++ cmake make libgtest-dev libgmock-dev faketime"
missing=
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
        missing="$missing $p"
done
[ -z "$missing" ] && exit 0

as_root=
[ "$(id -u)" -eq 0 ] || as_root=sudo
echo "Installing:$missing"
$as_root apt-get update
DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y --no-install-recommends $missing
