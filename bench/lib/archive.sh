# shellcheck shell=bash
# Archives, for bench/run.sh (sourced; runs in the bench's work folder): a
# command over a folder of images, in one process. The archives are hard
# links to the bench's discs (make_bench_discs --archive), 100 to a
# subfolder. Figures go into `figure` (lib/measure.sh) keyed
# "arc-N/LABEL/KIND".

# The archive timed: ARCHIVE_IMAGES links to the full discs in turn. The
# archives of the cost per image: 1 and N links to one disc, so an image
# costs the instructions of the archive of N less those of the archive of
# one image (the process's own start and end), over N - 1. Measured so
# rather than as the Nth image's cost alone: sorting the list of paths
# costs one more image an amount that swings with N, while its share of
# each image grows only with log N.
make_archives() {
  local count
  step "making the archives"
  "$build/bench/make_bench_discs" --archive "arc-$ARCHIVE_IMAGES" "$ARCHIVE_IMAGES" "${DISCS[@]}" ||
    fail "make_bench_discs --archive failed"
  for count in 1 "${ARCHIVE_COUNTS[@]}"; do
    "$build/bench/make_bench_discs" --archive "one-$count" "$count" "$ARCHIVE_SLOPE_DISC" ||
      fail "make_bench_discs --archive failed"
  done
  # The page DRAW makes of the archive, once, for the length its floor writes.
  clean_out
  bin/korlix DRAW "arc-$ARCHIVE_IMAGES" out/page.html >/dev/null || true  # status 2: some discs are damaged
  [ -f out/page.html ] || fail "DRAW made no page of arc-$ARCHIVE_IMAGES"
  new_bytes[arc-$ARCHIVE_IMAGES/DRAW]=$(stat -c %s out/page.html)
  clean_out
}

archive_rows() {
  local archive=arc-$ARCHIVE_IMAGES
  printf '%s\t%s\n' \
    "floor-archive" "bin/floor -a $archive" \
    "floor-listed" "bin/floor -l $archive" \
    "DIR" "bin/korlix DIR $archive" \
    "CHECK" "bin/korlix CHECK $archive" \
    "floor-page" "bin/floor -p $archive out/page.html ${new_bytes[$archive/DRAW]}" \
    "DRAW" "bin/korlix DRAW $archive out/page.html"
}

# As time_disc, with fewer runs (each reads the whole archive) and status 2
# allowed: CHECK reports some of the full discs' blocks (see README).
time_archive() {
  local key=arc-$ARCHIVE_IMAGES label command round args=() pin=()
  local archive_rounds=$((ARCHIVE_RUNS < 5 ? 1 : 5))
  while IFS=$'\t' read -r label command; do
    args+=(-n "$label" "$command")
  done < <(archive_rows)
  if [ "$timing_cpu" != none ]; then pin=(taskset -c "$timing_cpu"); fi
  for round in $(seq "$archive_rounds"); do
    "${pin[@]}" hyperfine -N -i --style basic --warmup 2 --runs $(((ARCHIVE_RUNS + archive_rounds - 1) / archive_rounds)) \
      --prepare 'find out -mindepth 1 -delete' --export-json "times-$key-$round.json" "${args[@]}" >"hyperfine-$key-$round.log" 2>&1 ||
      fail "hyperfine failed on $key, see $work/hyperfine-$key-$round.log"
  done
  while IFS=$'\t' read -r label command; do
    figure[$key/$label/ms]=$(median_ms "$key" "$label")
  done < <(archive_rows)
}

# Instructions and peak memory of DIR and CHECK over the archives of one
# image and of each count.
count_archives() {
  local label count peak
  for label in "${ARCHIVE_COMMANDS[@]}"; do
    for count in 1 "${ARCHIVE_COUNTS[@]}"; do
      figure[one-$count/$label/ir]=$(instructions "one-$count-$label" "bin/korlix $label one-$count")
      peak=$(memory "bin/korlix $label one-$count")
      figure[one-$count/$label/kib]=${peak% *}
    done
  done
}

