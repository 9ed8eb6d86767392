#!/usr/bin/env bash
# The KORLIX benchmark, one command from a clean clone:
#
#   bench/run.sh [BUILD_FOLDER]        (default: build-bench beside bench/)
#
# Builds korlix (the Release build as it is installed), the bench's disc
# maker and its C floor program; makes full discs of 40 and 80 tracks, one
# and two sides, RAW and DSK, and discs of 7, 8, 31, 32, 63 and 64 files;
# checks that korlix and cpmtools read the same files off the full discs;
# then measures on every full disc, side by side in hyperfine runs, the
# floors (read one image; two images held at once; one image and write the
# files GET writes; the inputs of COPY or PUT and write one file of the new
# image's length; three reads and write one file of the merged image's
# length; the disc and write one file of its picture's length) and korlix
# DIR, MAP, COMP, GET *.*, COPY, MERGE of the disc with two reads of it
# again and DRAW of it to an SVG picture, and on a
# blank disc PUT of a folder of 64 files beside its floor. For every command
# it counts instructions (callgrind, whole process), system calls (strace)
# and page faults and peak memory (/usr/bin/time -v); on the discs of 7 to
# 64 files, the instructions one more file costs DIR, COMP and GET; and DIR
# against cpmls in instructions; and over archives (folders of hard links
# to the discs), DIR and CHECK of 1,000 images timed against a floor that
# reads the same files in one process, and DRAW of them to one page against
# that floor writing one file of the page's length, and the instructions one
# more image costs at 100, 1,000 and 10,000 images; and the instructions of
# every named case, text and -json (instructions.sh). Each figure is printed with its target and
# whether it is met, with the profile of any target missed; the tables go to
# BUILD_FOLDER/results.md as well. Nothing here decides pass or fail: the
# script ends with status 0 whether targets are met or not.
#
# Knobs (environment): BENCH_RUNS (timed runs per command, default 300),
# BENCH_ROUNDS (hyperfine rounds the runs are split over, default 20),
# BENCH_JOBS (parallel build jobs, default every core), BENCH_CPU (the CPU
# every timed run is held to, default the last one; "none" to let them go
# where the system puts them), BENCH_ARCHIVE_RUNS (timed runs per command
# over the archive, default 30).
# shellcheck source-path=SCRIPTDIR
set -euo pipefail

bench_dir=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$bench_dir/.." && pwd)
build=$(realpath -m "${1:-$repo/build-bench}")
work=$build/work
results=$build/results.md
runs=${BENCH_RUNS:-300}
rounds=${BENCH_ROUNDS:-20}
export LC_ALL=C

# shellcheck source=../.ci/lib.sh
source "$repo/.ci/lib.sh"
step_prefix="bench: "
jobs=${BENCH_JOBS:-$jobs}
timing_cpu=${BENCH_CPU:-$(($(nproc --all) - 1))}

fail() {
  printf 'bench: %s\n' "$*" >&2
  exit 1
}

# The targets, each stated once.
TIME_DIR_MAP=1.05  # DIR and MAP: times the floor
TIME_COMP=1.2      # COMP: times floor2
TIME_GET=1.3       # GET *.*: times the floor, plus writing GET's files (floor-write - floor)
TIME_MAKE=1.3      # COPY, PUT, MERGE: times the floor that reads their inputs and writes the new image's length
DIR_VS_CPMLS=0.5   # DIR's instructions: times cpmls's
FLAT_SPREAD=1.10   # one more file: the largest cost at most this times the smallest
MEMORY_SLACK_KIB=1024  # peak memory: the images opened plus 1 MiB
TIME_ARCHIVE=1.3   # DIR and CHECK over an archive: times floor-archive (every file read in one process)
TIME_DRAW=1.3      # DRAW of one disc to SVG: times the floor that reads it and writes the picture's length
TIME_PAGE=1.5      # DRAW of the archive to a page: times the floor that reads it and writes the page's length
PICTURE_KIB=24     # the picture of a 40-track single-sided disc: at most this many KiB

DISCS=(ss40.img ss40.dsk ss80.img ss80.dsk ds40.dsk ds80.img ds80.dsk)
FILE_COUNTS=(8 32 64)
COMMANDS=(DIR MAP COMP GET COPY MERGE DRAW)
# PUT runs on a blank disc made by NEW, with the 64 one-block files of
# files-64.img, got from it, as its folder.
PUT_DISC=blank.dsk
PUT_FOLDER=put64
# The length of the image each COPY and PUT makes, by disc, and each MERGE
# (by DISC/MERGE).
declare -A new_bytes=()
SLOPE_COMMANDS=(DIR COMP GET)
ARCHIVE_IMAGES=1000               # the archive timed
ARCHIVE_COUNTS=(100 1000 10000)   # the archives of the cost per image
ARCHIVE_COMMANDS=(DIR CHECK)
ARCHIVE_SLOPE_DISC=ss40.dsk
ARCHIVE_RUNS=${BENCH_ARCHIVE_RUNS:-30}

