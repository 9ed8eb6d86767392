#!/usr/bin/env bash
# The KORLIX benchmark, one command from a clean clone:
#
#   bench/run.sh [BUILD_FOLDER]        (default: build-bench beside bench/)
#
# Builds korlix (the Release build as it is installed, linked fully
# statically, and for comparison a build with the C library shared,
# -DKORLIX_STATIC=OFF), the bench's disc maker and its C floor program;
# makes full 40-track single-sided and 80-track double-sided discs, RAW and
# DSK, and 1,000 different discs for a loop; checks that korlix and cpmtools
# read the same files off them; then measures, side by side in hyperfine
# runs per disc, the floor (read the image, exit; static, and with the C
# library shared), korlix DIR, MAP, COMP and GET *.*, and cpmls and cpmcp
# doing the same job. It prints medians as ratios to the floor and to
# cpmtools, peak memory from /usr/bin/time -v, system call counts from
# strace, and the cost of a loop of DIR runs. The tables go to
# BUILD_FOLDER/results.md as well.
#
# Knobs (environment): BENCH_RUNS (timed runs per command, default 300),
# BENCH_ROUNDS (hyperfine rounds the runs are split over, default 20),
# BENCH_LOOP_IMAGES (discs in the loop, default 1000).
set -euo pipefail

bench_dir=$(cd "$(dirname "$0")" && pwd)
build=$(realpath -m "${1:-$bench_dir/../build-bench}")
work=$build/work
results=$build/results.md
runs=${BENCH_RUNS:-300}
rounds=${BENCH_ROUNDS:-20}
loop_images=${BENCH_LOOP_IMAGES:-1000}
export LC_ALL=C

step() { printf '\n=== %s\n' "$*" >&2; }
fail() {
  printf 'bench: %s\n' "$*" >&2
  exit 1
}

# ---------------------------------------------------------------------------
# Tools: installed from Debian when missing and we may.

ensure_tools() {
  local missing=() pair
  for pair in cmake:cmake c++:g++ cc:gcc hyperfine:hyperfine cpmls:cpmtools \
    /usr/bin/time:time strace:strace jq:jq readelf:binutils; do
    command -v "${pair%%:*}" >/dev/null 2>&1 || missing+=("${pair#*:}")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    fail "missing packages: ${missing[*]} (install them with apt-get)"
  fi
  step "installing ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
}

# ---------------------------------------------------------------------------
# Build: the bench's CMake project brings in the whole tree.

build_tools() {
  local jobs
  jobs=$(nproc)
  local log=$build/bench-build.log
  step "building korlix, korlix (shared C library) and the bench tools in $build"
  mkdir -p "$build"
  # -U drops a KORLIX_STATIC left in the cache by an earlier configure, so
  # this is the build as installed, with the project's default linking.
  cmake -S "$bench_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release -UKORLIX_STATIC >"$log" 2>&1 ||
    fail "configure failed, see $log"
  cmake --build "$build" -j "$jobs" --target korlix make_bench_discs >>"$log" 2>&1 ||
    fail "build failed, see $log"
  # The comparison: the C library as a shared library, the C++ runtime
  # still linked in (KORLIX_STATIC_RUNTIME).
  cmake -S "$bench_dir" -B "$build/shared" -DCMAKE_BUILD_TYPE=Release -DKORLIX_STATIC=OFF \
    >>"$log" 2>&1 || fail "configure (shared) failed, see $log"
  cmake --build "$build/shared" -j "$jobs" --target korlix >>"$log" 2>&1 ||
    fail "build (shared) failed, see $log"
  rm -rf "$work"
  mkdir -p "$work/bin" "$work/out"
  # The floor is linked statically, as korlix is: the least a process can do
  # includes not loading a shared C library. The shared floor shows what
  # loading one costs.
  cc -O2 -static -o "$work/bin/floor" "$bench_dir/floor.c"
  cc -O2 -o "$work/bin/floor-shared" "$bench_dir/floor.c"
  cp "$build/korlix/korlix" "$work/bin/korlix"
  cp "$build/shared/korlix/korlix" "$work/bin/korlix-shared"
}

