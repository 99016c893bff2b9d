#!/bin/bash
# tempchart on a year of samples (525,600 lines, one a minute, ending now),
# timed side by side with `wc -l` on the same log, plus its peak memory.
#
#   bench/tempchart.sh [path/to/sandbox-bin/tempchart] [repetitions]
#
# The binary must be a sandboxed build (default: build/sandbox-bin/tempchart);
# the log goes to that build's sandbox log path. The peak memory comes from
# GNU time (Debian package "time").
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
chart=$(realpath "${1:-$here/build/sandbox-bin/tempchart}")
reps=${2:-15}
build=$(dirname "$(dirname "$chart")")
log=$build/sandbox/home/tovik/develop/moxbrel/tempst.log
out=$build/sandbox/tmp/tempchart-bench.bmp
[ -x "$chart" ] || { echo "no tempchart at $chart" >&2; exit 1; }
mkdir -p "$(dirname "$log")" "$(dirname "$out")"

# A daily swing and a slower drift, so every column has its own curve.
now=$(date +%s)
awk -v last="$now" 'BEGIN {
    n = 525600; first = last - (n - 1) * 60
    for (i = 0; i < n; i++) {
        day = sin(i * 6.2831853 / 1440); drift = sin(i / 9000)
        printf "%d %d %d %d\n", first + i * 60, 52 + 9 * day + 4 * drift,
            34 + 3 * day, 41 + 5 * day - 2 * drift
    }
}' > "$log"

# Microseconds of one run of a command, its output going into the file $1.
run_us() {
    local to=$1
    shift
    local t0=$EPOCHREALTIME
    "$@" > "$to"
    local t1=$EPOCHREALTIME
    echo $(( ${t1/./} - ${t0/./} ))
}

echo "log: $log ($(wc -c < "$log") bytes, $(wc -l < "$log") lines)"
run_us "$out" "$chart" > /dev/null  # warms the page cache
size=$(wc -c < "$out")
[ "$size" -eq 963654 ] || { echo "unexpected bitmap size $size" >&2; exit 1; }

printf '%4s %12s %12s %7s\n' rep "tempchart us" "wc -l us" ratio
chart_all=() wc_all=()
for ((r = 1; r <= reps; r++)); do
    c=$(run_us "$out" "$chart")
    w=$(run_us /dev/null wc -l "$log")
    chart_all+=("$c") wc_all+=("$w")
    awk -v r="$r" -v c="$c" -v w="$w" 'BEGIN { printf "%4d %12d %12d %7.2f\n", r, c, w, c / w }'
done

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
cm=$(median "${chart_all[@]}")
wm=$(median "${wc_all[@]}")
awk -v c="$cm" -v w="$wm" 'BEGIN {
    printf "median: tempchart %.1f ms, wc -l %.1f ms, ratio %.2f (target at most 5)\n",
        c / 1000, w / 1000, c / w
}'

if [ -x /usr/bin/time ]; then
    kb=$(/usr/bin/time -f %M "$chart" 2>&1 > "$out")
    awk -v kb="$kb" 'BEGIN { printf "peak resident memory: %d KiB (%.2f MiB, target under 8 MiB)\n", kb, kb / 1024 }'
else
    echo "peak resident memory: needs GNU time (package \"time\")"
fi
