# shellcheck shell=bash
# Judging and reporting, for bench/run.sh (sourced): every figure in
# `figure` (lib/measure.sh) set beside its target, as markdown tables.

calc() { awk "BEGIN { printf \"%.3f\", $* }"; }
at_most() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a <= b) }'; }
verdict() { if at_most "$1" "$2"; then echo "met"; else echo "**MISSED**"; fi; }
# 1234567 as 1,234,567.
thousands() { printf '%s' "$1" | sed ':again; s/^\(-\{0,1\}[0-9]\{1,\}\)\([0-9]\{3\}\)/\1,\2/; t again'; }

# The time target of a korlix row: "LIMIT_MS<TAB>FACTOR<TAB>TARGET<TAB>FLOORS",
# FLOORS being the floor rows the target is made of. DIR, MAP and COMP are
# held to a multiple of their floor, and the factor is the row's time over
# it. GET is held to a multiple of the floor plus the cost of writing the
# files it writes (floor-write less floor), which no program can do
# without; its factor is its time less that cost, over the floor. COPY
# and PUT are held to a multiple of the floor that reads what they read and
# writes one file of the length of the image they make.
time_target() {
  local disc=$1 label=$2 factor floor=floor write=0 target floors
  case $label in
    DIR | MAP) factor=$TIME_DIR_MAP ;;
    COMP) factor=$TIME_COMP floor=floor2 ;;
    GET) factor=$TIME_GET write=$(calc "${figure[$disc/floor-write/ms]} - ${figure[$disc/floor/ms]}") ;;
    COPY) factor=$TIME_MAKE floor=floor-copy ;;
    MERGE) factor=$TIME_MAKE floor=floor-merge ;;
    PUT) factor=$TIME_MAKE floor=floor-put ;;
    DRAW) factor=$TIME_DRAW floor=floor-svg ;;
  esac
  target="${factor}x $floor" floors=$floor
  if [ "$label" = GET ]; then target="${factor}x floor + write" floors="floor floor-write"; fi
  printf '%s\t%s\t%s\t%s\n' "$(calc "$factor * ${figure[$disc/$floor/ms]} + $write")" \
    "$(calc "(${figure[$disc/$label/ms]} - $write) / ${figure[$disc/$floor/ms]}")" "$target" "$floors"
}

# Peak memory allowed a row, in KiB: the images it opens plus the slack.
memory_limit() {
  local disc=$1 label=$2 opened=1
  case $label in COMP | floor2) opened=2 ;; esac
  awk -v bytes="$(stat -c %s "$disc")" -v n="$opened" -v slack="$MEMORY_SLACK_KIB" \
    'BEGIN { printf "%.10g\n", n * bytes / 1024 + slack }'
}

# Sets figure[DISC/LABEL/...] for each korlix row: limit_ms, factor,
# target, floors, time (met or missed), limit_kib, memory.
judge_row() {
  local disc=$1 label=$2 limit factor target floors
  IFS=$'\t' read -r limit factor target floors < <(time_target "$disc" "$label")
  figure[$disc/$label/limit_ms]=$limit
  figure[$disc/$label/factor]=$factor
  figure[$disc/$label/target]=$target
  figure[$disc/$label/floors]=$floors
  figure[$disc/$label/time]=$(verdict "${figure[$disc/$label/ms]}" "$limit")
  # COPY, PUT and MERGE have no memory target: by design they hold the
  # images read, the new one made of them, the writer's record of every byte written
  # and the new file read back. Their peaks are shown beside the others.
  # DRAW has none either: the issue that asked for it set none.
  if [ "$label" = COPY ] || [ "$label" = PUT ] || [ "$label" = MERGE ] || [ "$label" = DRAW ]; then
    figure[$disc/$label/limit_kib]=-
    figure[$disc/$label/memory]=-
    return
  fi
  figure[$disc/$label/limit_kib]=$(memory_limit "$disc" "$label")
  figure[$disc/$label/memory]=$(verdict "${figure[$disc/$label/kib]}" "${figure[$disc/$label/limit_kib]}")
}

