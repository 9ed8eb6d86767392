#!/usr/bin/env bash
# The end-to-end suite with every korlix run under valgrind memcheck: any
# memory error or definite or indirect leak makes that run exit 99 in place
# of its own status, which its test then reports. Each run's valgrind log is
# kept as well and must be empty, so a test that does not look at the
# status cannot let an error pass.
#
#   .ci/valgrind.sh BUILD_FOLDER
#
# BUILD_FOLDER is a normal build (no sanitizers: they cannot run under
# valgrind) holding tests/e2e_tests and the korlix binary it runs. The suite
# runs in gtest shards, one per core.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ne 1 ]; then
  echo "usage: $0 BUILD_FOLDER" >&2
  exit 2
fi
build=$(realpath "$1")
suite=$build/tests/e2e_tests
if [ ! -x "$suite" ]; then
  echo "valgrind: no end-to-end suite at $suite: build the folder first" >&2
  exit 2
fi

source .ci/lib.sh
step_prefix="valgrind: "
ensure_packages valgrind

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/memcheck"
export KORLIX_WRAPPER="valgrind --quiet --error-exitcode=99 --leak-check=full \
--show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect \
--log-file=$work/memcheck/run-%p.log"

shards=$jobs
step "e2e suite under memcheck in $shards shards"
pids=()
for ((index = 0; index < shards; index++)); do
  GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$index "$suite" --gtest_brief=1 \
    >"$work/shard-$index.log" 2>&1 &
  pids+=($!)
done
failed=0
for ((index = 0; index < shards; index++)); do
  if ! wait "${pids[$index]}"; then
    failed=1
    echo "--- shard $index failed"
    cat "$work/shard-$index.log"
  fi
done

passed=$(cat "$work"/shard-*.log | awk '/^\[  PASSED  \]/ { sum += $4 } END { print sum + 0 }')
runs=$(find "$work/memcheck" -name 'run-*.log' | wc -l)
reports=$(find "$work/memcheck" -name 'run-*.log' -size +0 | wc -l)
if [ "$reports" -ne 0 ]; then
  failed=1
  echo "--- memcheck reports in $reports of $runs korlix runs"
  find "$work/memcheck" -name 'run-*.log' -size +0 | head -n 5 | xargs cat
fi
echo "valgrind: $runs korlix runs under memcheck, $reports with a report; $passed tests passed"
if [ "$failed" -ne 0 ]; then
  echo "valgrind: FAILED"
  exit 1
fi
echo "valgrind: no memory errors and no leaks"
