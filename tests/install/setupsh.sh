#!/bin/sh
# scripts/setup.sh run by a user who is not root and has no sudo (a fresh
# Debian installed with a root password): it installs nothing, names the
# missing packages and the command that installs them, and fails.
#   setupsh.sh <source folder>
set -eu
src=$1
# In /tmp, where the user nobody reaches it from any checkout.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
mkdir "$scratch/bin"
cp "$src/scripts/setup.sh" "$scratch/setup.sh"
printf '[build]\nmoxbrel-no-such-package\n' >"$scratch/packages"
# A PATH with the tools the script needs and no sudo.
for t in sh dirname sed awk grep dpkg-query id tr cat; do
    ln -s "$(command -v "$t")" "$scratch/bin/$t"
done
chmod -R a+rX "$scratch"
if [ "$(id -u)" -eq 0 ]; then
    # As root it would install; as nobody it may not.
    out=$(setpriv --reuid=65534 --regid=65534 --clear-groups env -i PATH="$scratch/bin" \
        sh "$scratch/setup.sh" build 2>&1) && status=0 || status=$?
else
    out=$(env -i PATH="$scratch/bin" sh "$scratch/setup.sh" build 2>&1) && status=0 || status=$?
fi
echo "$out"
[ "$status" -eq 1 ] || { echo "FAIL: status $status, not 1"; exit 1; }
echo "$out" | grep -q '^Missing Debian packages: moxbrel-no-such-package$' ||
    { echo "FAIL: the missing package is not named"; exit 1; }
echo "$out" | grep -q 'apt-get install --no-install-recommends moxbrel-no-such-package$' ||
    { echo "FAIL: no command to install it"; exit 1; }
echo "$out" | grep -q 'sudo: not found' && { echo "FAIL: it still tried sudo"; exit 1; }
echo ok
