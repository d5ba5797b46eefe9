#!/usr/bin/env bash
# Builds the program, its tests and its benchmark programs with
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test under a
# virtual X display.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$root/scripts/deps.sh"
build="$root/build-test"
# The core library is built shared here, so that each test and benchmark
# program links against it rather than copying it. Benchmarks are only
# compiled, never timed: their figures mean something only in the optimised
# tree (scripts/bench.sh).
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELIO_SANITIZE=ON \
  -DKELIO_SHARED_CORE=ON -DKELIO_BUILD_TESTS=ON -DKELIO_BUILD_BENCH=ON
cmake --build "$build" -j "$jobs"
cd "$build"
exec xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX" \
  ctest --output-on-failure -j "$jobs" "$@"
