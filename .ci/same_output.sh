#!/usr/bin/env bash
# Two korlix binaries, one command line at a time: the same standard output,
# standard error, exit status and written files, byte for byte. A change
# that restructures the code and means to change no output runs the build
# before it and the build after it over the same discs:
#
#   .ci/same_output.sh OLD_KORLIX NEW_KORLIX DISC_OR_FOLDER...
#
# Every file named, and every file under a folder named, is taken as an
# image, whatever it holds. Each disc gets every command: DIR and DELDIR
# with and without a file specification, MAP, CHECK, GET and DELGET with
# and without -text (into a folder, into the current folder and into one
# file), COMP and COMPARE against itself and its neighbour in the list,
# COPY to DSK and to RAW, PUT of a small folder (a few files and a
# subfolder) to DSK and to RAW, MERGE with its neighbour, both ways round,
# to DSK and to RAW, and NEW with it as the system image; then
# NEW alone, the help screens and the reports of bad command lines once. Each run
# starts in an empty folder of its own, so the files a run writes are
# compared too. Ends with status 1 naming every command line that differs.
# SAME_OUTPUT_OPTION=-json puts that word first on every command line, so
# that the JSON lines are compared too.
set -euo pipefail

if [ "$#" -lt 3 ]; then
  echo "usage: $0 OLD_KORLIX NEW_KORLIX DISC_OR_FOLDER..." >&2
  exit 2
fi
old=$(realpath "$1")
new=$(realpath "$2")
shift 2

discs=()
for named in "$@"; do
  if [ -d "$named" ]; then
    while IFS= read -r -d '' file; do discs+=("$(realpath "$file")"); done \
      < <(find "$named" -type f -print0 | sort -z)
  else
    discs+=("$(realpath "$named")")
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# PUT's folder, outside the folders the runs start in: files at the edges
# of a record and a block, an empty one, and a subfolder it passes over.
puts=$work/put-files
mkdir -p "$puts/sub"
head -c 127 /dev/zero | tr '\0' 'a' >"$puts/rec.txt"
head -c 2049 /dev/urandom >"$puts/block.com"
: >"$puts/empty"
lines=0
differing=0

# Runs one binary with the words in a fresh folder; keeps what it printed
# and its status beside the folder.
run_in() {
  local side=$1 binary=$2
  shift 2
  rm -rf "${work:?}/$side"
  mkdir "$work/$side"
  local status=0
  (cd "$work/$side" && "$binary" "$@") >"$work/$side.out" 2>"$work/$side.err" || status=$?
  echo "$status" >"$work/$side.status"
}

prefix=()
[ -n "${SAME_OUTPUT_OPTION:-}" ] && prefix=("$SAME_OUTPUT_OPTION")

same() {
  lines=$((lines + 1))
  run_in old "$old" ${prefix[@]+"${prefix[@]}"} "$@"
  run_in new "$new" ${prefix[@]+"${prefix[@]}"} "$@"
  local what=""
  cmp -s "$work/old.out" "$work/new.out" || what+=" stdout"
  cmp -s "$work/old.err" "$work/new.err" || what+=" stderr"
  cmp -s "$work/old.status" "$work/new.status" || what+=" status"
  diff -r "$work/old" "$work/new" >/dev/null 2>&1 || what+=" files"
  if [ -n "$what" ]; then
    differing=$((differing + 1))
    echo "differs in$what: korlix ${prefix[*]+${prefix[*]} }$*"
  fi
}

count=${#discs[@]}
for ((i = 0; i < count; ++i)); do
  disc=${discs[i]}
  neighbour=${discs[$(((i + 1) % count))]}
  same DIR "$disc"
  same DIR "$disc" '*.*'
  same DIR "$disc" '*.COM'
  same DELDIR "$disc"
  same DELDIR "$disc" '*.*'
  same MAP "$disc"
  same CHECK "$disc"
  same CHECK "$disc" '*.TXT'
  for text in "" -text; do
    same $text GET "$disc" '*.*' out/
    same $text DELGET "$disc" '*.*' out/
  done
  same GET "$disc" '*.*'
  same GET "$disc" '*.*' one.bin
  same COMP "$disc" "$disc"
  same COMP "$disc" "$neighbour"
  same COMPARE "$neighbour" "$disc"
  same COPY "$disc" copy.dsk
  same -raw COPY "$disc" copy.img
  same PUT "$disc" "$puts" put.dsk
  same -raw PUT "$disc" "$puts" put.img
  same MERGE "$disc" "$neighbour" merged.dsk
  same -raw MERGE "$neighbour" "$disc" merged.img
  same NEW new.dsk "$disc"
done
same NEW new.dsk
same -raw NEW new.img

same
same -?
same all
same nonsense
for command in MAP COMP COMPARE DIR GET DELDIR DELGET CHECK NEW PUT COPY MERGE; do
  same "$command" -?
  same "$command"
  # NEW's first word is the image it makes: its missing image is the system image.
  if [ "$command" = NEW ]; then same NEW new.dsk "$work/missing.dsk"; else same "$command" "$work/missing.dsk"; fi
done
same COMP "${discs[0]}"
same GET "${discs[0]}"
same MERGE "${discs[0]}" "${discs[0]}" merged.dsk
same -text -raw -? DIR
same -bogus DIR "${discs[0]}"

echo "same_output: $lines command lines over $count discs, $differing differ"
[ "$differing" -eq 0 ]
