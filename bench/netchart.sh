#!/bin/bash
# Times netchart on a 2,000,000-line traffic log against wc -l on the same
# file, and reports netchart's peak resident memory.
#
#   bench/netchart.sh [path/to/sandbox-bin/netchart] [repetitions]
#
# The binary must be a sandboxed build (<build>/sandbox-bin/netchart): the log
# is written to the traffic log path of that build's sandbox, <build>/sandbox.
# Nothing is built here. Do not run it while that build's tests run: they
# share the sandbox.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
netchart=${1:-$here/../build/sandbox-bin/netchart}
reps=${2:-7}
lines=2000000

if [[ ! -x $netchart ]]; then
    echo "no netchart binary at $netchart (build the default preset first)" >&2
    exit 1
fi
build=$(cd "$(dirname "$netchart")/.." && pwd)
logdir=$build/sandbox/home/tovik/develop/moxbrel
log=$logdir/netst.log
mkdir -p "$logdir"
rm -rf -- "$log"  # a test may have left anything there

# One line a minute up to just before now. The link is redialled once a day
# (a short run of failed readings, then counters from 0 again), the machine
# is off now and then for a few hours, and traffic comes in bursts.
now=$(date +%s)
echo "writing $lines lines to $log" >&2
awk -v n="$lines" -v end="$now" 'BEGIN {
    srand(20261222)
    t = end - 30 - n * 60
    rx = 0; tx = 0
    for (i = 0; i < n; i++) {
        t += 60
        if (i % 97001 == 50000) t += 60 * (60 + int(rand() * 300))  # switched off
        if (i % 1440 == 700) { print t, -1, -1; rx = 0; tx = 0; continue }  # redial
        burst = rand() < 0.02 ? 40000000 : 600000
        rx += int(rand() * burst); tx += int(rand() * burst / 8)
        if (rx > 2147483647) rx = 0
        if (tx > 2147483647) tx = 0
        printf "%d %d %d\n", t, rx, tx
    }
}' >"$log"
bytes=$(wc -c <"$log")
echo "log: $(wc -l <"$log") lines, $bytes bytes" >&2

ns() { date +%s%N; }
best_wc=
best_chart=
for ((r = 0; r < reps; r++)); do
    a=$(ns); wc -l "$log" >/dev/null; b=$(ns)
    "$netchart" >/dev/null; c=$(ns)
    wc_ns=$((b - a)); chart_ns=$((c - b))
    [[ -z $best_wc || $wc_ns -lt $best_wc ]] && best_wc=$wc_ns
    [[ -z $best_chart || $chart_ns -lt $best_chart ]] && best_chart=$chart_ns
done

size=$("$netchart" | wc -c)
awk -v w="$best_wc" -v c="$best_chart" -v r="$reps" -v s="$size" 'BEGIN {
    printf "best of %d runs: wc -l %.1f ms, netchart %.1f ms, ratio %.2f (target at most 3)\n",
        r, w / 1e6, c / 1e6, c / w
    printf "netchart output: %d bytes\n", s
}'

if [[ -x /usr/bin/time ]]; then
    kib=$( { /usr/bin/time -f %M "$netchart" >/dev/null; } 2>&1 )
    awk -v k="$kib" 'BEGIN { printf "netchart peak resident memory: %.1f MiB (target under 32)\n", k / 1024 }'
else
    echo "peak memory needs GNU time (/usr/bin/time, Debian package \"time\")" >&2
fi
