#!/bin/bash
# The charts' PNG (--png) against their BMP and against ImageMagick's
# `convert picture.bmp png24:-`: the bytes of the three pictures and of the
# page for one demo cycle and for a busy history, and the time of each chart
# with --png -o FILE against its BMP run (> FILE) in interleaved rounds.
# Started as `bench/run.sh png [build] [rounds]`.
#
#   build   a build with sandboxed programs (default build/); the busy logs go
#           to its sandbox, so do not run this while its tests run. The demo
#           cycle is scripts/demo.sh's, in build/.
#   rounds  at least 15 (default 21)
#
# The busy history: 2,000,000 traffic lines of random minute-to-minute
# traffic (up to the link's 128,000 bytes a second received, a quarter of
# that sent, the counters wrapping at 2^31) and a year of temperatures with
# a daily swing, a drift and noise of a degree either way, both ending at
# 2026-12-22 23:59:30 UTC, the moment the charts are drawn for (faketime):
# every column of every chart filled. Made once into <build>/bench-cache/.
# Needs ImageMagick (Debian package imagemagick) and faketime; the programs
# need neither.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$here/build}")
rounds=${2:-21}
bin=$build/sandbox-bin
# The build's folders and names (cmake/Layout.cmake), below the sandboxes.
# shellcheck source=/dev/null
. "$build/layout/layout.sh"
[[ -x $bin/netchart && -x $bin/tempchart ]] ||
    { echo "no sandboxed charts in $bin (cmake --workflow --preset test)" >&2; exit 1; }
((rounds >= 15)) || { echo "at least 15 rounds" >&2; exit 2; }
command -v convert >/dev/null || { echo "needs ImageMagick: apt-get install imagemagick" >&2; exit 1; }
faketime_lib=
for f in /usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1; do
    [[ -e $f ]] && faketime_lib=$f && break
done
[[ -n $faketime_lib ]] || { echo "needs faketime: apt-get install faketime" >&2; exit 1; }

cache=$build/bench-cache
mkdir -p "$cache"
out=$cache/png
rm -rf "$out"
mkdir -p "$out"
moment=1797983970  # 2026-12-22 23:59:30 UTC

# Bytes of a file.
bytes() { wc -c <"$1" | tr -d ' '; }
# Pixels that differ between two pictures, by ImageMagick.
differing() { compare -metric AE "$1" "$2" null: 2>&1 || true; }

# One line of the size table: picture, BMP, PNG, convert's PNG, PNG / convert,
# differing pixels.
size_row() {
    local name=$1 bmp=$2 png=$3
    convert "$bmp" png24:"$out/$name-convert.png"
    awk -v n="$name" -v b="$(bytes "$bmp")" -v p="$(bytes "$png")" \
        -v c="$(bytes "$out/$name-convert.png")" -v d="$(differing "$bmp" "$png")" \
        'BEGIN { printf "%-10s %9d %9d %9d %8.3f %6s\n", n, b, p, c, p / c, d }'
}
size_header() { printf '%-10s %9s %9s %9s %8s %6s\n' picture BMP PNG convert ratio diff; }

echo "== demo cycle (scripts/demo.sh)"
"$here/scripts/demo.sh" >/dev/null
web=$here/build/sandbox$web
demo_bin=$here/build/sandbox-bin
# The BMPs of the same moment, beside the cycle's own PNGs.
now=$(date -u '+%Y-%m-%d %H:%M:%S')
frozen() { FAKETIME="@$now" FAKETIME_DONT_RESET=1 LD_PRELOAD=$faketime_lib "$@"; }
frozen "$demo_bin/netchart" >"$out/demo-net1.bmp"
frozen "$demo_bin/netchart" --png >"$out/demo-net1.png"
frozen "$demo_bin/netchart" 2 >"$out/demo-net2.bmp"
frozen "$demo_bin/netchart" 2 --png >"$out/demo-net2.png"
frozen "$demo_bin/tempchart" >"$out/demo-temp.bmp"
frozen "$demo_bin/tempchart" --png >"$out/demo-temp.png"
size_header
total=0
for c in net1 net2 temp; do
    size_row "$c" "$out/demo-$c.bmp" "$out/demo-$c.png"
    total=$((total + $(bytes "$out/demo-$c.png")))
