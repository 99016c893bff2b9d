#!/bin/sh
# Checks the man pages and the Debian package of the build in build/ (run
# after `cmake --workflow --preset test`). Man pages: any mandoc warning
# fails the run. The package: its files (and which of them are executable)
# exactly those of tests/install/files.txt under /usr, its dependencies, and
# each program answers --version from a scratch unpack.
set -eu
cd "$(dirname "$0")/.."

mandoc -T lint -W warning docs/man/*.1 docs/man/*.7
rm -f build/moxbrel_*.deb
(cd build && cpack -G DEB >/dev/null)
deb=$(echo build/moxbrel_*_*.deb)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
grep -v '^#' tests/install/files.txt | sed 's|^x |x ./usr/|; t; s|^|./usr/|' | sort >"$scratch/expected"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print ($1 ~ /x/ ? "x " : "") $6 }' | sort >"$scratch/packaged"
diff -u "$scratch/expected" "$scratch/packaged"
fail() { echo "$deb: $*" >&2; exit 1; }
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "no dependency on libc6"
dpkg-deb -f "$deb" Depends | grep -q 'libpng16-16' || fail "no dependency on libpng16-16, which the charts link"
[ "$(dpkg-deb -f "$deb" Recommends)" = "net-tools, lm-sensors" ] || fail "wrong Recommends"
version=$(dpkg-deb -f "$deb" Version)
dpkg -x "$deb" "$scratch/root"
for p in netsampler tempsampler netchart tempchart statuspage mxtime mxexport; do
    [ "$("$scratch/root/usr/bin/$p" --version)" = "$p (moxbrel) $version" ] ||
        fail "$p --version does not say $version"
done
echo "Man pages lint clean; $deb checked"