bench_lib=$bench_dir/lib
# shellcheck source=lib/measure.sh
source "$bench_lib/measure.sh"
# shellcheck source=lib/report.sh
source "$bench_lib/report.sh"
# shellcheck source=lib/profile.sh
source "$bench_lib/profile.sh"
# shellcheck source=lib/archive.sh
source "$bench_lib/archive.sh"

# ---------------------------------------------------------------------------
# Build: the whole tree, configured at its top, with no test suites.

build_tools() {
  local log=$build/bench-build.log
  step "building korlix and the bench tools in $build"
  mkdir -p "$build"
  # -U drops a KORLIX_STATIC left in the cache by an earlier configure, so
  # this is the build as installed, with the project's default linking.
  cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORLIX_BUILD_TESTS=OFF -UKORLIX_STATIC \
    >"$log" 2>&1 ||
    fail "configure failed, see $log"
  cmake --build "$build" -j "$jobs" --target korlix make_bench_discs >>"$log" 2>&1 ||
    fail "build failed, see $log"
  rm -rf "$work"
  mkdir -p "$work/bin" "$work/out"
  # The floor is linked statically, as korlix is: the least a process can do
  # includes not loading a shared C library.
  cc -O2 -static -std=c11 -Wall -Wextra -Wpedantic -Werror -o "$work/bin/floor" "$bench_dir/floor.c" \
    2>>"$log" || fail "building the floor failed, see $log"
  cp "$build/korlix" "$work/bin/korlix"
}

slope_file_counts() {
  local n
  for n in "${FILE_COUNTS[@]}"; do printf '%d %d ' $((n - 1)) "$n"; done
}

make_discs() {
  step "making the discs"
  # shellcheck disable=SC2046  # one word per count
  "$build/bench/make_bench_discs" "$work" $(slope_file_counts) >/dev/null || fail "make_bench_discs failed"
  # cpmtools reads its formats from a file named diskdefs in the current folder.
  cp "$bench_dir/diskdefs" "$work/diskdefs"
}

# The RAW image cpmtools reads for a disc: its sectors padded to 160 tracks.
cpm_image() { echo "${1%.*}-cpm.img"; }

# ---------------------------------------------------------------------------
# Agreement: a benchmark of two tools means nothing unless they read the
# same files. GET's copies stay in ref-DISC: the write floor writes files of
# their sizes.

check_agreement() {
  step "checking that korlix and cpmtools read the same files"
  local disc path name
  for disc in "${DISCS[@]}"; do
    rm -rf "ref-$disc" "cpm-$disc"
    mkdir "ref-$disc" "cpm-$disc"
    (cd "ref-$disc" && ../bin/korlix GET "../$disc" '*.*' >/dev/null)
    cpmcp -f einstein-bench "$(cpm_image "$disc")" '0:*.*' "cpm-$disc/"
    [ "$(count_files "ref-$disc")" -gt 20 ] || fail "$disc: korlix GET found too few files"
    [ "$(count_files "ref-$disc")" -eq "$(count_files "cpm-$disc")" ] ||
      fail "$disc: korlix and cpmcp copied different numbers of files"
    for path in "ref-$disc"/*; do
      name=${path##*/}
      cmp -s "$path" "cpm-$disc/${name,,}" || fail "$disc: $name differs from cpmcp's copy"
    done
    [ "$(bin/korlix DIR "$disc" | awk '/files found/ { print $1 }')" -eq \
      "$(cpmls -f einstein-bench "$(cpm_image "$disc")" | grep -vc ':')" ] ||
      fail "$disc: DIR and cpmls list different numbers of files"
  done
  echo "every file of every disc: identical bytes from korlix GET and cpmcp"
}

count_files() { find "$1" -type f | wc -l; }

# ---------------------------------------------------------------------------
# The images COPY and PUT make: made once here, checked, and measured for
# the floors, which write one file of the same length.

prepare_new_images() {
  step "making the images COPY and PUT make once, for their lengths"
  local disc said
  for disc in "${DISCS[@]}"; do
    rm -f out/copy.dsk
    said=$(bin/korlix COPY "$disc" out/copy.dsk) || fail "$disc: COPY failed: $said"
    [ "$(printf '%s\n' "$said" | wc -l)" -eq 1 ] || fail "$disc: COPY named something it could not copy: $said"
    new_bytes[$disc]=$(stat -c %s out/copy.dsk)
    rm -f out/merged.dsk
    # shellcheck disable=SC2046  # one word per read
    said=$(bin/korlix MERGE $(merge_reads "$disc") out/merged.dsk) || fail "$disc: MERGE failed: $said"
    printf '%s\n' "$said" | grep -q ' 0 contested, 0 unconfirmed, 0 with a read error, 0 missing\.$' ||
      fail "$disc: MERGE left a sector that is not sound: $said"
    new_bytes[$disc/MERGE]=$(stat -c %s out/merged.dsk)
    rm -f out/picture.svg
    bin/korlix DRAW "$disc" out/picture.svg >/dev/null || true  # status 2 for a disc CHECK calls damaged
    [ -f out/picture.svg ] || fail "$disc: DRAW made no picture"
    new_bytes[$disc/DRAW]=$(stat -c %s out/picture.svg)
  done
  rm -rf "$PUT_DISC" "$PUT_FOLDER" out/put.dsk
  mkdir "$PUT_FOLDER"
  bin/korlix NEW "$PUT_DISC" >/dev/null || fail "NEW failed"
  bin/korlix GET files-64.img '*.*' "$PUT_FOLDER/" >/dev/null || fail "GET of files-64.img failed"
  [ "$(count_files "$PUT_FOLDER")" -eq 64 ] || fail "files-64.img did not give 64 files"
  said=$(bin/korlix PUT "$PUT_DISC" "$PUT_FOLDER" out/put.dsk) || fail "PUT failed: $said"
  [ "$(printf '%s\n' "$said" | tail -n 1)" = "   Put 64 files." ] || fail "PUT did not put 64 files: $said"
  new_bytes[$PUT_DISC]=$(stat -c %s out/put.dsk)
  clean_out
  echo "COPY of every disc named nothing lost; MERGE of every disc's reads made every sector sound; PUT put 64 files; DRAW drew every disc"
}

