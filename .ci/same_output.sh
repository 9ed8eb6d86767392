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
# subfolder) to DSK and to RAW, PUT's refusals (a folder of names no disc
# takes, a folder of more files than the directory has entries, a file
# bigger than the disc, the disc's own files put back under the names they
# have on it), MERGE with its neighbour, both ways round, to DSK and to
# RAW, and NEW with it as the system image; then NEW alone, PUT's other
# refusals once (each bad name alone, no room in the directory or on the
# disc, what cannot be read, a new image's name that is taken), the help
# screens and the reports of bad command lines once.
#
# Each run starts in an empty folder of its own, so the files a run writes
# are compared too. Ends with status 1 naming every command line that
# differs. SAME_OUTPUT_OPTION=-json puts that word first on every command
# line, so that the JSON lines are compared too.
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

if [ "${#discs[@]}" -eq 0 ]; then
  echo "$0: no discs: the folders named hold no files" >&2
  exit 2
fi

work=$(mktemp -d)
# The unreadable folders are opened again so that they can be removed.
trap 'chmod -R u+rwX "$work" 2>/dev/null; rm -rf "$work"' EXIT
# Others may pass through to the files PUT reads.
chmod 755 "$work"
# PUT's folder, outside the folders the runs start in: files at the edges
# of a record and a block, an empty one, and a subfolder it passes over.
puts=$work/put-files
mkdir -p "$puts/sub"
head -c 127 /dev/zero | tr '\0' 'a' >"$puts/rec.txt"
head -c 2049 /dev/urandom >"$puts/block.com"
: >"$puts/empty"
lines=0
differing=0

# Set around a command line: the words that run the binary as another user.
as_user=()

# Runs one binary with the words in a fresh folder; keeps what it printed
# and its status beside the folder.
run_in() {
  local side=$1 binary=$2
  shift 2
  rm -rf "${work:?}/$side"
  mkdir "$work/$side"
  if [ "${#as_user[@]}" -gt 0 ]; then chmod 777 "$work/$side"; fi
  local status=0
  (cd "$work/$side" && ${as_user[@]+"${as_user[@]}"} "$binary" "$@") \
    >"$work/$side.out" 2>"$work/$side.err" || status=$?
  echo "$status" >"$work/$side.status"
  # Whatever the run left unreadable is compared too.
  chmod -R u+rwX "$work/$side"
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

# PUT's refusals. Names no disc takes, all in one folder (each is told, in
# byte order, under one halt) and each alone below; more files than a
# directory has entries; a file one byte bigger than the data area.
refuse=$work/put-refusals
mkdir -p "$refuse/names" "$refuse/many" "$refuse/empty/sub" "$refuse/shut" "$refuse/sixty"
bad_names=('a+b.com' 'a b.com' 'v1.2.txt' $'\x01x+.com' $'\xc3\xa9t\xc3\xa9.txt' '.txt'
  'toolongname.com' 'readme.text')
for name in "${bad_names[@]}"; do printf x >"$refuse/names/$name"; printf x >"$refuse/$name"; done
# Two names that give one Einstein name, a hidden file and a good name.
for name in A.COM a.com .hidden good.com; do printf x >"$refuse/names/$name"; done
for ((n = 0; n < 65; ++n)); do printf x >"$refuse/many/f$n"; done
head -c $((94 * 2048 + 1)) /dev/zero | tr '\0' 'h' >"$refuse/huge.bin"
head -c $((20 * 2048)) /dev/zero | tr '\0' 'b' >"$refuse/big.bin"
head -c $((80 * 2048)) /dev/zero | tr '\0' 'f' >"$refuse/fill.bin"
printf x >"$refuse/taken.com"
printf x >"$refuse/locked.com"
for ((n = 0; n < 60; ++n)); do printf x >"$refuse/sixty/s$n"; done
ln -s nowhere "$refuse/dangling"
mkfifo "$refuse/pipe"
# The discs they are put on, made by the old binary: one file TAKEN.COM
# on it; 60 entries taken; 80 of the 94 blocks taken.
(
  cd "$refuse"
  "$old" NEW blank.dsk
  "$old" PUT blank.dsk taken.com base.dsk
  "$old" PUT blank.dsk sixty sixty.dsk
  "$old" PUT blank.dsk fill.bin full.dsk
) >/dev/null
# Unreadable to whoever runs korlix (but root, who is run as nobody below).
chmod 000 "$refuse/locked.com" "$refuse/shut"

# Runs as an unprivileged user where the script runs as root, so that a
# folder or file without permissions is unreadable to korlix.
unprivileged=()
locking=yes
if [ "$(id -u)" -eq 0 ]; then
  if [ -x /usr/bin/setpriv ]; then
    unprivileged=(/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups --)
  else
    locking=""
    echo "same_output: running as root without setpriv (util-linux): unreadable folders and files are read"
  fi
fi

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
  same PUT "$disc" "$refuse/names" put.dsk
  same PUT "$disc" "$refuse/many" put.dsk
  same PUT "$disc" "$refuse/huge.bin" put.dsk
  # The disc's own files, as GET names them, back onto it.
  rm -rf "$work/taken"
  (mkdir "$work/taken" && cd "$work/taken" && "$old" GET "$disc" '*.*' files/) >/dev/null 2>&1 || true
  mkdir -p "$work/taken/files"
  same PUT "$disc" "$work/taken/files" put.dsk
  same MERGE "$disc" "$neighbour" merged.dsk
  same -raw MERGE "$neighbour" "$disc" merged.img
  same NEW new.dsk "$disc"
done
same NEW new.dsk
same -raw NEW new.img

# PUT's refusals once, on discs made to show them.
for name in "${bad_names[@]}"; do same PUT "$refuse/base.dsk" "$refuse/$name" put.dsk; done
same PUT "$refuse/base.dsk" "$refuse/names" put.dsk
same PUT "$refuse/base.dsk" "$refuse/taken.com" put.dsk
same PUT "$refuse/base.dsk" "$refuse/many" put.dsk
same PUT "$refuse/base.dsk" "$refuse/empty" put.dsk
same PUT "$refuse/base.dsk" "$refuse/missing.com" put.dsk
same PUT "$refuse/base.dsk" "$refuse/pipe" put.dsk
same PUT "$refuse/base.dsk" /dev/null put.dsk
same PUT "$refuse/base.dsk" "$refuse/taken.com" "$refuse/dangling"
same PUT "$refuse/base.dsk" "$refuse/big.bin" "$refuse/base.dsk"
same PUT "$refuse/base.dsk" "$refuse/big.bin" "$refuse/empty"
same PUT "$refuse/sixty.dsk" "$refuse/huge.bin" put.dsk
same PUT "$refuse/sixty.dsk" "$refuse/many" put.dsk
same PUT "$refuse/full.dsk" "$refuse/big.bin" put.dsk
same PUT "$refuse/full.dsk" "$refuse/huge.bin" put.dsk
if [ -n "$locking" ]; then
  as_user=(${unprivileged[@]+"${unprivileged[@]}"})
  same PUT "$refuse/base.dsk" "$refuse/locked.com" put.dsk
  same PUT "$refuse/base.dsk" "$refuse/shut" put.dsk
  as_user=()
fi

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
