# shellcheck shell=bash
# Sourced by the benchmark scripts: how they time one call and take a median.

# Microseconds of one call of a command or function.
micros() {
    local t0=$EPOCHREALTIME
    "$@"
    local t1=$EPOCHREALTIME
    echo $((${t1/./} - ${t0/./}))
}

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
