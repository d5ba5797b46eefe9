#!/usr/bin/env bash
# Builds the program and starts it on the installation staged in the build folder.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELIO_BUILD_TESTS=OFF
cmake --build "$root/build" --target kelio-gui -j "$jobs"
exec "$root/build/stage/bin/kelio-gui" "$@"
