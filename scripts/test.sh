#!/bin/sh
# Installs what is missing, then builds everything in build/ with warnings
# as errors and runs all the tests, then runs them once more in
# build-sanitize/ under the address and undefined-behaviour sanitizers.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --workflow --preset test
cmake --workflow --preset sanitize
