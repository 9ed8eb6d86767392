#!/usr/bin/env bash
# Includes point down the layers only. A file may include headers of its own
# folder and of the folders below it, never of a folder above it or beside
# it at the same height:
#   base < fileio < image < dosdir
#     < check, render, destination < commands < cli     (the product)
#   < discbuilder < samples, bench, fuzz < tests        (what is built on it)
# check/ (what is wrong with a disc), render/ (how records are printed) and
# destination/ (where extracted files go) stand side by side, so that
# finding something and printing it stay apart: none includes another.
# So the product never includes the disc builder or test code, and the disc
# builder, samples, benchmark and fuzzer never include test code. Fails
# naming every file and include that breaks the rule.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A height=(
  [base]=0 [fileio]=1 [image]=2 [dosdir]=3
  [check]=4 [render]=4 [destination]=4 [commands]=5 [cli]=6
  [discbuilder]=7 [samples]=8 [bench]=8 [fuzz]=8 [tests]=9
)

# Every C and C++ source the repository holds (build folders are untracked).
sources() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files --cached --others --exclude-standard -- '*.h' '*.cc' '*.c'
  else
    find . -path './build*' -prune -o -type f \( -name '*.h' -o -name '*.cc' -o -name '*.c' \) -print | sed 's|^\./||'
  fi
}

failures=0
while IFS= read -r file; do
  folder=${file%%/*}
  [ "$folder" != "$file" ] || continue  # a file at the top belongs to no layer
  if [ -z "${height[$folder]+set}" ]; then
    echo "layer check: $file lies in $folder/, which has no place in the layer order"
    failures=$((failures + 1))
    continue
  fi
  # Quoted includes that name a folder; "x.h" alone is the file's own folder.
  while IFS= read -r included; do
    target=${included%%/*}
    [ "$target" != "$folder" ] || continue
    if [ -z "${height[$target]+set}" ]; then
      echo "layer check: $file includes \"$included\" from $target/, which has no place in the layer order"
      failures=$((failures + 1))
    elif [ "${height[$target]}" -ge "${height[$folder]}" ]; then
      echo "layer check: $file includes \"$included\": $target/ does not lie below $folder/"
      failures=$((failures + 1))
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\/[^"]*\)".*/\1/p' "$file")
done < <(sources)

if [ "$failures" -ne 0 ]; then
  echo "layer check: $failures include(s) point up or sideways"
  exit 1
fi
echo "layer check: every include points down"
