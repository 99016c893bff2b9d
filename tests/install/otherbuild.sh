#!/bin/sh
# A build for another account: a scratch tree configured with every choice
# changed builds the real programs, which then name the chosen folders and
# interface in their usage texts and carry none of the defaults; so do the
# man pages, the setup script and the examples that tree would install.
# A value that cannot stand in a path or a command line is refused.
# Usage: otherbuild.sh CMAKE SOURCE_DIR SCRATCH_DIR CXX_COMPILER
set -eu
cmake=$1 source=$2 scratch=$3 cxx=$4
fail() {
    echo "otherbuild: $*" >&2
    exit 1
}

rm -rf "$scratch"
"$cmake" -S "$source" -B "$scratch" -DCMAKE_CXX_COMPILER="$cxx" -DMOXBREL_TESTS=OFF -DMOXBREL_WERROR=ON \
    -DMOXBREL_HOME=/home/alice -DMOXBREL_WEB_DIR=/srv/www/panel -DMOXBREL_INTERFACE=ppp1 \
    >"$scratch.log" 2>&1 || { cat "$scratch.log"; fail "configure failed"; }
programs="netsampler tempsampler netchart tempchart statuspage mxexport"
# shellcheck disable=SC2086
"$cmake" --build "$scratch" -j2 --target $programs >"$scratch.log" 2>&1 ||
    { cat "$scratch.log"; fail "build failed"; }

# Each program's usage names the chosen paths as a whole line or phrase;
# the project folder below the home folder is the tree's own.
project=$(. "$scratch/layout/layout.sh" && echo "$project")
case $project in /home/alice/*) ;; *) fail "the project folder $project is not below /home/alice" ;; esac
expect() {
    "$scratch/bin/$1" --help >"$scratch/help" || fail "$1 --help failed"
    grep -qF -- "$2" "$scratch/help" || { cat "$scratch/help"; fail "$1 --help: no '$2'"; }
}
expect netsampler 'Runs `ifconfig ppp1` once, captured in /tmp/mxntmp,'
expect netsampler "$project/netst.log."
expect tempsampler "$project/tempst.log."
expect netchart "traffic log $project/netst.log"
expect tempchart "temperature log $project/tempst.log"
expect statuspage '`ifconfig ppp1`'
expect statuspage '/home/alice/SETI/state.sah'
expect statuspage "the template $project/data/index.htm"
expect statuspage 'into /srv/www/panel/index.htm, which is replaced whole.'
expect mxexport "traffic log $project/netst.log"

# No default is left in any program, nor in what the tree installs.
for p in $programs; do
    if strings "$scratch/bin/$p" | grep -E 'tovik|htdocs|ppp0'; then
        fail "$p still carries a default"
    fi
done
if grep -rlE 'tovik|htdocs/moxbrel|ppp0' "$scratch/layout"; then
    fail "an installed file still names a default"
fi
grep -qxF 'W=/srv/www/panel' "$scratch/layout/contrib/crontab" || fail "crontab: no W=/srv/www/panel"
grep -qxF 'User=alice' "$scratch/layout/contrib/systemd/moxbrel-netsampler.service" ||
    fail "netsampler unit: no User=alice"
mandoc -T lint -W warning "$scratch"/layout/docs/man/* || fail "the pages do not lint clean"
for s in machine-setup.sh machine-setup-steps.sh; do
    sh -n "$scratch/layout/scripts/$s" || fail "the setup's $s does not parse"
done
grep -qxF "home='/home/alice'" "$scratch/layout/layout.sh" || fail "layout.sh: no home='/home/alice'"

# A blank or a quote would break the programs' command lines and the scripts.
for bad in "MOXBREL_HOME=/home/a b" "MOXBREL_WEB_DIR=/srv/www/" "MOXBREL_INTERFACE=ppp0;id" \
    "MOXBREL_HOME=/home/../etc"; do
    rm -rf "$scratch"
    if "$cmake" -S "$source" -B "$scratch" -DMOXBREL_TESTS=OFF "-D$bad" >"$scratch.log" 2>&1; then
        fail "configure took $bad"
    fi
    grep -q "${bad%%=*}=" "$scratch.log" || { cat "$scratch.log"; fail "no word on $bad"; }
done
rm -rf "$scratch" "$scratch.log"
echo "otherbuild: the chosen values everywhere, no default left"
