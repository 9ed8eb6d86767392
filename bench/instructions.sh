#!/usr/bin/env bash
# Instructions of the bench's named cases, for two or more korlix binaries
# side by side: how a fast path is weighed against the plain code in its
# place (bench/README.md, "Fast paths").
#
#   bench/instructions.sh DISCS NAME=KORLIX [NAME=KORLIX]...
#
# DISCS is a folder of the bench's discs as make_bench_discs makes them,
# with the archive arc-1000 beside them (bench/run.sh leaves both in
# build-bench/work; or `make_bench_discs DISCS` and `make_bench_discs
# --archive DISCS/arc-1000 1000 DISCS/ss40.img ...` make them). The blank
# disc and the folder of 64 files that PUT is measured on are made in it
# with the first binary when they are not there. Nothing is built here.
#
# Each case runs once under callgrind (the counts are exact and repeat from
# run to run), whole process from its first instruction: DIR, MAP, COMP of
# the disc with itself, GET *.*, COPY and MERGE of the disc with its two
# reads again on each full disc, PUT of the 64 files onto the blank disc,
# DIR and CHECK over the archive of 1,000 images, and each of them again
# with -json. It prints one row per case: the instructions of each binary,
# and for each binary after the first, in brackets, how much fewer the
# first one's are, as a share of that binary's: the gain of what the first
# binary has and that one lacks. Knob: INSTRUCTIONS_JOBS (cases run at
# once, default 4).
set -euo pipefail
export LC_ALL=C

fail() {
  printf 'instructions: %s\n' "$*" >&2
  exit 1
}

[ $# -ge 2 ] || fail "usage: bench/instructions.sh DISCS NAME=KORLIX [NAME=KORLIX]..."
discs=$(realpath "$1")
shift
if [ ! -f "$discs/ss40.img" ] || [ ! -d "$discs/arc-1000" ]; then
  fail "$discs: no bench discs or no arc-1000 there"
fi
command -v valgrind >/dev/null || fail "valgrind is not installed"
names=() binaries=()
for pair in "$@"; do
  [[ $pair == *=* ]] || fail "$pair: not NAME=KORLIX"
  names+=("${pair%%=*}")
  binaries+=("$(realpath "${pair#*=}")")
  [ -x "${binaries[-1]}" ] || fail "${pair#*=}: not a program"
done
jobs=${INSTRUCTIONS_JOBS:-4}

DISCS=(ss40.img ss40.dsk ss80.img ss80.dsk ds40.dsk ds80.img ds80.dsk)

# PUT's inputs, made once as bench/run.sh makes them.
cd "$discs"
if [ ! -f blank.dsk ] || [ ! -d put64 ]; then
  rm -rf blank.dsk put64
  mkdir put64
  "${binaries[0]}" NEW blank.dsk >/dev/null || fail "NEW failed"
  "${binaries[0]}" GET files-64.img '*.*' put64/ >/dev/null || fail "GET of files-64.img failed"
fi

# "LABEL<TAB>WORDS" for every case; OUT stands for the case's own empty
# output folder.
cases() {
  local option disc name prefix
  for option in "" -json; do
    prefix=${option:+json }
    for disc in "${DISCS[@]}"; do
      name=${disc%.*}
      printf '%s\t%s\n' \
        "${prefix}DIR $disc" "$option DIR $disc" \
        "${prefix}MAP $disc" "$option MAP $disc" \
        "${prefix}COMP $disc" "$option COMP $disc $disc" \
        "${prefix}GET $disc" "$option GET $disc *.* OUT" \
        "${prefix}COPY $disc" "$option COPY $disc OUT/copy.dsk" \
        "${prefix}MERGE $disc" "$option MERGE $disc $name-read2.dsk $name-read3.dsk OUT/merged.dsk"
    done
    printf '%s\t%s\n' \
      "${prefix}PUT blank.dsk" "$option PUT blank.dsk put64 OUT/put.dsk" \
      "${prefix}DIR arc-1000" "$option DIR arc-1000" \
      "${prefix}CHECK arc-1000" "$option CHECK arc-1000"
  done
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# One case of one binary: its instructions into scratch/B/CASE.
count() {
  local binary=$1 label=$2 words=$3 case_dir
  case_dir=$scratch/$(printf '%s' "$label" | tr ' /' '__')-$4
  mkdir -p "$case_dir/out"
  local -a argv
  read -r -a argv <<<"${words//OUT/$case_dir/out}"
  # A case's status is its own (CHECK over the archive ends with 2): only
  # the count matters here.
  set -f
  valgrind --tool=callgrind --callgrind-out-file="$case_dir/cg.out" "$binary" "${argv[@]}" \
    >/dev/null 2>"$case_dir/valgrind.log" || true
  set +f
  awk '/^summary:/ { print $2 }' "$case_dir/cg.out" >"$case_dir/ir" 2>/dev/null || true
  [ -s "$case_dir/ir" ] || fail "callgrind gave no count for $label (see $case_dir/valgrind.log)"
  rm -rf "$case_dir/out" "$case_dir/cg.out"
}

labels=()
while IFS=$'\t' read -r label words; do
  labels+=("$label")
  for b in "${!binaries[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
    count "${binaries[$b]}" "$label" "$words" "$b" &
  done
done < <(cases)
wait

ir_of() { cat "$scratch/$(printf '%s' "$1" | tr ' /' '__')-$2/ir"; }

printf '| case |'
for name in "${names[@]}"; do printf ' %s |' "$name"; done
printf '\n|---|'
for _ in "${names[@]}"; do printf -- '---:|'; done
printf '\n'
for label in "${labels[@]}"; do
  first=$(ir_of "$label" 0)
  printf '| %s | %s |' "$label" "$first"
  for ((b = 1; b < ${#binaries[@]}; b++)); do
    other=$(ir_of "$label" "$b")
    printf ' %s (%s%%) |' "$other" "$(awk -v a="$first" -v b="$other" 'BEGIN { printf "%+.1f", (b - a) * 100 / b }')"
  done
  printf '\n'
done