# The three reads MERGE merges: the disc and its two reads again.
merge_reads() {
  local name=${1%.*}
  printf '%s %s %s' "$1" "$name-read2.dsk" "$name-read3.dsk"
}

# The inputs PUT reads: the disc and every file of the folder, in order.
put_inputs() {
  local path
  printf '%s ' "$PUT_DISC"
  for path in "$PUT_FOLDER"/*; do printf '%s ' "$path"; done
}

# "out/NAME SIZE ..." for the floor to write the files GET makes.
floor_write_args() {
  local disc=$1 path
  for path in "ref-$disc"/*; do
    printf 'out/%s %s ' "${path##*/}" "$(stat -c %s "$path")"
  done
}

# ---------------------------------------------------------------------------
# The commands of a disc, one "label<TAB>command" row each; the label names
# the row in every table. Commands are split into words when run, and
# their patterns are never expanded.

rows_for() {
  local disc=$1
  if [ "$disc" = "$PUT_DISC" ]; then
    printf '%s\t%s\n' \
      "floor-put" "bin/floor -n out/put.dsk ${new_bytes[$disc]} $(put_inputs)" \
      "PUT" "bin/korlix PUT $disc $PUT_FOLDER out/put.dsk"
    return
  fi
  printf '%s\t%s\n' \
    "floor" "bin/floor $disc" \
    "floor2" "bin/floor $disc $disc" \
    "floor-write" "bin/floor -w $disc $(floor_write_args "$disc")" \
    "DIR" "bin/korlix DIR $disc" \
    "MAP" "bin/korlix MAP $disc" \
    "COMP" "bin/korlix COMP $disc $disc" \
    "GET" "bin/korlix GET $disc *.* out" \
    "floor-copy" "bin/floor -n out/copy.dsk ${new_bytes[$disc]} $disc" \
    "COPY" "bin/korlix COPY $disc out/copy.dsk" \
    "floor-merge" "bin/floor -n out/merged.dsk ${new_bytes[$disc/MERGE]} $(merge_reads "$disc")" \
    "MERGE" "bin/korlix MERGE $(merge_reads "$disc") out/merged.dsk" \
    "floor-svg" "bin/floor -n out/picture.svg ${new_bytes[$disc/DRAW]} $disc" \
    "DRAW" "bin/korlix DRAW $disc out/picture.svg"
}

# The command of a slope row: the disc of `count` files.
slope_command() {
  local label=$1 disc
  disc=$(printf 'files-%02d.img' "$2")
  case $label in
    DIR) echo "bin/korlix DIR $disc" ;;
    COMP) echo "bin/korlix COMP $disc $disc" ;;
    GET) echo "bin/korlix GET $disc *.* out" ;;
  esac
}

main() {
  started=$(date -u '+%Y-%m-%d %H:%M UTC')
  load_at_start=$(cut -d' ' -f1-3 /proc/loadavg)
  ensure_packages cmake g++ gcc hyperfine cpmtools time strace jq binutils valgrind util-linux ||
    fail "could not install the packages the bench needs; as root, or install them with apt-get"
  build_tools
  make_discs
  cd "$work"
  check_agreement
  prepare_new_images
  local disc
  for disc in "${DISCS[@]}" "$PUT_DISC"; do
    step "timing $disc"
    time_disc "$disc"
  done
  for disc in "${DISCS[@]}" "$PUT_DISC"; do
    step "instructions, system calls and memory on $disc"
    count_disc "$disc"
  done
  step "instructions of one more file"
  count_slopes
  make_archives
  step "timing the archive of $ARCHIVE_IMAGES images"
  time_archive
  step "instructions of one more image"
  count_archives
  step "instructions of every named case, text and -json"
  named_cases=$(bash "$bench_dir/instructions.sh" "$work" korlix=bin/korlix) || fail "instructions.sh failed"
  load_at_end=$(cut -d' ' -f1-3 /proc/loadavg)
  {
    write_report
    printf '\n## Instructions of every named case (callgrind, whole process)\n\n%s\n' "$named_cases"
  } >"$results"
  cat "$results"
  printf '\n(written to %s)\n' "$results"
}

main "$@"
