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
# tree (scripts/bench.sh). The tree is built with clang and linked with lld:
# with the sanitizers on, clang compiles this code in well under half the
# processor time g++ needs, its precompiled header costs a file next to
# nothing to load, and lld links each of the hundred-odd programs in a
# fraction of the time of the default linker. The library is compiled in
# batches of sources, which the program's own tree does not do.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELIO_SANITIZE=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld \
  -DKELIO_SHARED_CORE=ON -DKELIO_UNITY_CORE=ON -DKELIO_BUILD_TESTS=ON -DKELIO_BUILD_BENCH=ON
cmake --build "$build" -j "$jobs"
cd "$build"
exec xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX" \
  ctest --output-on-failure -j "$jobs" "$@"
