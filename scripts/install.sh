#!/bin/sh
# Builds the real programs (fixed paths as they stand) and installs them into
# PREFIX/bin (default /usr/local). Lays out the project and web folders and
# puts the sample page template in place unless one is there already: the
# template is maintained by hand and never overwritten. Run as root.
set -eu

top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
prefix=${PREFIX:-/usr/local}

cmake --workflow --preset install
cmake --install build-install --prefix "$prefix"

mkdir -p /home/tovik/develop/moxbrel/data /var/www/htdocs/moxbrel
template=/home/tovik/develop/moxbrel/data/index.htm
if [ ! -e "$template" ]; then
    install -m 644 statuspage/template/index.htm "$template"
fi
echo "Installed into $prefix/bin; template: $template"
