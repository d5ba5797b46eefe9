#!/usr/bin/env bash
# Builds the benchmark programs optimised into build-rel/ and, given a
# program's name, runs it under a virtual X display with the remaining
# arguments, e.g.:
#   bash scripts/bench.sh bench_scene --benchmark_filter=BuildScene
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$root/scripts/deps.sh"
build="$root/build-rel"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKELIO_BUILD_TESTS=OFF -DKELIO_BUILD_BENCH=ON
if [ $# -eq 0 ]; then
  cmake --build "$build" -j "$jobs"
  exit 0
fi
program="$1"
shift
cmake --build "$build" -j "$jobs" --target "$program"
exec xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX" "$build/bench/$program" "$@"
