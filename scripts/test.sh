#!/bin/sh
# Installs what is missing (every group of scripts/packages), then builds everything in build/ with warnings
# as errors and runs all the tests; runs them once more in build-sanitize/
# under the address and undefined-behaviour sanitizers, and once more built
# by clang 14 in build-clang/ (warnings as errors there too); those two
# leave out the test labelled waits-limit, which only waits out a hung
# tool's 20-second limit, the same under every build. Then the man
# pages and the Debian package are checked (scripts/package-check.sh). Last,
# the fuzz targets: built with clang in build-fuzz/, their seed corpus
# replayed, then all run at once for 20 seconds (scripts/fuzz.sh).
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --workflow --preset test
cmake --workflow --preset sanitize
cmake --workflow --preset clang
scripts/package-check.sh
scripts/fuzz.sh
