# shellcheck shell=bash
# Measuring, for bench/run.sh (sourced; runs in the bench's work folder).
# Every figure goes into `figure`, keyed "DISC/LABEL/KIND": ms (median
# time), ir (instructions), calls (system calls), faults (minor page
# faults), kib (peak resident memory). The slope discs are keyed
# "files-NN/LABEL/ir".
declare -gA figure=()

clean_out() { find out -mindepth 1 -delete; }

# Runs a command split into its words, its patterns unexpanded, after the
# words of a tool that runs it; stdin is not the caller's (the callers read
# their rows from it).
run_words() {
  local command=$1
  shift
  # shellcheck disable=SC2086
  (set -f && "$@" $command </dev/null)
}

# ---------------------------------------------------------------------------
# Time: hyperfine runs every command of a disc side by side. It times one
# command's runs in a block, so on a shared machine a burst of load from
# elsewhere would land on one command; the runs are therefore split over
# several rounds, and a command's median is taken over the runs of all
# rounds. Every timed run is held to one CPU: on a virtual machine, runs
# left to move between CPUs came in two speeds, up to 40% apart, in bursts
# that fell on one command of a round and not on its floor.

time_disc() {
  local disc=$1 label command round args=() pin=()
  while IFS=$'\t' read -r label command; do
    args+=(-n "$label" "$command")
  done < <(rows_for "$disc")
  if [ "$timing_cpu" != none ]; then pin=(taskset -c "$timing_cpu"); fi
  for round in $(seq "$rounds"); do
    "${pin[@]}" hyperfine -N --style basic --warmup 3 --runs $(((runs + rounds - 1) / rounds)) \
      --prepare 'find out -mindepth 1 -delete' \
      --export-json "times-$disc-$round.json" "${args[@]}" >"hyperfine-$disc-$round.log" 2>&1 ||
      fail "hyperfine failed on $disc, see $work/hyperfine-$disc-$round.log"
  done
  while IFS=$'\t' read -r label command; do
    figure[$disc/$label/ms]=$(median_ms "$disc" "$label")
  done < <(rows_for "$disc")
}

# Median in milliseconds of one row's runs over every round of a disc.
median_ms() {
  jq -rs --arg name "$2" '
    [.[].results[] | select(.command == $name) | .times[]] | sort
    | if length % 2 == 1 then .[(length - 1) / 2] else (.[length / 2 - 1] + .[length / 2]) / 2 end
    | . * 1000' "times-$1"-*.json | awk '{ printf "%.3f\n", $1 }'
}

# ---------------------------------------------------------------------------
# Counts. Instructions are those of the whole process, start-up included,
# and repeat exactly from run to run; the callgrind files stay in the work
# folder (cg-KEY.out) for the profiles.

# Instructions of one command; its profile goes to cg-KEY.out.
instructions() {
  local key=$1 command=$2
  clean_out
  run_words "$command" valgrind --tool=callgrind --callgrind-out-file="cg-$key.out" >/dev/null 2>&1 ||
    fail "callgrind failed on: $command"
  awk '/^summary:/ { print $2 }' "cg-$key.out"
}

# System calls of one command, child processes included.
system_calls() {
  clean_out
  run_words "$1" strace -f -c -o strace-count.log >/dev/null 2>&1 || fail "strace failed on: $1"
  awk '$NF == "total" { print $4 }' strace-count.log
}

# "PEAK_KIB MINOR_FAULTS": the largest peak of three runs, with that run's
# faults.
memory() {
  local peak=0 faults=0 value
  for _ in 1 2 3; do
    clean_out
    run_words "$1" /usr/bin/time -v -o time.log >/dev/null 2>&1 || fail "/usr/bin/time failed on: $1"
    value=$(awk -F': ' '/Maximum resident set size/ { print $2 }' time.log)
    if [ "$value" -gt "$peak" ]; then
      peak=$value
      faults=$(awk -F': ' '/Minor \(reclaiming a frame\) page faults/ { print $2 }' time.log)
    fi
  done
  echo "$peak $faults"
}

count_disc() {
  local disc=$1 label command peak
  while IFS=$'\t' read -r label command; do
    figure[$disc/$label/ir]=$(instructions "$disc-$label" "$command")
    figure[$disc/$label/calls]=$(system_calls "$command")
    peak=$(memory "$command")
    figure[$disc/$label/kib]=${peak% *}
    figure[$disc/$label/faults]=${peak#* }
  done < <(rows_for "$disc")
  # cpmtools reads the bench discs, not the blank disc PUT writes onto.
  if [ -f "$(cpm_image "$disc")" ]; then
    figure[$disc/cpmls/ir]=$(instructions "$disc-cpmls" "cpmls -f einstein-bench $(cpm_image "$disc")")
  fi
}

# Instructions of DIR, COMP and GET on the discs of n - 1 and n files.
count_slopes() {
  local label n count key
  for label in "${SLOPE_COMMANDS[@]}"; do
    for n in "${FILE_COUNTS[@]}"; do
      for count in $((n - 1)) "$n"; do
        key=$(printf 'files-%02d' "$count")
        figure[$key/$label/ir]=$(instructions "$key-$label" "$(slope_command "$label" "$count")")
      done
    done
  done
}