judge_archives() {
  local key=arc-$ARCHIVE_IMAGES label n cost low high
  for label in "${ARCHIVE_COMMANDS[@]}"; do
    figure[$key/$label/factor]=$(calc "${figure[$key/$label/ms]} / ${figure[$key/floor-archive/ms]}")
    figure[$key/$label/time]=$(verdict "${figure[$key/$label/factor]}" "$TIME_ARCHIVE")
    figure[$key/$label/listed_factor]=$(calc "${figure[$key/$label/ms]} / ${figure[$key/floor-listed/ms]}")
    low="" high=""
    for n in "${ARCHIVE_COUNTS[@]}"; do
      cost=$(((figure[one-$n/$label/ir] - figure[one-1/$label/ir]) / (n - 1)))
      figure[image/$label/$n]=$cost
      if [ -z "$low" ] || [ "$cost" -lt "$low" ]; then low=$cost; fi
      if [ -z "$high" ] || [ "$cost" -gt "$high" ]; then high=$cost; fi
    done
    figure[image/$label/spread]=$(awk -v a="$high" -v b="$low" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 999) }')
    figure[image/$label/met]=$(verdict "${figure[image/$label/spread]}" "$FLAT_SPREAD")
  done
  figure[$key/DRAW/factor]=$(calc "${figure[$key/DRAW/ms]} / ${figure[$key/floor-page/ms]}")
  figure[$key/DRAW/time]=$(verdict "${figure[$key/DRAW/factor]}" "$TIME_PAGE")
}

report_archives() {
  local key=arc-$ARCHIVE_IMAGES label n
  judge_archives
  printf '\n## Archives (a folder of images, one process)\n\n'
  printf 'Time: DIR and CHECK over %s images (links to the full discs in turn, 100 to a\n' "$ARCHIVE_IMAGES"
  printf 'subfolder) against floor-archive, which reads every file of the folder in\n'
  printf 'turn in the order of their paths, as korlix does; medians of %s runs. Beside\n' "$ARCHIVE_RUNS"
  printf 'it, not judged, floor-listed: the same reads in the order the folders list\n'
  printf 'the files, where one file of the seven is often read twice running (see\n'
  printf 'README).\n\n'
  printf '| command | median ms | floor-archive ms | factor | target | verdict | floor-listed ms | factor over it |\n'
  printf '|---|---:|---:|---:|---|---|---:|---:|\n'
  for label in "${ARCHIVE_COMMANDS[@]}"; do
    printf '| %s | %s | %s | %sx | <= %sx | %s | %s | %sx |\n' "$label" "${figure[$key/$label/ms]}" \
      "${figure[$key/floor-archive/ms]}" "${figure[$key/$label/factor]}" "$TIME_ARCHIVE" "${figure[$key/$label/time]}" \
      "${figure[$key/floor-listed/ms]}" "${figure[$key/$label/listed_factor]}"
  done
  printf '\nDRAW of the %s images to one page of %s bytes (pictures of the images with\n' "$ARCHIVE_IMAGES" \
    "$(thousands "${new_bytes[$key/DRAW]}")"
  printf 'errors only, past 200 images) against floor-page, which reads the files as\n'
  printf 'floor-archive does and writes one file of the page'"'"'s length:\n\n'
  printf '| command | median ms | floor-page ms | factor | target | verdict |\n|---|---:|---:|---:|---|---|\n'
  printf '| DRAW | %s | %s | %sx | <= %sx | %s |\n' "${figure[$key/DRAW/ms]}" "${figure[$key/floor-page/ms]}" \
    "${figure[$key/DRAW/factor]}" "$TIME_PAGE" "${figure[$key/DRAW/time]}"
  printf '\nInstructions per image (callgrind, whole process): archives of N links to\n'
  printf '%s; an image costs the archive of N less that of one image, over N - 1.\n' "$ARCHIVE_SLOPE_DISC"
  printf 'Peak memory (KiB) over the archive of N (%s KiB over one image).\n\n| command |' \
    "${figure[one-1/DIR/kib]}"
  for n in "${ARCHIVE_COUNTS[@]}"; do printf ' per image at %s | peak KiB at %s |' "$n" "$n"; done
  printf ' largest / smallest | flat |\n|---|'
  for _ in "${ARCHIVE_COUNTS[@]}"; do printf -- '---:|---:|'; done
  printf -- '---:|---|\n'
  for label in "${ARCHIVE_COMMANDS[@]}"; do
    printf '| %s |' "$label"
    for n in "${ARCHIVE_COUNTS[@]}"; do
      printf ' %s | %s |' "$(thousands "${figure[image/$label/$n]}")" "${figure[one-$n/$label/kib]}"
    done
    printf ' %s | %s |\n' "${figure[image/$label/spread]}" "${figure[image/$label/met]}"
  done
}
