#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/fuzz/.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$root/scripts/deps.sh"
command -v clang++ >/dev/null || { echo "clang++ is needed for the fuzzers"; exit 1; }
cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DKELIO_BUILD_FUZZ=ON -DKELIO_BUILD_TESTS=OFF -DKELIO_BUILD_BENCH=OFF
cmake --build "$root/build-fuzz" -j "$jobs"