make_discs() {
  step "making the discs"
  "$build/make_bench_discs" "$work" "$loop_images" >/dev/null || fail "make_bench_discs failed"
  # cpmtools reads its formats from a file named diskdefs in the current folder.
  cp "$bench_dir/diskdefs" "$work/diskdefs"
}

# The RAW image cpmtools reads for a disc: the 40-track disc padded to 160
# tracks; the 80-track double-sided disc as it is.
cpm_image() {
  case $1 in
    ss40.*) echo ss40-cpm.img ;;
    ds80.*) echo ds80.img ;;
  esac
}

# ---------------------------------------------------------------------------
# Agreement: a benchmark of two tools means nothing unless they read the
# same files.

check_agreement() {
  step "checking that korlix and cpmtools read the same files"
  local disc path name
  for disc in ss40.img ss40.dsk ds80.img ds80.dsk; do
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
  echo "every file of every disc: identical bytes from korlix GET and cpmcp" >&2
}

count_files() { find "$1" -type f | wc -l; }

# "out/NAME SIZE ..." for the floor to write the files GET makes.
floor_write_args() {
  local disc=$1 path
  for path in "ref-$disc"/*; do
    printf 'out/%s %s ' "${path##*/}" "$(stat -c %s "$path")"
  done
}

# ---------------------------------------------------------------------------
# Timing: hyperfine runs every command of a disc side by side. It times one
# command's runs in a block, so on a shared machine a burst of load from
# elsewhere would land on one command; the runs are therefore split over
# several rounds, and a command's median is taken over the runs of all
# rounds. Each row is "label<TAB>command"; the label names the row in every
# table.

rows_for() {
  local disc=$1 cpm
  cpm=$(cpm_image "$disc")
  printf '%s\t%s\n' \
    "floor" "bin/floor $disc" \
    "floor 2 images" "bin/floor $disc $disc" \
    "floor + write" "bin/floor -w $disc $(floor_write_args "$disc")" \
    "floor, shared libc" "bin/floor-shared $disc" \
    "DIR" "bin/korlix DIR $disc" \
    "MAP" "bin/korlix MAP $disc" \
    "COMP" "bin/korlix COMP $disc $disc" \
    "GET" "bin/korlix GET $disc *.* out" \
    "shared DIR" "bin/korlix-shared DIR $disc" \
    "shared MAP" "bin/korlix-shared MAP $disc" \
    "shared COMP" "bin/korlix-shared COMP $disc $disc" \
    "shared GET" "bin/korlix-shared GET $disc *.* out" \
    "cpmls" "cpmls -f einstein-bench $cpm" \
    "cpmcp" "cpmcp -f einstein-bench $cpm 0:*.* out/"
}

time_disc() {
  local disc=$1 label command round args=()
  while IFS=$'\t' read -r label command; do
    args+=(-n "$label" "$command")
  done < <(rows_for "$disc")
  for round in $(seq "$rounds"); do
    hyperfine -N --style basic --warmup 3 --runs $(((runs + rounds - 1) / rounds)) \
      --prepare 'find out -mindepth 1 -delete' \
      --export-json "times-$disc-$round.json" "${args[@]}" >"hyperfine-$disc-$round.log" 2>&1 ||
      fail "hyperfine failed on $disc, see $work/hyperfine-$disc-$round.log"
  done
}

# Median in milliseconds of one row's runs, over every round of a disc
# (times-DISC-*.json) or of the loop.
median_ms() {
  jq -rs --arg name "$2" '
    [.[].results[] | select(.command == $name) | .times[]] | sort
    | if length == 0 then "-"
      elif length % 2 == 1 then .[(length - 1) / 2]
      else (.[length / 2 - 1] + .[length / 2]) / 2 end
    | if type == "number" then . * 1000 else . end' "$1"-*.json |
    awk '$1 == "-" { print; next } { printf "%.3f\n", $1 }'
}

