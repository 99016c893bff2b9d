#!/bin/bash
# Times a chart program on a long log against `wc -l` on the same file and,
# for netchart, against `rrdtool graph` of the same ten hours from a
# round-robin database of the same history, in interleaved rounds; prints
# medians, ratios to `wc -l` and peak resident memory. The export mode
# times `mxexport --openmetrics` on both logs against `awk '{print}'` of the
# same logs, and the textfile run on logs of several lengths. The totals
# mode times nettotals (text and --json) against `wc -l` on the traffic log.
# The page mode times statuspage on the long traffic log against the same
# run on a log of its last line alone: the difference is what reading back
# the month's lines for the page's glance costs.
#
#   bench/run.sh netchart|tempchart|export|totals|page [build] [rounds] [lines]
#   bench/run.sh scale [build] [rounds]
#   bench/run.sh png [build] [rounds]     PNG bytes and time (bench/png.sh)
#   bench/run.sh hardening [build] [rounds]
#
#   build   a build with sandboxed programs (default build/, from the test
#           preset); the log goes to that build's sandbox, so do not run this
#           while that build's tests run
#   rounds  at least 15 (default 21)
#   lines   of the log (default 2,000,000 for netchart, 525,600 for
#           tempchart); a 4,000,000-line netchart log shows whether the cost
#           per line stays the same; for export, of the traffic log (default
#           2,000,000; the temperature log is the one-year log); for
#           totals and page, of the traffic log (default 2,000,000, about
#           four years)
#   scale   both charts as their logs age: netchart (both modes) on 2, 4, 8
#           and 16 million traffic lines, tempchart on one and four years of
#           temperature lines, each against `wc -l` on the same log, with
#           each chart's time relative to its time on the shortest log
#
# Logs and the RRDs are made once and kept in <build>/bench-cache/, one of
# each length, made again when the newest line is more than an hour old (a
# temperature log: from another UTC day). Peak memory needs GNU time (Debian
# package "time"), the comparison rrdtool (package "rrdtool"); neither is
# needed by the programs.
#
# hardening: what the flags of dpkg-buildflags (the install preset's and the
# package's) cost each chart. Builds the sandboxed charts twice below
# <build>/bench-hardening/, without and with them, and times both on the same
# logs in the same interleaved rounds, the order swapped every round.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
chart=${1:-}
[[ $chart == png ]] && exec "$here/bench/png.sh" "${@:2}"
build=$(realpath "${2:-$here/build}")
# The build's folders and names (cmake/Layout.cmake): the logs go to the
# project folder of the build's sandbox.
# shellcheck source=/dev/null
. "$build/layout/layout.sh"
rounds=${3:-21}
case $chart in
netchart) lines=${4:-2000000} ;;
tempchart) lines=${4:-525600} ;;
export) lines=${4:-2000000} ;;
totals) lines=${4:-2000000} ;;
page) lines=${4:-2000000} ;;
scale) lines=0 ;;
hardening) lines=0 ;;
*)
    sed -n '2,39s/^# \{0,1\}//p' "$0" >&2
    exit 2
    ;;
esac
programs=${chart/#scale/netchart tempchart}
[[ $chart == hardening ]] && programs=
for p in $programs; do
    program=$build/sandbox-bin/${p/#export/mxexport}
    [[ $p == totals ]] && program=$build/sandbox-bin/nettotals
    [[ $p == page ]] && program=$build/sandbox-bin/statuspage
    [[ -x $program ]] || { echo "no ${program##*/} at $program (cmake --workflow --preset test)" >&2; exit 1; }
done
((rounds >= 15)) || { echo "at least 15 rounds" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "peak memory needs GNU time: apt-get install time" >&2; exit 1; }
if [[ $chart == netchart ]] && ! command -v rrdtool >/dev/null; then
    echo "the comparison needs rrdtool: apt-get install rrdtool" >&2
    exit 1
fi

cache=$build/bench-cache
mkdir -p "$cache"
kept=$cache/$chart-$lines.log
now=$(date +%s)

# One line a minute up to just before now. The link is redialled once a day
# (a short run of failed readings, then counters from 0 again), the machine
# is off now and then for a few hours, and traffic comes in bursts.
make_traffic_log() {
    awk -v n="$lines" -v end="$now" 'BEGIN {
        srand(20261222)
        t = end - 30 - n * 60
        for (i = 50000; i < n; i += 97001) t -= 60 * pause(i)
        rx = 0; tx = 0
        for (i = 0; i < n; i++) {
            t += 60
            if (i % 97001 == 50000) t += 60 * pause(i)  # switched off
            if (i % 1440 == 700) { print t, -1, -1; rx = 0; tx = 0; continue }  # redial
            burst = rand() < 0.02 ? 40000000 : 600000
            rx += int(rand() * burst); tx += int(rand() * burst / 8)
            if (rx > 2147483647) rx = 0
            if (tx > 2147483647) tx = 0
            printf "%d %d %d\n", t, rx, tx
        }
    }
    function pause(i) { return 60 + (int(i / 97001) * 37) % 240 }'
}

# A daily swing and a slower drift, so every column has its own curve.
make_temperature_log() {
    awk -v n="$lines" -v last="$now" 'BEGIN {
        first = last - (n - 1) * 60
        for (i = 0; i < n; i++) {
            day = sin(i * 6.2831853 / 1440); drift = sin(i / 9000)
            printf "%d %d %d %d\n", first + i * 60, 52 + 9 * day + 4 * drift,
                34 + 3 * day, 41 + 5 * day - 2 * drift
        }
    }'
}