judge() {
  local disc label
  judge_row "$PUT_DISC" PUT
  for disc in "${DISCS[@]}"; do
    for label in "${COMMANDS[@]}"; do judge_row "$disc" "$label"; done
    figure[$disc/cpmls/ratio]=$(calc "${figure[$disc/DIR/ir]} / ${figure[$disc/cpmls/ir]}")
    figure[$disc/cpmls/met]=$(verdict "${figure[$disc/cpmls/ratio]}" "$DIR_VS_CPMLS")
  done
  for label in "${SLOPE_COMMANDS[@]}"; do judge_slope "$label"; done
}

# The instructions the nth file costs a command: files-n less files-(n-1).
file_cost() {
  local key_n key_less
  key_n=$(printf 'files-%02d' "$2")
  key_less=$(printf 'files-%02d' $(($2 - 1)))
  echo $((figure[$key_n/$1/ir] - figure[$key_less/$1/ir]))
}

judge_slope() {
  local label=$1 n cost low="" high=""
  for n in "${FILE_COUNTS[@]}"; do
    cost=$(file_cost "$label" "$n")
    figure[slope/$label/$n]=$cost
    if [ -z "$low" ] || [ "$cost" -lt "$low" ]; then low=$cost; fi
    if [ -z "$high" ] || [ "$cost" -gt "$high" ]; then high=$cost; fi
  done
  figure[slope/$label/spread]=$(awk -v a="$high" -v b="$low" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 999) }')
  figure[slope/$label/met]=$(verdict "${figure[slope/$label/spread]}" "$FLAT_SPREAD")
}

# ---------------------------------------------------------------------------
# The tables.

# The shared libraries a program needs at run time, from its dynamic section.
linking() {
  local needed
  needed=$(readelf -d "$1" 2>/dev/null | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | paste -sd' ' -)
  if [ -z "$needed" ]; then echo "static"; else echo "needs $needed"; fi
}

report_machine() {
  printf '# KORLIX benchmark results\n\n'
  printf -- '- date: %s to %s\n' "$started" "$(date -u '+%H:%M UTC')"
  printf -- '- machine: %s, %s cores, %s RAM, Linux %s; load average %s at the start, %s at the end\n' \
    "$(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)" "$(nproc)" \
    "$(free -h | awk '/Mem:/ { print $2 }')" "$(uname -r)" "$load_at_start" "$load_at_end"
  printf -- '- commit: %s%s, Release; %s; korlix %s, floor %s\n' \
    "$(git -C "$repo" rev-parse --short HEAD 2>/dev/null || echo '?')" \
    "$(git -C "$repo" status --porcelain 2>/dev/null | grep -q . && echo ' (with changes)')" \
    "$(c++ --version | sed -n 1p)" "$(linking bin/korlix)" "$(linking bin/floor)"
  printf -- '- tools: %s; %s; cpmtools %s\n' "$(hyperfine --version)" "$(valgrind --version)" \
    "$(dpkg-query -W -f='${Version}' cpmtools 2>/dev/null || echo '?')"
  printf -- '- time: medians of %s runs per command, in %s hyperfine rounds (3 warm-up runs, %s timed\n' \
    "$(((runs + rounds - 1) / rounds * rounds))" "$rounds" "$(((runs + rounds - 1) / rounds))"
  printf '  runs each, no shell); every command of a disc side by side in each round; %s\n' \
    "$([ "$timing_cpu" = none ] && echo 'runs not held to a CPU' || echo "every timed run on CPU $timing_cpu")"
}

# One row of the summary: a target, its figure on every disc (or on the
# discs named after the label), how many met.
summary_row() {
  local name=$1 kind=$2 label=$3 disc figures="" met=0 total=0 value verdict_key discs=("${@:4}")
  [ "${#discs[@]}" -gt 0 ] || discs=("${DISCS[@]}")
  for disc in "${discs[@]}"; do
    case $kind in
      time) value="${figure[$disc/$label/factor]}x"; verdict_key=$disc/$label/time ;;
      memory) value="${figure[$disc/$label/kib]}"; verdict_key=$disc/$label/memory ;;
      cpmls) value="${figure[$disc/cpmls/ratio]}x"; verdict_key=$disc/cpmls/met ;;
    esac
    [ "${figure[$verdict_key]}" = met ] && met=$((met + 1))
    total=$((total + 1))
    figures+="$disc $value, "
  done
  printf '| %s | %s | %d of %d | %s |\n' "$name" "${figures%, }" "$met" "$total" \
    "$([ "$met" -eq "$total" ] && echo met || echo '**MISSED**')"
}