# Peak resident set size in KiB, the largest of three runs.
peak_kib() {
  local command=$1 peak=0 value
  for _ in 1 2 3; do
    find out -mindepth 1 -delete
    # The command is split into its words, but its patterns stay unexpanded.
    # shellcheck disable=SC2086
    (set -f && /usr/bin/time -v -o time.log $command >/dev/null 2>&1) || true
    value=$(awk -F': ' '/Maximum resident set size/ { print $2 }' time.log)
    [ "${value:-0}" -gt "$peak" ] && peak=$value
  done
  echo "$peak"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'; }
at_most() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a <= b) }'; }

# The targets a row must meet, and whether it does: DIR, MAP and COMP at
# most 1.2x the floor; GET at most 1.5x the floor plus the cost of writing
# its bytes (floor + write less floor), and faster than cpmcp; every
# korlix command at most the size of the images it opens plus 1 MiB.
verdict() {
  local label=$1 ms=$2 kib=$3 limit=$4 floor=$5 write=$6 cpmcp=$7 floor2=$8 notes=()
  case $label in
    *DIR | *MAP | *COMP)
      at_most "$ms" "$(awk -v f="$floor" 'BEGIN { print 1.2 * f }')" && notes+=("time ok") ||
        notes+=("TIME > 1.2x floor")
      # COMP loads two images: its own floor is reading both.
      [[ $label == *COMP ]] && notes+=("$(ratio "$ms" "$floor2")x floor of 2 images") ;;
    *GET)
      at_most "$ms" "$(awk -v f="$floor" -v w="$write" 'BEGIN { print 1.5 * f + (w - f) }')" &&
        notes+=("time ok") || notes+=("TIME > 1.5x floor + write")
      at_most "$ms" "$cpmcp" && notes+=("< cpmcp") || notes+=("SLOWER THAN CPMCP") ;;
    *) echo "-"; return ;;
  esac
  at_most "$kib" "$limit" && notes+=("memory ok") || notes+=("MEMORY > limit")
  local joined
  joined=$(printf '%s, ' "${notes[@]}")
  echo "${joined%, }"
}

report_disc() {
  local disc=$1
  local csv="times-$disc" size floor write cpmls cpmcp label command ms kib limit opened vs_cpm
  local floor_kib floor2
  size=$(($(stat -c %s "$disc") / 1024))
  floor=$(median_ms "$csv" "floor")
  floor2=$(median_ms "$csv" "floor 2 images")
  write=$(median_ms "$csv" "floor + write")
  cpmls=$(median_ms "$csv" "cpmls")
  cpmcp=$(median_ms "$csv" "cpmcp")
  printf '\n### %s (%d KiB)\n\n' "$disc" "$size"
  printf '| command | median ms | x floor | x cpmtools | peak KiB | over floor KiB | KiB limit | targets |\n'
  printf '|---|---:|---:|---:|---:|---:|---:|---|\n'
  floor_kib=$(peak_kib "bin/floor $disc")
  while IFS=$'\t' read -r label command; do
    ms=$(median_ms "$csv" "$label")
    kib=$(peak_kib "$command")
    opened=1
    case $label in *COMP | "floor 2 images") opened=2 ;; esac
    limit=$((opened * size + 1024))
    case $label in
      *DIR) vs_cpm=$(ratio "$ms" "$cpmls") ;;
      *GET) vs_cpm=$(ratio "$ms" "$cpmcp") ;;
      *) vs_cpm="-" ;;
    esac
    printf '| %s | %s | %s | %s | %s | %s | %s | %s |\n' "$label" "$ms" "$(ratio "$ms" "$floor")" \
      "$vs_cpm" "$kib" "$((kib - floor_kib))" "$limit" "$(verdict "$label" "$ms" "$kib" "$limit" "$floor" "$write" "$cpmcp" "$floor2")"
  done < <(rows_for "$disc")
}

