#!/usr/bin/env bash
# Bounded fuzz run: builds image_fuzzer, record_fuzzer and merge_fuzzer with clang, libFuzzer and the
# sanitizers in its own folder, makes the seed corpus with the disc builder
# and fuzzes for about two minutes on every core. Any finding (a crash, a
# sanitizer report, a leak, a timeout, running out of memory) fails the run.
#
#   .ci/fuzz.sh [BUILD_FOLDER]      default build-fuzzer
#   KORLIX_FUZZ_SECONDS=600 .ci/fuzz.sh     a longer run
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath -m "${1:-build-fuzzer}")
seconds=${KORLIX_FUZZ_SECONDS:-120}
source .ci/lib.sh
step_prefix="fuzz: "
ensure_packages clang cmake nlohmann-json3-dev

step "build in $build"
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORLIX_SANITIZE=ON -DKORLIX_FUZZ=ON -DKORLIX_BUILD_TESTS=OFF -DKORLIX_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs" --target image_fuzzer record_fuzzer merge_fuzzer make_corpus

step "seed corpus"
seeds=$build/fuzz-seeds
rm -rf "$seeds"
"$build/fuzz/make_corpus" "$seeds" | tail -n 1

# Each target in turn: image_fuzzer runs every command over a file of the
# input; record_fuzzer runs the finding path and the JSON renderer in
# memory, over inputs up to 64 KiB, with AddressSanitizer's options of
# record_fuzzer_asan below.
fuzz_target() {
  local target=$1 suffix=$2 max_len=$3 asan_options=${4:-}
  # The corpus grows from run to run in a build folder that is kept; the
  # findings and logs are this run's own.
  corpus=$build/fuzz-corpus$suffix
  findings=$build/fuzz-findings$suffix
  logs=$build/fuzz-logs$suffix
  mkdir -p "$corpus"
  rm -rf "$findings" "$logs"
  mkdir -p "$findings" "$logs"

  step "$target: fuzzing for ${seconds}s on $jobs workers"
  status=0
  (
    cd "$logs"
    env ${asan_options:+ASAN_OPTIONS="$asan_options"} "$build/fuzz/$target" $max_len -max_total_time="$seconds" -jobs="$jobs" -workers="$jobs" \
      -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$findings/" "$corpus" "$seeds"
  ) >"$logs/parent.log" 2>&1 || status=$?

  runs=0
  for log in "$logs"/fuzz-*.log; do
    [ -f "$log" ] || continue
    done_runs=$(sed -n 's/^Done \([0-9]*\) runs in.*/\1/p' "$log" | tail -n 1)
    runs=$((runs + ${done_runs:-0}))
  done
  found=$(find "$findings" -type f | wc -l)
  reports=$(cat "$logs"/fuzz-*.log 2>/dev/null | grep -c -E '^==[0-9]+==ERROR|^SUMMARY: |runtime error:|^(image|record|merge)_fuzzer: ' || true)
  echo "fuzz: $target: $runs executions on $jobs workers, $found finding(s), corpus $(find "$corpus" -type f | wc -l) inputs"

  if [ "$status" -ne 0 ] || [ "$found" -ne 0 ] || [ "$reports" -ne 0 ]; then
    echo "fuzz: FAILED (libFuzzer status $status); findings are kept in $findings"
    ls -l "$findings"
    for log in "$logs"/fuzz-*.log; do
      if grep -q -E '^==[0-9]+==ERROR|^SUMMARY: |runtime error:|^(image|record|merge)_fuzzer: ' "$log"; then
        echo "--- $log"
        grep -E -A40 '^==[0-9]+==ERROR|runtime error:|^(image|record|merge)_fuzzer: ' "$log" | head -n 80
      fi
    done
    tail -n 20 "$logs/parent.log"
    exit 1
  fi
  echo "fuzz: $target: no findings"
}

fuzz_target image_fuzzer "" ""
# record_fuzzer makes and frees thousands of small values an input, and
# AddressSanitizer's bookkeeping of them weighed more than the target: a
# stack of two frames is kept for each allocation (a report names the
# function that allocated; replay the input without these options for the
# whole stack), and freed memory waits in a quarantine of 32 MB rather than
# 256 MB before it is reused, which is still many times what one input
# frees, so a use after free within an input is caught as before.
record_fuzzer_asan=malloc_context_size=2:quarantine_size_mb=32
fuzz_target record_fuzzer -records -max_len=65536 "$record_fuzzer_asan"
# merge_fuzzer merges each input with damaged copies of itself in memory.
fuzz_target merge_fuzzer -merge ""
