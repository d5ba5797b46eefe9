#!/usr/bin/env bash
# The libFuzzer targets, built with clang into build-fuzz/fuzz/.
#
#   bash scripts/fuzz.sh                       build every target
#   bash scripts/fuzz.sh NAME [SECONDS]        build, then run fuzz_NAME (default 60 s)
#   bash scripts/fuzz.sh all SECONDS [JOBS]    build, then run every target for SECONDS,
#                                              JOBS at a time, and print one table
#
# Seeds live in fuzz/seeds/NAME (read, never written), dictionaries in
# fuzz/dicts/NAME.dict, the leak suppressions for system libraries in
# fuzz/lsan.supp. Runs write their corpus and findings under build-fuzz/runs/NAME.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

build() {
  bash "$root/scripts/deps.sh"
  command -v clang++ >/dev/null || { echo "clang++ is needed for the fuzzers"; exit 1; }
  cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DKELIO_BUILD_FUZZ=ON -DKELIO_BUILD_TESTS=OFF -DKELIO_BUILD_BENCH=OFF
  cmake --build "$root/build-fuzz" -j "$jobs" "$@"
}

# The environment every run gets: no screen, and leak reports only for what
# the project allocates (fontconfig, FreeType and Qt's caches are suppressed).
run_env() {
  export QT_QPA_PLATFORM=offscreen
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}"
  export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
}

# run_one NAME SECONDS: runs fuzz_NAME; its log is build-fuzz/runs/NAME/log.
run_one() {
  local name="$1" seconds="$2"
  local exe="$root/build-fuzz/fuzz/fuzz_$name"
  local out="$root/build-fuzz/runs/$name"
  rm -rf "$out/findings" "$out/log"
  mkdir -p "$out/corpus" "$out/findings"
  local args=(-max_total_time="$seconds" -print_final_stats=1 -timeout=25 -rss_limit_mb=4096
              -artifact_prefix="$out/findings/")
  [ -f "$root/fuzz/dicts/$name.dict" ] && args+=(-dict="$root/fuzz/dicts/$name.dict")
  local dirs=("$out/corpus")
  [ -d "$root/fuzz/seeds/$name" ] && dirs+=("$root/fuzz/seeds/$name")
  (cd "$out" && "$exe" "${args[@]}" "${dirs[@]}" >"$out/log" 2>&1) || true
}

# summarise NAME: one table row from the run's log.
summarise() {
  local name="$1" log="$root/build-fuzz/runs/$name/log"
  local execs rate cov0 cov1 result artifact
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  cov0=$(grep -m1 -E '#[0-9]+\s+INITED' "$log" | sed -n 's/.*cov: \([0-9]*\).*/\1/p')
  cov1=$(grep -E '#[0-9]+\s+(NEW|REDUCE|pulse|INITED|DONE)' "$log" | tail -1 | sed -n 's/.*cov: \([0-9]*\).*/\1/p')
  artifact=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -1)
  if grep -q 'ERROR: libFuzzer: timeout' "$log"; then result=timeout
  elif grep -q -E 'ERROR: libFuzzer: out-of-memory|malloc limit' "$log"; then result="out of memory"
  elif grep -q 'ERROR: LeakSanitizer' "$log"; then result="leak in the project's code"
  elif grep -q -E 'ERROR: AddressSanitizer|runtime error:|deadly signal|ERROR: libFuzzer' "$log"; then result=crash
  elif [ -n "$execs" ]; then result=clean
  else result="did not run"
  fi
  printf '%-28s %12s %10s %8s %8s  %s%s\n' "$name" "${execs:--}" "${rate:--}" "${cov0:--}" "${cov1:--}" \
    "$result" "${artifact:+ ($artifact)}"
}

targets() {
  find "$root/build-fuzz/fuzz" -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x -printf '%f\n' \
    | sed 's/^fuzz_//' | LC_ALL=C sort
}

case "${1:-}" in
"")
  build
  ;;
all)
  seconds="${2:?usage: fuzz.sh all SECONDS [JOBS]}"
  parallel="${3:-1}"
  build
  run_env
  export -f run_one
  export root
  targets | xargs -P "$parallel" -I{} bash -c 'run_one "$1" "$2"' _ {} "$seconds"
  printf '%-28s %12s %10s %8s %8s  %s\n' target executions "exec/s" "cov at 0" "cov end" result
  failed=0
  for name in $(targets); do
    row=$(summarise "$name")
    echo "$row"
    case "$row" in *"  clean") ;; *) failed=1 ;; esac
  done
  exit "$failed"
  ;;
*)
  name="$1"
  build --target "fuzz_$name"
  run_env
  run_one "$name" "${2:-60}"
  summarise "$name"
  tail -20 "$root/build-fuzz/runs/$name/log"
  ;;
esac