# ---------------------------------------------------------------------------
# System calls.

# Opens, size queries and reads of the image file by one command.
image_calls() {
  local disc=$1 path log=strace-image.log
  shift
  path=$(readlink -f "$disc")
  find out -mindepth 1 -delete
  strace -f -y -o "$log" -e trace=open,openat,stat,fstat,newfstatat,statx,lseek,read,pread64,mmap "$@" >/dev/null
  local opens sizes reads
  opens=$(grep -cE "open(at)?\(.*\"[^\"]*$(basename "$disc")\"" "$log" || true)
  sizes=$(grep -E "^[0-9]+ +(fstat|newfstatat|statx|lseek)\([0-9]+<$path>" "$log" | grep -cvE 'SEEK_(SET|CUR)' || true)
  reads=$(grep -cE "^[0-9]+ +(read|pread64)\([0-9]+<$path>" "$log" || true)
  # shellcheck disable=SC2016  # backquotes are markdown here
  printf '| `%s` | %s | %s | %s |\n' "$*" "$opens" "$sizes" "$reads"
}

# How GET hands each file to the file system: the pieces of every file
# must be 32 KiB, but for a shorter last one.
get_pieces() {
  local disc=$1 log=strace-get.log
  find out -mindepth 1 -delete
  strace -y -o "$log" -e trace=write bin/korlix GET "$disc" '*.*' out >/dev/null
  awk -v dir="$(readlink -f out)/" '
    index($0, "write(") == 1 && index($0, dir) > 0 {
      file = substr($0, index($0, dir) + length(dir)); sub(/>.*/, "", file)
      size = $NF
      if (file in last && last[file] != 32768) broken[file] = 1
      last[file] = size; writes++
      if (!(file in seen)) { seen[file] = 1; files++ }
    }
    END {
      bad = 0; for (f in broken) bad++
      printf "| GET %s | %d | %d | %s |\n", disc, files, writes,
        bad == 0 ? "every write 32768 bytes but each file'"'"'s last" : bad " files in other pieces"
    }' disc="$disc" "$log"
}

report_syscalls() {
  printf '\n## System calls\n\nImage file calls (open, size query, read) per command:\n\n'
  printf '| command | opens | size queries | reads |\n|---|---:|---:|---:|\n'
  local disc
  for disc in ss40.img ds80.dsk; do
    image_calls "$disc" bin/korlix DIR "$disc"
    image_calls "$disc" bin/korlix MAP "$disc"
    image_calls "$disc" bin/korlix COMP "$disc" "$disc"
    image_calls "$disc" bin/korlix GET "$disc" '*.*' out
  done
  printf '\nGET output files:\n\n| command | files | writes | pieces |\n|---|---:|---:|---|\n'
  for disc in ss40.img ds80.img ds80.dsk; do get_pieces "$disc"; done
  # shellcheck disable=SC2016  # backquotes are markdown here
  printf '\n`strace -c bin/korlix GET ds80.img *.* out`:\n\n```\n'
  find out -mindepth 1 -delete
  strace -c -o strace-count.log bin/korlix GET ds80.img '*.*' out >/dev/null
  cat strace-count.log
  printf '```\n' 
}

# ---------------------------------------------------------------------------
# The loop: DIR over N different images, to show the cost grows linearly.