report_summary() {
  local label
  printf '\n## Targets\n\n| target | figure on each disc | discs met | verdict |\n|---|---|---:|---|\n'
  summary_row "DIR time <= ${TIME_DIR_MAP}x floor" time DIR
  summary_row "MAP time <= ${TIME_DIR_MAP}x floor" time MAP
  summary_row "COMP time <= ${TIME_COMP}x floor2" time COMP
  summary_row "GET time <= ${TIME_GET}x floor + write (floor-write - floor)" time GET
  summary_row "COPY time <= ${TIME_MAKE}x floor-copy" time COPY
  summary_row "MERGE of three reads time <= ${TIME_MAKE}x floor-merge" time MERGE
  summary_row "PUT of $PUT_FOLDER time <= ${TIME_MAKE}x floor-put" time PUT "$PUT_DISC"
  summary_row "DRAW to SVG time <= ${TIME_DRAW}x floor-svg" time DRAW
  printf '| picture of a 40-track single-sided disc <= %s KiB | ss40.img %s, ss40.dsk %s bytes | - | %s |\n' \
    "$PICTURE_KIB" "$(thousands "${new_bytes[ss40.img/DRAW]}")" "$(thousands "${new_bytes[ss40.dsk/DRAW]}")" \
    "$(verdict "$(calc "${new_bytes[ss40.dsk/DRAW]} / 1024")" "$PICTURE_KIB")"
  for label in "${COMMANDS[@]}"; do
    [ "$label" = COPY ] || [ "$label" = MERGE ] || [ "$label" = DRAW ] && continue
    summary_row "$label peak KiB <= image$([ "$label" = COMP ] && echo 's') + $MEMORY_SLACK_KIB KiB" memory "$label"
  done
  summary_row "DIR instructions <= ${DIR_VS_CPMLS}x cpmls" cpmls DIR
  for label in "${SLOPE_COMMANDS[@]}"; do
    printf '| %s one more file flat (largest <= %sx smallest) | %s | - | %s |\n' "$label" "$FLAT_SPREAD" \
      "$(for n in "${FILE_COUNTS[@]}"; do printf '%s at %s, ' "$(thousands "${figure[slope/$label/$n]}")" "$n"; done |
        sed 's/, $//')" "${figure[slope/$label/met]}"
  done
}

# One line per disc: each median, and each command's factor over its floor.
report_times() {
  local disc label
  printf '\n## Time (median ms; in brackets, the factor its target judges)\n\n'
  printf '| disc | floor | floor2 | floor-write | floor-copy | floor-merge | floor-svg | DIR | MAP | COMP | GET | COPY | MERGE | DRAW | picture bytes |\n'
  printf '|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n'
  for disc in "${DISCS[@]}"; do
    printf '| %s | %s | %s | %s | %s | %s | %s |' "$disc" "${figure[$disc/floor/ms]}" "${figure[$disc/floor2/ms]}" \
      "${figure[$disc/floor-write/ms]}" "${figure[$disc/floor-copy/ms]}" "${figure[$disc/floor-merge/ms]}" \
      "${figure[$disc/floor-svg/ms]}"
    for label in "${COMMANDS[@]}"; do
      printf ' %s (%sx) |' "${figure[$disc/$label/ms]}" "${figure[$disc/$label/factor]}"
    done
    printf ' %s |\n' "$(thousands "${new_bytes[$disc/DRAW]}")"
  done
  printf '\nPUT of the %s files of %s onto %s: %s ms (%sx) beside floor-put %s ms.\n' \
    "$(find "$PUT_FOLDER" -type f | wc -l)" "$PUT_FOLDER" "$PUT_DISC" "${figure[$PUT_DISC/PUT/ms]}" \
    "${figure[$PUT_DISC/PUT/factor]}" "${figure[$PUT_DISC/floor-put/ms]}"
}