# shellcheck source=bench/timing.sh
. "$here/bench/timing.sh"
# Peak resident KiB of a command, the median of five runs.
peak() {
    local runs=()
    for _ in 1 2 3 4 5; do runs+=("$(/usr/bin/time -f %M "$@" 2>&1 >/dev/null)"); done
    median "${runs[@]}"
}

# mxexport: the history of both logs against awk printing them, in the same
# rounds; then the textfile run on the newest 1,000, 100,000 and all lines
# of both, whose time must not grow with the logs.
bench_export() {
    local traffic=$cache/netchart-$lines.log temps=$cache/tempchart-525600.log
    local n=$lines
    if [[ ! -s $traffic ]]; then
        echo "writing $n lines to $traffic" >&2
        make_traffic_log >"$traffic"
    fi
    if [[ ! -s $temps ]]; then
        echo "writing 525600 lines to $temps" >&2
        lines=525600 make_temperature_log >"$temps"
    fi
    local dir=$build/sandbox$project
    mkdir -p "$dir"
    lay() {
        rm -f "$dir/$traffic_log" "$dir/$temperature_log"
        if [[ $1 == all ]]; then
            ln "$traffic" "$dir/$traffic_log" 2>/dev/null || cp "$traffic" "$dir/$traffic_log"
            ln "$temps" "$dir/$temperature_log" 2>/dev/null || cp "$temps" "$dir/$temperature_log"
        else
            tail -n "$1" "$traffic" >"$dir/$traffic_log"
            tail -n "$1" "$temps" >"$dir/$temperature_log"
        fi
    }
    run_history() { "$program" --openmetrics -o "$cache/history.om"; }
    run_awk() { awk '{print}' "$dir/$traffic_log" "$dir/$temperature_log" >"$cache/awk.out"; }
    run_textfile() { "$program" -o "$cache/moxbrel.prom"; }
    lay all
    run_history && run_awk  # the page cache
    echo "logs: $(wc -l <"$dir/$traffic_log") traffic and $(wc -l <"$dir/$temperature_log") temperature lines;" \
        "history: $(wc -c <"$cache/history.om") bytes, $(grep -vc '^#' "$cache/history.om") samples"
    local h=() a=()
    for ((r = 0; r < rounds; r++)); do
        h+=("$(micros run_history)")
        a+=("$(micros run_awk)")
    done
    local hm am
    hm=$(median "${h[@]}") am=$(median "${a[@]}")
    printf '%-28s %10s %9s %12s\n' "$rounds rounds" "median ms" "ratio" "peak MiB"
    awk -v m="$hm" -v w="$am" -v k="$(peak "$program" --openmetrics -o "$cache/history.om")" \
        'BEGIN { printf "%-28s %10.1f %9.2f %12.1f\n", "mxexport --openmetrics", m / 1000, m / w, k / 1024 }'
    awk -v m="$am" -v k="$(peak awk '{print}' "$dir/$traffic_log" "$dir/$temperature_log")" \
        'BEGIN { printf "%-28s %10.1f %9.2f %12.1f\n", "awk {print}", m / 1000, 1, k / 1024 }'
    for size in 1000 100000 all; do
        lay "$size"
        run_textfile
        local t=()
        for ((r = 0; r < rounds; r++)); do t+=("$(micros run_textfile)"); done
        awk -v n="mxexport, $(wc -l <"$dir/$traffic_log") lines" -v m="$(median "${t[@]}")" \
            -v k="$(peak "$program" -o "$cache/moxbrel.prom")" \
            'BEGIN { printf "%-28s %10.2f %9s %12.1f\n", n, m / 1000, "", k / 1024 }'
    done
    rm -f "$dir/$traffic_log" "$dir/$temperature_log" "$cache/history.om" "$cache/awk.out"
}

