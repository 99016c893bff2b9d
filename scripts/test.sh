#!/bin/sh
# Installs what is missing, then builds everything in build/ with warnings
# as errors and runs all the tests.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --workflow --preset test