report_disc() {
  local disc=$1 label
  printf '\n### %s (%s bytes)\n\n' "$disc" "$(thousands "$(stat -c %s "$disc")")"
  printf '| command | median ms | limit ms | target | factor | time | instructions | system calls |'
  printf ' minor faults | peak KiB | limit KiB | memory |\n'
  printf '|---|---:|---:|---|---:|---|---:|---:|---:|---:|---:|---|\n'
  while IFS=$'\t' read -r label _; do
    if [[ $label == floor* ]]; then
      printf '| %s | %s | - | - | - | - |' "$label" "${figure[$disc/$label/ms]}"
    else
      printf '| %s | %s | %s | %s | %sx | %s |' "$label" "${figure[$disc/$label/ms]}" \
        "${figure[$disc/$label/limit_ms]}" "${figure[$disc/$label/target]}" \
        "${figure[$disc/$label/factor]}" "${figure[$disc/$label/time]}"
    fi
    printf ' %s | %s | %s | %s |' "$(thousands "${figure[$disc/$label/ir]}")" "${figure[$disc/$label/calls]}" \
      "${figure[$disc/$label/faults]}" "${figure[$disc/$label/kib]}"
    if [[ $label == floor* ]]; then
      printf ' - | - |\n'
    else
      printf ' %s | %s |\n' "${figure[$disc/$label/limit_kib]}" "${figure[$disc/$label/memory]}"
    fi
  done < <(rows_for "$disc")
}

report_counts() {
  local label disc n
  printf '\n## Instructions of one more file (callgrind, whole process)\n\n'
  printf 'Discs of 40 tracks, one side, whose files are one full block each; the nth\n'
  printf 'file costs the instructions of the disc of n files less those of n - 1.\n\n'
  printf '| command |'
  for n in "${FILE_COUNTS[@]}"; do printf ' at %s files | file %s |' "$n" "$n"; done
  printf ' largest / smallest | flat |\n|---|'
  for _ in "${FILE_COUNTS[@]}"; do printf -- '---:|---:|'; done
  printf -- '---:|---|\n'
  for label in "${SLOPE_COMMANDS[@]}"; do
    printf '| %s |' "$label"
    for n in "${FILE_COUNTS[@]}"; do
      printf ' %s | %s |' "$(thousands "${figure[$(printf 'files-%02d' "$n")/$label/ir]}")" \
        "$(thousands "${figure[slope/$label/$n]}")"
    done
    printf ' %s | %s |\n' "${figure[slope/$label/spread]}" "${figure[slope/$label/met]}"
  done
  printf '\n## DIR against cpmls (callgrind, whole process)\n\n'
  printf 'cpmls reads the same disc as a RAW image of 160 tracks.\n\n'
  printf '| disc | DIR instructions | cpmls instructions | ratio | target | verdict |\n'
  printf '|---|---:|---:|---:|---|---|\n'
  for disc in "${DISCS[@]}"; do
    printf '| %s | %s | %s | %sx | <= %sx | %s |\n' "$disc" "$(thousands "${figure[$disc/DIR/ir]}")" \
      "$(thousands "${figure[$disc/cpmls/ir]}")" "${figure[$disc/cpmls/ratio]}" "$DIR_VS_CPMLS" \
      "${figure[$disc/cpmls/met]}"
  done
}

write_report() {
  judge
  report_machine
  report_times
  report_summary
  report_counts
  report_archives
  printf '\n## Each disc\n\n'
  printf 'The floors: "floor" reads the image, "floor2" reads it twice into two buffers\n'
  printf 'held at once, "floor-write" reads it and writes the files GET writes, "floor-copy",\n'
  printf '"floor-merge" and "floor-put" read what COPY, MERGE and PUT read and write one file of\n'
  printf 'the length of the image they make, "floor-svg" reads the disc and writes one file of\n'
  printf 'the length of its picture. "factor"\n'
  printf 'is the command'"'"'s median over that of the floor its target names; for GET, its\n'
  printf 'median less the cost of writing (floor-write less floor), over the floor. Peak memory\n'
  printf 'is the largest of three runs; instructions and system calls count the whole\n'
  printf 'process.\n'
  local disc
  for disc in "${DISCS[@]}" "$PUT_DISC"; do report_disc "$disc"; done
  report_profiles
}