# The same history as an RRD: one-minute step, a row for every line, the
# failed readings unknown. rrdtool reads its commands from standard input.
make_rrd() {
    local first
    first=$(head -n 1 "$kept" | cut -d ' ' -f 1)
    rm -f "$rrd"
    rrdtool create "$rrd" --start $((first - 60)) --step 60 \
        DS:rx:COUNTER:120:U:U DS:tx:COUNTER:120:U:U "RRA:AVERAGE:0.5:1:$lines"
    awk -v rrd="$rrd" '{
        v = v " " $1 ":" ($2 < 0 ? "U" : $2) ":" ($3 < 0 ? "U" : $3)
        if (NR % 2000 == 0) { print "update " rrd v; v = "" }
    } END { if (v != "") print "update " rrd v }' "$kept" | rrdtool - >/dev/null
}

# Puts the log of $lines lines for $chart in place: $kept in the cache, $log
# in the sandbox, $rrd beside $kept for netchart (made only with $1 = rrd).
# A log and its RRD are made again together; nothing else is touched.
place_log() {
    local log_name=$traffic_log newest=0
    [[ $chart == tempchart ]] && log_name=$temperature_log
    kept=$cache/$chart-$lines.log
    rrd=$cache/netst-$lines.rrd
    [[ -s $kept ]] && newest=$(tail -n 1 "$kept" | cut -d ' ' -f 1)
    # tempchart shows the current UTC day only.
    [[ $chart == tempchart ]] && ((now / 86400 != newest / 86400)) && newest=0
    if ((now - newest > 3600)); then
        echo "writing $lines lines to $kept" >&2
        if [[ $chart == netchart ]]; then make_traffic_log >"$kept"; else make_temperature_log >"$kept"; fi
        [[ $chart == netchart ]] && rm -f "$rrd"
    fi
    if [[ ${1:-} == rrd && ! -s $rrd ]]; then
        echo "building $rrd once (a minute or two)" >&2
        make_rrd
    fi
    log=$build/sandbox$project/$log_name
    mkdir -p "$(dirname "$log")"
    rm -rf -- "$log"
    ln "$kept" "$log" 2>/dev/null || cp "$kept" "$log"
    program=$build/sandbox-bin/$chart
    out=$cache/$chart.bmp
}

