#!/usr/bin/env bash
# Builds the program and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer, builds the benchmark programs in an optimised
# tree, and runs every test under a virtual X display.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$root/scripts/deps.sh"
build="$root/build-test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELIO_SANITIZE=ON \
  -DKELIO_BUILD_TESTS=ON -DKELIO_BUILD_BENCH=OFF
cmake --build "$build" -j "$jobs"
# Benchmarks are only compiled here, never timed, and their figures mean
# something only when optimised; sanitizer copies of every benchmark program
# would also cost about ten gigabytes of disk.
bench="$root/build-rel"
cmake -S "$root" -B "$bench" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKELIO_BUILD_TESTS=OFF -DKELIO_BUILD_BENCH=ON
cmake --build "$bench" -j "$jobs"
cd "$build"
exec xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX" \
  ctest --output-on-failure -j "$jobs" "$@"
