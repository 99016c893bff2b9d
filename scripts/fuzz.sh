#!/bin/sh
# Builds the fuzz targets with clang in build-fuzz/ and replays their seed
# corpus (fuzz/corpus/), then runs every target for FUZZ_SECONDS seconds
# (default 20), all of them at once: the wall time is one target's, and on
# fewer cores than targets each only tries fewer inputs. Fails on any crash,
# sanitizer report, disagreement or hang; the input that caused it is left
# in build-fuzz/artifacts/ and the target's log in build-fuzz/logs/.
# New inputs the runs find go to build-fuzz/corpus/, never into the sources.
# The targets' scratch files lie on a tmpfs (on disk fuzzing runs 5 to 25
# times slower): a folder in /dev/shm, or, without one, a tmpfs mounted on
# build-fuzz/tmp when run as root (unmounted again at the end); else, on
# disk, build-fuzz/tmp.
set -eu
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}
out=build-fuzz

cmake --workflow --preset fuzz

# A tmpfs an interrupted run left mounted there goes first.
if mountpoint -q "$out/tmp" 2>/dev/null; then umount "$out/tmp"; fi
rm -rf "$out/logs" "$out/artifacts" "$out/tmp"
mkdir -p "$out/logs" "$out/artifacts" "$out/tmp"

trap 'exit 130' INT TERM HUP
if [ -d /dev/shm ] && [ -w /dev/shm ] && [ "$(stat -f -c %T /dev/shm)" = tmpfs ]; then
    scratch=$(mktemp -d /dev/shm/moxbrel-fuzz.XXXXXX)
    trap 'rm -rf "$scratch"' EXIT
elif [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=512m,mode=0700 moxbrel-fuzz "$out/tmp"; then
    scratch="$PWD/$out/tmp"
    trap 'umount "$scratch"' EXIT
else
    scratch="$PWD/$out/tmp"
    echo "fuzz: no tmpfs for the scratch files (no /dev/shm, not root): on disk, slower"
fi
targets=$(ls fuzz/corpus)
total=$(echo $targets | wc -w)
echo "Fuzzing $total targets for $seconds s, all at once"

symbolizer=/usr/lib/llvm-14/bin/llvm-symbolizer
[ -x "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH="$symbolizer"
export UBSAN_OPTIONS=print_stacktrace=1
export TMPDIR="$scratch"  # the targets' scratch files

# One target ($1) in the output folder ($0); a finding leaves $1.failed.
run_one='
    mkdir -p "$0/corpus/$1"
    if "$0/fuzz/$1" -max_total_time="$2" -timeout=10 -max_len=4096 \
        -print_final_stats=1 -artifact_prefix="$0/artifacts/$1-" \
        "$0/corpus/$1" "fuzz/corpus/$1" >"$0/logs/$1.log" 2>&1; then
        runs=$(sed -n "s/^stat::number_of_executed_units: *//p" "$0/logs/$1.log")
        echo "fuzz $1: ok, $runs inputs"
    else
        touch "$0/logs/$1.failed"
        echo "fuzz $1: FAILED, log in $0/logs/$1.log; its end:"
        tail -n 40 "$0/logs/$1.log"
    fi'
printf '%s\n' $targets | xargs -P "$total" -I{} sh -c "$run_one" "$out" {} "$seconds"

failed=$(find "$out/logs" -name '*.failed' | wc -l)
echo "fuzz: $((total - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