# The hardening mode: both variants of netchart (in both modes) and tempchart.
bench_hardening() {
    local variant flags c t0 t1 r i name
    local variants=(plain hardened)
    for variant in "${variants[@]}"; do
        flags=OFF
        [[ $variant == hardened ]] && flags=ON
        echo "building the $variant charts in $build/bench-hardening/$variant" >&2
        cmake -S "$here" -B "$build/bench-hardening/$variant" -DCMAKE_BUILD_TYPE=Release \
            -DMOXBREL_TESTS=OFF -DMOXBREL_SANDBOX=ON -DMOXBREL_DPKG_BUILDFLAGS=$flags >/dev/null
        cmake --build "$build/bench-hardening/$variant" -j3 \
            --target netchart_sandboxed tempchart_sandboxed >/dev/null
    done
    # The same logs as the charts' own modes, made again when stale.
    mkdir -p "$cache"
    for c in netchart tempchart; do
        if [[ $c == netchart ]]; then lines=2000000; else lines=525600; fi
        kept=$cache/$c-$lines.log
        newest=0
        [[ -s $kept ]] && newest=$(tail -n 1 "$kept" | cut -d ' ' -f 1)
        [[ $c == tempchart ]] && ((now / 86400 != newest / 86400)) && newest=0
        if ((now - newest > 3600)); then
            echo "writing $lines lines to $kept" >&2
            if [[ $c == netchart ]]; then make_traffic_log >"$kept"; else make_temperature_log >"$kept"; fi
            [[ $c == netchart ]] && rm -f "$cache/netst-$lines.rrd"
        fi
        for variant in "${variants[@]}"; do
            log=$build/bench-hardening/$variant/sandbox$project
            mkdir -p "$log"
            log=$log/$([[ $c == netchart ]] && echo "$traffic_log" || echo "$temperature_log")
            rm -rf -- "$log"
            ln "$kept" "$log" 2>/dev/null || cp "$kept" "$log"
        done
    done
    # name, program, parameters (split on blanks): the BMP and the PNG the
    # shipped schedule publishes.
    local runs=("netchart" netchart "" "netchart 2" netchart 2 "tempchart" tempchart ""
        "netchart --png" netchart --png "netchart 2 --png" netchart "2 --png"
        "tempchart --png" tempchart --png)
    local -A took
    for ((i = 0; i < ${#runs[@]}; i += 3)); do
        for variant in "${variants[@]}"; do
            # shellcheck disable=SC2086
            "$build/bench-hardening/$variant/sandbox-bin/${runs[i + 1]}" ${runs[i + 2]} \
                >"$cache/hardening-$variant.out"
        done
        cmp -s "$cache/hardening-plain.out" "$cache/hardening-hardened.out" ||
            { echo "the two ${runs[i]} pictures differ" >&2; exit 1; }
    done
    for ((r = 0; r < rounds; r++)); do
        for ((i = 0; i < ${#runs[@]}; i += 3)); do
            name=${runs[i]}
            # Each variant first in every other round.
            for variant in $( ((r % 2)) && echo hardened plain || echo plain hardened); do
                t0=$EPOCHREALTIME
                # shellcheck disable=SC2086
                "$build/bench-hardening/$variant/sandbox-bin/${runs[i + 1]}" ${runs[i + 2]} \
                    >"$cache/hardening-$variant.out"
                t1=$EPOCHREALTIME
                took["$name $variant"]+=" $((${t1/./} - ${t0/./}))"
            done
        done
    done
    printf '%-18s %10s %12s %8s\n' "$rounds rounds" "plain ms" "hardened ms" "cost"
    for ((i = 0; i < ${#runs[@]}; i += 3)); do
        name=${runs[i]}
        # shellcheck disable=SC2086
        printf '%s %s\n' "$(printf '%s\n' ${took["$name plain"]} | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')" \
            "$(printf '%s\n' ${took["$name hardened"]} | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')" |
            awk -v n="$name" '{ printf "%-18s %10.1f %12.1f %+7.1f%%\n", n, $1 / 1000, $2 / 1000, ($2 / $1 - 1) * 100 }'
    done
}
# nettotals reads the whole log: text and JSON against `wc -l` on the same
# log, in the same rounds.
bench_totals() {
    local traffic=$cache/netchart-$lines.log
    if [[ ! -s $traffic ]]; then
        echo "writing $lines lines to $traffic" >&2
        make_traffic_log >"$traffic"
    fi
    local log=$build/sandbox$project/$traffic_log
    mkdir -p "$(dirname "$log")"
    rm -f "$log"
    ln "$traffic" "$log" 2>/dev/null || cp "$traffic" "$log"
    run_text() { "$program" >"$cache/totals.txt"; }
    run_json() { "$program" --json >"$cache/totals.json"; }
    run_wc() { wc -l "$log" >/dev/null; }
    run_text && run_wc  # the page cache
    echo "log: $log ($(wc -c <"$log") bytes, $(wc -l <"$log") lines)"
    local t=() j=() w=()
    for ((r = 0; r < rounds; r++)); do
        t+=("$(micros run_text)")
        j+=("$(micros run_json)")
        w+=("$(micros run_wc)")
    done
    local tm jm wm
    tm=$(median "${t[@]}") jm=$(median "${j[@]}") wm=$(median "${w[@]}")
    printf '%-18s %10s %9s %12s\n' "$rounds rounds" "median ms" "ratio" "peak MiB"
    awk -v m="$tm" -v w="$wm" -v k="$(peak "$program")" \
        'BEGIN { printf "%-18s %10.1f %9.2f %12.1f\n", "nettotals", m / 1000, m / w, k / 1024 }'
    awk -v m="$jm" -v w="$wm" -v k="$(peak "$program" --json)" \
        'BEGIN { printf "%-18s %10.1f %9.2f %12.1f\n", "nettotals --json", m / 1000, m / w, k / 1024 }'
    awk -v m="$wm" -v k="$(peak wc -l "$log")" \
        'BEGIN { printf "%-18s %10.1f %9.2f %12.1f\n", "wc -l", m / 1000, 1, k / 1024 }'
    rm -f "$log" "$cache/totals.txt" "$cache/totals.json"
}
# statuspage on the long traffic log and on its last line alone, in the
# same rounds; the same sandbox otherwise: fake ps and ifconfig, no sensors
# tool, a day of temperatures, the shipped template, and a billing month
# that started about 30 days ago (the day after today's day of the month),
# the longest the page reads back.
bench_page() {
    local traffic=$cache/netchart-$lines.log newest=0
    [[ -s $traffic ]] && newest=$(tail -n 1 "$traffic" | cut -d ' ' -f 1)
    if ((now - newest > 3600)); then
        echo "writing $lines lines to $traffic" >&2
        make_traffic_log >"$traffic"
    fi
    local root=$build/sandbox
    local log=$root$project/$traffic_log short=$cache/page-short.log
    mkdir -p "$root$project/$template_dir" "$root$web" "$root/proc" "$root/bench-bin"
    printf '#!/bin/sh\necho "  PID TTY          TIME CMD"\n' >"$root/bench-bin/ps"
    printf '#!/bin/sh\necho "%s      Link encap:Point-to-Point Protocol"\n' "$interface" >"$root/bench-bin/ifconfig"
    chmod +x "$root/bench-bin/ps" "$root/bench-bin/ifconfig"
    printf '%s\n' '383764.87 351012.40' >"$root/proc/uptime"
    cp "$here/statuspage/template/index.htm" "$root$project/$template_dir/$page"
    local day
    day=$(date +%-d)
    echo "month-start = $((day < 28 ? day + 1 : 1))" >"$root$project/$template_dir/$settings"
    awk -v last="$now" 'BEGIN { for (t = last - last % 86400; t < last; t += 60) print t, 50, 34, 41 }' \
        >"$root$project/$temperature_log"
    tail -n 1 "$traffic" >"$short"
    run_long() { rm -f "$log"; ln "$traffic" "$log" 2>/dev/null || cp "$traffic" "$log"; PATH=$root/bench-bin:$PATH "$program"; }
    run_short() { rm -f "$log"; cp "$short" "$log"; PATH=$root/bench-bin:$PATH "$program"; }
    run_long && run_short  # the page cache
    echo "log: $traffic ($(wc -c <"$traffic") bytes, $(wc -l <"$traffic") lines)"
    local l=() t=()
    for ((r = 0; r < rounds; r++)); do
        l+=("$(micros run_long)")
        t+=("$(micros run_short)")
    done
    local lm tm
    lm=$(median "${l[@]}") tm=$(median "${t[@]}")
    printf '%-30s %10s\n' "$rounds rounds" "median ms"
    awk -v m="$lm" -v n="$lines" 'BEGIN { printf "%-30s %10.2f\n", "statuspage, " n " lines", m / 1000 }'
    awk -v m="$tm" 'BEGIN { printf "%-30s %10.2f\n", "statuspage, the last line", m / 1000 }'
    awk -v a="$lm" -v b="$tm" 'BEGIN { printf "%-30s %10.2f\n", "the glance on the long log", (a - b) / 1000 }'
    rm -f "$log" "$short" "$root$project/$template_dir/$settings"
}
[[ $chart == hardening ]] && { bench_hardening; exit 0; }
[[ $chart == page ]] && { bench_page; exit 0; }
[[ $chart == totals ]] && { bench_totals; exit 0; }
if [[ $chart == export ]]; then
    bench_export
    exit 0
fi

# The chart in one mode: "" (no parameter) or "2".
run_chart() { "$program" ${1:+"$1"} >"$out"; }
run_wc() { wc -l "$log" >/dev/null; }
# Ten hours, 600 by 120, of the same history, ending where the log ends.
run_rrdtool() {
    rrdtool graph "$cache/netst.png" --start $((end - 36000)) --end "$end" \
        --width 600 --height 120 DEF:rx="$rrd":rx:AVERAGE \
        DEF:tx="$rrd":tx:AVERAGE AREA:rx#00C000 LINE1:tx#0000FF >/dev/null
}


# The picture's size in bytes.
picture_size() { if [[ $chart == netchart ]]; then echo 260454; else echo 963654; fi; }

if [[ $chart == scale ]]; then
    # Every size in the same interleaved rounds: before each size's runs its
    # log is linked into place, outside the timed calls.
    entries=(netchart:2000000 netchart:4000000 netchart:8000000 netchart:16000000
        tempchart:525600 tempchart:2102400)
    declare -A kept_of=() log_of=() times=() first=()
    for entry in "${entries[@]}"; do
        chart=${entry%%:*} lines=${entry#*:}
        place_log
        kept_of[$entry]=$kept log_of[$entry]=$log
        run_chart "" && run_wc  # the page cache
        [[ $(wc -c <"$out") -eq $(picture_size) ]] || { echo "unexpected picture size" >&2; exit 1; }
    done
    for ((r = 0; r < rounds; r++)); do
        for entry in "${entries[@]}"; do
            chart=${entry%%:*} log=${log_of[$entry]} program=$build/sandbox-bin/$chart out=$cache/$chart.bmp
            ln -f "${kept_of[$entry]}" "$log" 2>/dev/null || cp "${kept_of[$entry]}" "$log"
            modes=("")
            [[ $chart == netchart ]] && modes=("" 2)
            for mode in "${modes[@]}"; do times["$entry:$mode"]+=" $(micros run_chart "$mode")"; done
            times["$entry:wc"]+=" $(micros run_wc)"
        done
    done
    printf '%-22s %10s %9s %10s %9s\n' "$rounds rounds" "median ms" "wc -l ms" "ratio" "to first"
    for entry in "${entries[@]}"; do
        chart=${entry%%:*} lines=${entry#*:}
        # shellcheck disable=SC2086
        w=$(median ${times["$entry:wc"]})
        modes=("")
        [[ $chart == netchart ]] && modes=("" 2)
        for mode in "${modes[@]}"; do
            # shellcheck disable=SC2086
            m=$(median ${times["$entry:$mode"]})
            name="$chart${mode:+ $mode}"
            [[ -n ${first[$name]:-} ]] || first[$name]=$m
            awk -v n="$name, $((lines / 1000))k" -v m="$m" -v w="$w" -v f="${first[$name]}" \
                'BEGIN { printf "%-22s %10.1f %9.1f %10.2f %9.2f\n", n, m / 1000, w / 1000, m / w, m / f }'
        done
    done
    exit 0
fi

if [[ $chart == netchart ]]; then place_log rrd; else place_log; fi
end=$(tail -n 1 "$log" | cut -d ' ' -f 1)
size=$(picture_size)
echo "log: $log ($(wc -c <"$log") bytes, $(wc -l <"$log") lines)"
modes=("")
[[ $chart == netchart ]] && modes=("" 2)
run_chart "" && run_wc  # the page cache
[[ $(wc -c <"$out") -eq $size ]] || { echo "unexpected picture size $(wc -c <"$out")" >&2; exit 1; }

declare -A times
names=()
for mode in "${modes[@]}"; do names+=("$chart${mode:+ $mode}"); done
names+=("wc -l")
[[ $chart == netchart ]] && names+=("rrdtool graph")
for ((r = 0; r < rounds; r++)); do
    for mode in "${modes[@]}"; do
        times["$chart${mode:+ $mode}"]+=" $(micros run_chart "$mode")"
    done
    times["wc -l"]+=" $(micros run_wc)"
    [[ $chart == netchart ]] && times["rrdtool graph"]+=" $(micros run_rrdtool)"
done

# shellcheck disable=SC2086
wc_median=$(median ${times["wc -l"]})
printf '%-16s %10s %9s %12s\n' "$rounds rounds" "median ms" "ratio" "peak MiB"
for name in "${names[@]}"; do
    # shellcheck disable=SC2086
    m=$(median ${times[$name]})
    case $name in
    "wc -l") kib=$(peak wc -l "$log") ;;
    "rrdtool graph") kib=$(peak rrdtool graph "$cache/netst.png" --start $((end - 36000)) --end "$end" \
        --width 600 --height 120 DEF:rx="$rrd":rx:AVERAGE \
        DEF:tx="$rrd":tx:AVERAGE AREA:rx#00C000 LINE1:tx#0000FF) ;;
    "$chart") kib=$(peak "$program") ;;
    *) kib=$(peak "$program" "${name#"$chart "}") ;;
    esac
    awk -v n="$name" -v m="$m" -v w="$wc_median" -v k="$kib" \
        'BEGIN { printf "%-16s %10.1f %9.2f %12.1f\n", n, m / 1000, m / w, k / 1024 }'
done