report_loop() {
  local counts=() n args=()
  for n in 10 100 1000 "$loop_images"; do
    [ "$n" -le "$loop_images" ] && [[ " ${counts[*]} " != *" $n "* ]] && counts+=("$n")
  done
  [ ${#counts[@]} -gt 0 ] || return 0
  for n in "${counts[@]}"; do
    args+=(-n "korlix $n" "for i in \$(seq -f %04g 0 $((n - 1))); do bin/korlix DIR loop/\$i.img; done")
    args+=(-n "shared $n" "for i in \$(seq -f %04g 0 $((n - 1))); do bin/korlix-shared DIR loop/\$i.img; done")
    args+=(-n "floor $n" "for i in \$(seq -f %04g 0 $((n - 1))); do bin/floor loop/\$i.img; done")
  done
  hyperfine -S bash --style basic --warmup 1 --runs 10 --export-json times-loop-1.json "${args[@]}" \
    >hyperfine-loop.log 2>&1 || fail "hyperfine failed on the loop, see $work/hyperfine-loop.log"
  printf '\n## Loop of DIR runs over different 40-track images\n\n'
  printf '| images | korlix ms | per image | shared ms | per image | floor ms | per image | korlix x floor |\n'
  printf '|---:|---:|---:|---:|---:|---:|---:|---:|\n'
  local k s f
  for n in "${counts[@]}"; do
    k=$(median_ms times-loop "korlix $n")
    s=$(median_ms times-loop "shared $n")
    f=$(median_ms times-loop "floor $n")
    printf '| %s | %s | %s | %s | %s | %s | %s | %s |\n' "$n" "$k" "$(awk -v t="$k" -v n="$n" 'BEGIN { printf "%.3f", t / n }')" \
      "$s" "$(awk -v t="$s" -v n="$n" 'BEGIN { printf "%.3f", t / n }')" \
      "$f" "$(awk -v t="$f" -v n="$n" 'BEGIN { printf "%.3f", t / n }')" "$(ratio "$k" "$f")"
  done
}

# The shared libraries a program needs at run time, from its dynamic section.
linking() {
  local needed
  needed=$(readelf -d "$1" 2>/dev/null | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | paste -sd' ' -)
  if [ -z "$needed" ]; then echo "static (no shared libraries)"; else echo "needs $needed"; fi
}

report_machine() {
  printf '# KORLIX benchmark results\n\n'
  printf -- '- date: %s\n' "$(date -u '+%Y-%m-%d %H:%M UTC')"
  printf -- '- machine: %s, %s cores, %s RAM, Linux %s\n' \
    "$(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)" "$(nproc)" \
    "$(free -h | awk '/Mem:/ { print $2 }')" "$(uname -r)"
  printf -- '- korlix: %s, Release; %s\n' "$(git -C "$bench_dir/.." rev-parse --short HEAD 2>/dev/null || echo '?')" \
    "$(c++ --version | head -1)"
  printf -- '- linking: bin/korlix %s; bin/korlix-shared %s\n' "$(linking bin/korlix)" \
    "$(linking bin/korlix-shared)"
  printf -- '- tools: %s; cpmtools %s\n' "$(hyperfine --version)" \
    "$(dpkg-query -W -f='${Version}' cpmtools 2>/dev/null || echo '?')"
  printf -- '- medians of %s runs per command, in %s hyperfine rounds of 3 warm-up runs and %s timed\n' \
    "$(((runs + rounds - 1) / rounds * rounds))" "$rounds" "$(((runs + rounds - 1) / rounds))"
  printf '  runs each (hyperfine -N, no shell); the load average was %s at the start\n' "$load_at_start"
  printf -- '- peak memory: the largest "Maximum resident set size" of three runs of /usr/bin/time -v;\n'
  printf '  "over floor" is that less the floor'"'"'s own peak for the same image\n'
}

main() {
  load_at_start=$(cut -d' ' -f1-3 /proc/loadavg)
  ensure_tools
  build_tools
  make_discs
  cd "$work"
  check_agreement
  local disc
  for disc in ss40.img ss40.dsk ds80.img ds80.dsk; do
    step "timing $disc"
    time_disc "$disc"
  done
  step "peak memory, system calls and the loop"
  {
    report_machine
    printf '\n## One command on one full disc\n'
    for disc in ss40.img ss40.dsk ds80.img ds80.dsk; do report_disc "$disc"; done
    report_syscalls
    report_loop
  } >"$results"
  cat "$results"
  printf '\n(written to %s)\n' "$results" >&2
}

main "$@"
