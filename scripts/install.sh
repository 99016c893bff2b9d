#!/bin/sh
# Builds the real programs (fixed paths as they stand) in build-install/ and
# installs them with their man pages, the sample template, the machine setup
# script and the examples below PREFIX (default /usr/local), staged under
# DESTDIR when that is set. Nothing outside the prefix is touched: the
# machine itself (the project and web folders, the template copy, the sensors
# labels and wrapper) is set up by PREFIX/share/moxbrel/machine-setup.sh,
# which this prints. Undo with: xargs rm < build-install/install_manifest.txt
set -eu

top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
prefix=${PREFIX:-/usr/local}

cmake --workflow --preset install
cmake --install build-install --prefix "$prefix"

echo "Installed below ${DESTDIR:-}$prefix (list: build-install/install_manifest.txt)."
echo "To set up this machine, run once as root: $prefix/share/moxbrel/machine-setup.sh"
