#!/usr/bin/env bash
# The -json output against docs/korlix.schema.json: every line the
# end-to-end suite's JSON tests print, and every command over the sample
# discs and the dumps in $KORLIX_DISCS (or ../shared/discs), one by one and
# each folder as an archive. Each line must validate, and say what the text
# output says: the same number of files for DIR and DELDIR, and the same
# exit status for every command.
#
#   .ci/json_schema.sh [BUILD_FOLDER]      default build
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath -m "${1:-build}")
source .ci/lib.sh
step_prefix="json: "
ensure_packages python3-jsonschema
korlix=$build/korlix
if [ -z "${KORLIX_DISCS:-}" ] && [ -d ../shared/discs ]; then
  KORLIX_DISCS=$(cd ../shared/discs && pwd)
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
lines=$work/lines.jsonl

step "the end-to-end suite's -json runs"
KORLIX_JSON_LOG=$lines "$build/tests/e2e_tests" --gtest_filter='JsonRenderer.*' --gtest_brief=1 >/dev/null

step "every command over the sample discs and the dumps"
discs=("$build"/samples/*.dsk "$build"/samples/*.img)
[ -n "${KORLIX_DISCS:-}" ] && discs+=("$KORLIX_DISCS"/*.dsk "$KORLIX_DISCS"/*.img)
mismatches=0
for disc in "${discs[@]}"; do
  [ -f "$disc" ] || continue
  for words in "DIR" "DELDIR" "MAP" "CHECK" "GET|*.*|$work/out" "DELGET|*.*|$work/out" \
               "COMP|${discs[0]}"; do
    IFS='|' read -r -a run <<<"$words"
    rm -rf "$work/out"
    args=("${run[0]}" "$disc" "${run[@]:1}")
    text_status=0
    text=$("$korlix" "${args[@]}") || text_status=$?
    rm -rf "$work/out"
    json_status=0
    json=$("$korlix" -json "${args[@]}") || json_status=$?
    printf '%s\n' "$json" >>"$lines"
    if [ "$json_status" != "$text_status" ]; then
      echo "status $json_status under -json, $text_status without: ${args[*]}"
      mismatches=$((mismatches + 1))
    fi
    if [ "${run[0]}" = DIR ] || [ "${run[0]}" = DELDIR ]; then
      count=$(printf '%s\n' "$text" | sed -n 's/^   \([0-9]*\) files\? found\.$/\1/p')
      files=$(printf '%s\n' "$json" | python3 -c 'import json,sys; print(len(json.load(sys.stdin).get("files", [])))')
      if [ "${count:-0}" != "$files" ]; then
        echo "$files files under -json, ${count:-0} without: ${args[*]}"
        mismatches=$((mismatches + 1))
      fi
    fi
  done
done

step "every command over the sample discs and the dumps as archives"
folders=("$build"/samples)
[ -n "${KORLIX_DISCS:-}" ] && folders+=("$KORLIX_DISCS")
for folder in "${folders[@]}"; do
  for words in "DIR" "DELDIR" "MAP" "CHECK" "CHECK|*.COM" "GET|*.*|$work/out" "DELGET|*.*|$work/out"; do
    IFS='|' read -r -a run <<<"$words"
    rm -rf "$work/out"
    args=("${run[0]}" "$folder" "${run[@]:1}")
    text_status=0
    "$korlix" "${args[@]}" >/dev/null || text_status=$?
    rm -rf "$work/out"
    json_status=0
    json=$("$korlix" -json "${args[@]}") || json_status=$?
    printf '%s\n' "$json" >>"$lines"
    if [ "$json_status" != "$text_status" ]; then
      echo "status $json_status under -json, $text_status without: ${args[*]}"
      mismatches=$((mismatches + 1))
    fi
  done
done
rm -rf "$work/out"

step "DRAW of each disc and of each folder, and refused"
for words in "${discs[@]/%/|svg}" "${discs[@]/%/|html}" "${folders[@]/%/|html}" "${folders[0]}|svg" \
             "${discs[0]}|txt"; do
  IFS='|' read -r source kind <<<"$words"
  [ -e "$source" ] || continue
  rm -f "$work"/drawn.*
  text_status=0
  "$korlix" DRAW "$source" "$work/drawn.$kind" >/dev/null || text_status=$?
  rm -f "$work"/drawn.*
  json_status=0
  json=$("$korlix" DRAW -json "$source" "$work/drawn.$kind") || json_status=$?
  printf '%s\n' "$json" >>"$lines"
  if [ "$json_status" != "$text_status" ]; then
    echo "status $json_status under -json, $text_status without: DRAW $source $kind"
    mismatches=$((mismatches + 1))
  fi
done
rm -f "$work"/drawn.*

step "MERGE of the sample discs, into each layout, and refused"
samples=$build/samples
for words in "$samples/damaged.dsk|$samples/reread.dsk|$work/merged.dsk" \
             "$samples/damaged.dsk|$samples/reread.dsk|$samples/sample.img|$work/merged.img" \
             "$samples/sample.dsk|$samples/sample.img|$work/same.dsk" \
             "$samples/sample.dsk|$samples/missing.dsk|$work/none.dsk" \
             "$samples/sample.dsk|$samples/sample.dsk|$work/none.dsk"; do
  IFS='|' read -r -a run <<<"$words"
  rm -f "$work"/merged.* "$work"/same.dsk
  text_status=0
  "$korlix" MERGE "${run[@]}" >/dev/null || text_status=$?
  rm -f "$work"/merged.* "$work"/same.dsk
  json_status=0
  json=$("$korlix" -json MERGE "${run[@]}") || json_status=$?
  printf '%s\n' "$json" >>"$lines"
  if [ "$json_status" != "$text_status" ]; then
    echo "status $json_status under -json, $text_status without: MERGE ${run[*]}"
    mismatches=$((mismatches + 1))
  fi
done
rm -f "$work"/merged.* "$work"/same.dsk

step "validating $(wc -l <"$lines") lines"
python3 - docs/korlix.schema.json "$lines" <<'PY'
import json, sys
from jsonschema import Draft202012Validator
schema = json.load(open(sys.argv[1]))
Draft202012Validator.check_schema(schema)
validator = Draft202012Validator(schema)
bad = 0
for number, line in enumerate(open(sys.argv[2], encoding="utf-8", errors="strict"), 1):
    for error in validator.iter_errors(json.loads(line)):
        bad += 1
        print(f"line {number}: {error.json_path}: {error.message}")
        print("   ", line[:300])
sys.exit(1 if bad else 0)
PY
[ "$mismatches" -eq 0 ] || { echo "json: $mismatches run(s) disagree with the text output"; exit 1; }
echo "json: every line validates and agrees with the text output"
