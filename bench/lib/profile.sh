# shellcheck shell=bash
# Profiles of the targets missed, for bench/run.sh (sourced): from the
# callgrind files that lib/measure.sh left in the work folder.

# "INSTRUCTIONS<TAB>FUNCTION" for every function of a callgrind file, by
# the function's own instructions (not those of what it calls).
own_instructions() {
  callgrind_annotate --inclusive=no --threshold=100 "$1" |
    sed -n 's/^ *\([0-9,]\{1,\}\) ([ 0-9.]*%)  \(.*\)$/\1\t\2/p' | grep -v 'PROGRAM TOTALS' |
    awk -F'\t' '{ gsub(/,/, "", $1); sub(/ \[[^]]*\]$/, "", $2); sub(/^[?]+:/, "", $2); print $1 "\t" $2 }'
}

# A function's name without its parameters, for the tables.
short_name() { sed 's/(anonymous namespace):://g; s/(.*//'; }

# How far a command misses its targets on a disc: the largest of its
# figures over their limits (0 when every one is met).
miss_size() {
  local disc=$1 label=$2
  awk -v t="${figure[$disc/$label/ms]}" -v tl="${figure[$disc/$label/limit_ms]}" \
    -v m="${figure[$disc/$label/kib]}" -v ml="${figure[$disc/$label/limit_kib]}" \
    -v c="$([ "$label" = DIR ] && echo "${figure[$disc/cpmls/ratio]}" || echo 0)" -v cl="$DIR_VS_CPMLS" '
    BEGIN { worst = 0
      if (t / tl > 1 && t / tl > worst) worst = t / tl
      if (ml + 0 > 0 && m / ml > 1 && m / ml > worst) worst = m / ml
      if (c / cl > 1 && c / cl > worst) worst = c / cl
      printf "%.4f\n", worst }'
}

# The disc on which a command misses a target by the most, or nothing.
worst_disc() {
  local label=$1 disc size
  for disc in "${DISCS[@]}"; do
    size=$(miss_size "$disc" "$label")
    at_most "$size" 0 || printf '%s %s\n' "$size" "$disc"
  done | sort -rn | awk 'NR == 1 { print $2 }'
}

profile_command() {
  local disc=$1 label=$2 row
  printf '\n### %s on %s\n\n' "$label" "$disc"
  printf 'Time %s ms against a limit of %s ms (%s, factor %sx); peak %s KiB against %s KiB' \
    "${figure[$disc/$label/ms]}" "${figure[$disc/$label/limit_ms]}" "${figure[$disc/$label/target]}" \
    "${figure[$disc/$label/factor]}" "${figure[$disc/$label/kib]}" "${figure[$disc/$label/limit_kib]}"
  [ "$label" = DIR ] && printf '; %sx the instructions of cpmls' "${figure[$disc/cpmls/ratio]}"
  printf '. Beside its floor%s:\n\n' "$([[ ${figure[$disc/$label/floors]} == *' '* ]] && echo s)"
  printf '| | median ms | instructions | system calls | minor faults | peak KiB |\n|---|---:|---:|---:|---:|---:|\n'
  # shellcheck disable=SC2086  # one word per floor row
  for row in "$label" ${figure[$disc/$label/floors]}; do
    printf '| %s | %s | %s | %s | %s | %s |\n' "$row" "${figure[$disc/$row/ms]}" \
      "$(thousands "${figure[$disc/$row/ir]}")" "${figure[$disc/$row/calls]}" \
      "${figure[$disc/$row/faults]}" "${figure[$disc/$row/kib]}"
  done
  printf '\nIts functions by their own instructions (callgrind, the first 12):\n\n'
  printf '| function | instructions |\n|---|---:|\n'
  own_instructions "cg-$disc-$label.out" | awk 'NR <= 12' | while IFS=$'\t' read -r ir name; do
    printf '| `%s` | %s |\n' "$(short_name <<<"$name")" "$(thousands "$ir")"
  done
}

# What one more file costs in each function, at the fewest and the most
# files measured: the functions whose cost grows are the ones to change.
profile_slope() {
  local label=$1 first=${FILE_COUNTS[0]} last=${FILE_COUNTS[-1]} key
  printf '\n### %s: one more file\n\n' "$label"
  printf 'The %sth file costs %s instructions, the %sth %s. By function (own instructions\n' \
    "$first" "$(thousands "${figure[slope/$label/$first]}")" "$last" "$(thousands "${figure[slope/$label/$last]}")"
  printf 'of the disc of n files less those of n - 1; the first 10 at %s files):\n\n' "$last"
  printf '| function | file %s | file %s |\n|---|---:|---:|\n' "$first" "$last"
  for key in $((first - 1)) "$first" $((last - 1)) "$last"; do
    own_instructions "cg-$(printf 'files-%02d' "$key")-$label.out" | sed "s/^/$key\t/"
  done | awk -F'\t' -v a="$((first - 1))" -v b="$first" -v c="$((last - 1))" -v d="$last" '
    { ir[$1, $3] = $2; names[$3] = 1 }
    END { for (n in names) print (ir[d, n] - ir[c, n]) "\t" (ir[b, n] - ir[a, n]) "\t" n }' |
    sort -t$'\t' -k1,1nr | awk 'NR <= 10' | while IFS=$'\t' read -r at_last at_first name; do
    printf '| `%s` | %s | %s |\n' "$(short_name <<<"$name")" "$(thousands "$at_first")" "$(thousands "$at_last")"
  done
}

report_profiles() {
  local label disc any=0
  printf '\n## Profiles of the targets missed\n'
  for label in "${COMMANDS[@]}"; do
    disc=$(worst_disc "$label")
    [ -n "$disc" ] || continue
    any=1
    profile_command "$disc" "$label"
  done
  for label in "${SLOPE_COMMANDS[@]}"; do
    [ "${figure[slope/$label/met]}" = met ] && continue
    any=1
    profile_slope "$label"
  done
  [ "$any" -eq 1 ] || printf '\nEvery target is met.\n'
}