done
page_bytes=$(bytes "$web/$page")
echo "pictures $total bytes (target at most 40,000); page $page_bytes bytes; a view $((total + page_bytes)) bytes"
echo "the cycle's own: net1.png $(bytes "$web/net1.png"), net2.png $(bytes "$web/net2.png"), temp.png $(bytes "$web/temp.png")"

echo "== busy history"
net_log=$cache/busy-netst.log
temp_log=$cache/busy-tempst.log
if [[ ! -s $net_log ]]; then
    echo "writing 2,000,000 lines to $net_log" >&2
    awk -v n=2000000 -v end=$moment 'BEGIN {
        srand(20261222); t = end - 30 - n * 60; rx = 0; tx = 0; m = 2147483648
        for (i = 0; i < n; i++) {
            t += 60
            rx = (rx + int(rand() * 7680000)) % m; tx = (tx + int(rand() * 1920000)) % m
            printf "%d %d %d\n", t, rx, tx
        }
    }' >"$net_log"
fi
if [[ ! -s $temp_log ]]; then
    echo "writing 525,600 lines to $temp_log" >&2
    awk -v n=525600 -v end=$moment 'BEGIN {
        srand(20261223); first = end - 30 - (n - 1) * 60
        for (i = 0; i < n; i++) {
            day = sin(i * 6.2831853 / 1440); drift = sin(i / 9000)
            printf "%d %d %d %d\n", first + i * 60, 52 + 9 * day + 4 * drift + int(rand() * 3) - 1,
                34 + 3 * day + int(rand() * 3) - 1, 41 + 5 * day - 2 * drift + int(rand() * 3) - 1
        }
    }' >"$temp_log"
fi
project=$build/sandbox$project
mkdir -p "$project"
for log in netst:"$traffic_log" tempst:"$temperature_log"; do
    rm -rf -- "${project:?}/${log#*:}"
    ln "$cache/busy-${log%%:*}.log" "$project/${log#*:}" 2>/dev/null ||
        cp "$cache/busy-${log%%:*}.log" "$project/${log#*:}"
done
busy() { FAKETIME="@2026-12-22 23:59:30" FAKETIME_DONT_RESET=1 LD_PRELOAD=$faketime_lib "$@"; }

# The runs timed below: today's schedule (> FILE) and the new one (--png -o FILE).
bmp_run() { busy "$bin/$1" ${2:+"$2"} >"$out/busy-$3.bmp"; }
png_run() { busy "$bin/$1" ${2:+"$2"} --png -o "$out/busy-$3.png"; }
charts=("netchart::net1" "netchart:2:net2" "tempchart::temp")
size_header
total=0
for c in "${charts[@]}"; do
    IFS=: read -r program mode name <<<"$c"
    bmp_run "$program" "$mode" "$name"
    png_run "$program" "$mode" "$name"
    size_row "$name" "$out/busy-$name.bmp" "$out/busy-$name.png"
    total=$((total + $(bytes "$out/busy-$name.png")))
done
echo "pictures $total bytes (target at most 140,000; each at most 1.10 of convert's)"
if command -v pngcheck >/dev/null; then
    pngcheck -q "$out"/busy-*.png "$out"/demo-*.png && echo "pngcheck: no errors"
fi

# shellcheck source=bench/timing.sh
. "$here/bench/timing.sh"
declare -A times
for ((r = 0; r < rounds; r++)); do
    for c in "${charts[@]}"; do
        IFS=: read -r program mode name <<<"$c"
        times["$name bmp"]+=" $(micros bmp_run "$program" "$mode" "$name")"
        times["$name png"]+=" $(micros png_run "$program" "$mode" "$name")"
    done
done
printf '%-10s %12s %12s %8s\n' "$rounds rounds" "BMP ms" "--png ms" "ratio"
for c in "${charts[@]}"; do
    IFS=: read -r program mode name <<<"$c"
    # shellcheck disable=SC2086
    b=$(median ${times["$name bmp"]})
    # shellcheck disable=SC2086
    p=$(median ${times["$name png"]})
    awk -v n="$program${mode:+ $mode}" -v b="$b" -v p="$p" \
        'BEGIN { printf "%-10s %12.1f %12.1f %8.2f\n", n, b / 1000, p / 1000, p / b }'
done
echo "(medians, both under faketime; target: --png at most 2 times the BMP run)"
