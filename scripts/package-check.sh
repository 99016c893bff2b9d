#!/bin/sh
# Checks the man pages and the Debian package. Man pages: any mandoc warning
# fails the run. The package is built as README says (the install preset in
# build-install/, with Debian's hardening flags, then cpack): its files (and
# which of them are executable) exactly those of tests/install/files.txt
# under /usr, its dependencies, each program answers --version from a
# scratch unpack, the maintainer follows DEBFULLNAME and DEBEMAIL, and
# lintian finds no error, no warning and no missing hardening feature.
set -eu
cd "$(dirname "$0")/.."

mandoc -T lint -W warning docs/man/*.1 docs/man/*.7
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --workflow --preset install >/dev/null
rm -f build-install/moxbrel_*.deb
(cd build-install && cpack -G DEB) >"$scratch/cpack.out" 2>&1 || { cat "$scratch/cpack.out" >&2; exit 1; }
deb=$(echo build-install/moxbrel_*_*.deb)
fail() { echo "$deb: $*" >&2; exit 1; }

grep -v '^#' tests/install/files.txt | sed 's|^x |x ./usr/|; t; s|^|./usr/|' | sort >"$scratch/expected"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print ($1 ~ /x/ ? "x " : "") $6 }' | sort >"$scratch/packaged"
diff -u "$scratch/expected" "$scratch/packaged"
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "no dependency on libc6"
dpkg-deb -f "$deb" Depends | grep -q 'libpng16-16' || fail "no dependency on libpng16-16, which the charts link"
[ "$(dpkg-deb -f "$deb" Recommends)" = "net-tools, lm-sensors" ] || fail "wrong Recommends"
version=$(dpkg-deb -f "$deb" Version)
dpkg -x "$deb" "$scratch/root"
for p in netsampler tempsampler netchart tempchart statuspage mxtime mxexport nettotals mxalert; do
    [ "$("$scratch/root/usr/bin/$p" --version)" = "$p (moxbrel) $version" ] ||
        fail "$p --version does not say $version"
done
# The changelog's newest entry is this version, signed like the package.
maintainer=$(dpkg-deb -f "$deb" Maintainer)
gzip -dc "$scratch/root/usr/share/doc/moxbrel/changelog.gz" >"$scratch/changelog"
[ "$(head -n 1 "$scratch/changelog")" = "moxbrel ($version) unstable; urgency=medium" ] ||
    fail "the changelog does not begin with $version"
grep -q "^ -- $maintainer  " "$scratch/changelog" || fail "the changelog is not signed by $maintainer"

# Without DEBFULLNAME and DEBEMAIL the maintainer is the project's address;
# with them, theirs (a configure run in a scratch folder is enough to see).
maintainer_of() {
    env -u DEBFULLNAME -u DEBEMAIL "$@" cmake -S . -B "$scratch/configure" \
        -DMOXBREL_TESTS=OFF >/dev/null
    sed -n 's/^set(CPACK_DEBIAN_PACKAGE_MAINTAINER "\(.*\)")$/\1/p' "$scratch/configure/CPackConfig.cmake"
    rm -rf "$scratch/configure"
}
[ "$(maintainer_of)" = "moxbrel developers <moxbrel@example.org>" ] ||
    fail "without DEBFULLNAME and DEBEMAIL the maintainer is $(maintainer_of)"
[ "$(maintainer_of DEBFULLNAME='Ada Packer' DEBEMAIL=ada@example.net)" = "Ada Packer <ada@example.net>" ] ||
    fail "the maintainer does not follow DEBFULLNAME and DEBEMAIL"
[ "$(maintainer_of DEBEMAIL='Ada Packer <ada@example.net>')" = "Ada Packer <ada@example.net>" ] ||
    fail "the maintainer does not follow DEBEMAIL=\"Name <address>\""

# lintian as Debian runs it: not as root (as root it says that is not
# recommended), so here as nobody, in a session of its own and with no
# terminal, on a copy it may read. It fails on any error or warning; the
# hardening tags of missing flags (bindnow and fortify are only "info") fail
# the check too. The package's overrides are cmake/lintian-overrides.
command -v lintian >/dev/null || fail "the check needs lintian: scripts/setup.sh package"
mkdir "$scratch/lintian"
cp "$deb" "$scratch/lintian/"
chmod 755 "$scratch" "$scratch/lintian"
chmod 644 "$scratch/lintian/"*.deb
if [ "$(id -u)" -eq 0 ]; then
    mkdir "$scratch/lintian/home"
    chown 65534:65534 "$scratch/lintian/home"
    set -- setsid --wait setpriv --reuid=65534 --regid=65534 --clear-groups \
        env HOME="$scratch/lintian/home" TMPDIR="$scratch/lintian/home"
else
    set --
fi
status=0
(cd "$scratch/lintian" && "$@" lintian --display-info --fail-on error,warning ./*.deb) \
    </dev/null >"$scratch/lintian.out" 2>&1 || status=$?
cat "$scratch/lintian.out"
[ "$status" -eq 0 ] || fail "lintian found errors or warnings"
! grep -q '^[EWI]: moxbrel: hardening-' "$scratch/lintian.out" || fail "a hardening feature is missing"
! grep -q '^[EW]: ' "$scratch/lintian.out" || fail "lintian found errors or warnings"
echo "Man pages lint clean; $deb checked, lintian clean"
