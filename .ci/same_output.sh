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
# RAW, DRAW to a picture and to a page, and NEW with it as the system
# image; then NEW alone, PUT's other
# refusals once (each bad name alone, no room in the directory or on the
# disc, what cannot be read, a new image's name that is taken), the help
# screens and the reports of bad command lines once.
#
# Each folder named is also run as an archive (where its files have no
# image's name, as the fuzz corpora's have not, so is a copy of it with
# ".dsk" added to each name), as is a folder the script makes from the
# discs named (subfolders, an empty and an unreadable one, links to an
# image, to a folder, to nothing and back into the archive, a folder that
# holds an image of its own name): DIR, DELDIR, MAP and CHECK
# with and without a file specification, DRAW to a page and its refusal of
# a picture, GET and DELGET into a folder
# (with and without -text) and with no destination, and each destination
# an archive run refuses: no folder; inside the folder being read (itself,
# through a link, through '..', through folders yet to be made, or "."
# run from inside it); one that puts an image's folder inside what the
# run reads (the archive, or the folder of a linked image's file); and,
# in the made folder, names where GET writes that are hard links to the
# archive's images. The refusals run over a copy of the archive made in
# the run's own folder, so whatever a binary writes there is compared too.
# As root the made folder's runs are an unprivileged user's (setpriv), to
# whom its unreadable folder is unreadable; without setpriv the script
# says that root reads it.
#
# A renovation's proof names three folders; the made folder is the fourth.
# The fuzz seeds come from a fuzz build (fuzz/CMakeLists.txt): .ci/fuzz.sh
# leaves them in build-fuzzer/fuzz-seeds, or `cmake --build build-fuzzer
# --target make_corpus && build-fuzzer/fuzz/make_corpus SEEDS` writes them
# to SEEDS. A grown corpus is a folder like any other: .ci/fuzz.sh keeps
# build-fuzzer/fuzz-corpus (and fuzz-corpus-records, fuzz-corpus-merge)
# from run to run.
#
#   .ci/same_output.sh OLD NEW build/samples ../shared/discs \
#     build-fuzzer/fuzz-seeds [build-fuzzer/fuzz-corpus]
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
folders=()
for named in "$@"; do
  if [ -d "$named" ]; then
    folders+=("$(realpath "$named")")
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
# Others may pass through to the made archive and the files PUT reads.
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

# Set around a command line: `setup` names a function run in each fresh
# folder before the binary (it makes what the run needs there), `from` the
# subfolder of it the binary runs in, and `as_user` the words that run the
# binary as another user.
setup=""
from=""
as_user=()

# Runs one binary with the words in a fresh folder; keeps what it printed
# and its status beside the folder.
run_in() {
  local side=$1 binary=$2
  shift 2
  rm -rf "${work:?}/$side"
  mkdir "$work/$side"
  if [ "${#as_user[@]}" -gt 0 ]; then chmod 777 "$work/$side"; fi
  if [ -n "$setup" ]; then (cd "$work/$side" && "$setup"); fi
  local status=0
  (cd "$work/$side/$from" && ${as_user[@]+"${as_user[@]}"} "$binary" "$@") \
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
  # Links are compared as links: a made folder holds dangling ones and loops.
  diff -r --no-dereference "$work/old" "$work/new" >/dev/null 2>&1 || what+=" files"
  if [ -n "$what" ]; then
    differing=$((differing + 1))
    local where=""
    [ -n "$setup" ] && where+=" after $setup"
    [ -n "$from" ] && where+=" in $from"
    echo "differs in$what:${where:+$where:} korlix ${prefix[*]+${prefix[*]} }$*"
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
  same DRAW "$disc" picture.svg
  same DRAW "$disc" page.HTML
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

# Folders as archives: each folder named, then the made folder.

# A copy of the archive under way, as "arc" in the run's folder, beside a
# file, a link to it and a link into the archive; "links" holds a link to
# an image of the archive named after the folder that holds the image.
archive=""
archives=0
linked=""     # that image's folder in the copy ("arc" or under it)
with_copy() {
  cp -a "$archive" arc 2>/dev/null || true
  printf x >file.txt
  ln -s file.txt file_link
  ln -s arc into_arc
  if [ -n "$linked" ]; then
    mkdir links
    ln -s "../$linked/$linked_file" "links/$(basename "$linked").dsk"
  fi
  if [ "${#as_user[@]}" -gt 0 ]; then chmod -R a+rwX .; fi
  relock arc
}

# Locks again the unreadable folder of the made archive in its copy $1,
# which the copy or the opening for another user left readable.
relock() {
  if [ -d "$1/locked" ] && [ "$archive" = "$made_arc" ]; then chmod 000 "$1/locked"; fi
}

# Beside the copy, names in an image's folder under out/ that are hard
# links to the images being read.
with_hard_links() {
  with_copy
  mkdir -p out/A
  ln arc/two/B.DSK out/A/HELLO.COM
  ln arc/two/A.DSK out/A/NOTE.TXT
  if [ "${#as_user[@]}" -gt 0 ]; then chmod -R a+rwX out; fi
}

# The first image of the archive (a name the walker takes as an image),
# found in `archive`: sets linked and linked_file.
find_linked() {
  linked="" linked_file=""
  local first
  first=$(cd "$archive" 2>/dev/null && find . -type f \( -iname '*.dsk' -o -iname '*.img' -o -iname '*.raw' \) \
    -print0 2>/dev/null | sort -z | head -z -n 1 | tr -d '\0') || true
  [ -n "$first" ] || return 0
  first=${first#./}
  linked_file=$(basename "$first")
  case $first in
    */*) linked=arc/$(dirname "$first") ;;
    *) linked=arc ;;
  esac
}

# Every archive run over the folder `archive`.
folder_runs() {
  archive=$1
  archives=$((archives + 1))
  same DIR "$archive"
  same DIR "$archive" '*.COM'
  same DELDIR "$archive"
  same DELDIR "$archive" '*.*'
  same MAP "$archive"
  same MAP "$archive" '*.*'
  same CHECK "$archive"
  same CHECK "$archive" '*.TXT'
  same DRAW "$archive" page.html
  same DRAW "$archive" picture.svg
  for text in "" -text; do
    same $text GET "$archive" '*.*' out/
    same $text DELGET "$archive" '*.*' out/here
  done
  same GET "$archive" '*.*'
  same DELGET "$archive" '*.*'
  same GET "$archive" '*.COM' deep/er
  same GET "$archive"

  find_linked
  setup=with_copy
  same DIR arc/
  same GET arc '*.*' file.txt
  same DELGET arc '*.*' file_link
  same GET arc '*.*' arc
  same GET arc '*.*' arc/new/deeper
  same GET arc '*.*' into_arc/x
  same GET arc '*.*' new/../arc/x
  same GET arc '*.*' arc/new/../../arc/x
  from=arc
  same DIR .
  same GET .. '*.*'
  same GET . '*.*' .
  same DELGET . '*.*'
  from=""
  if [ -n "$linked" ]; then
    # Into the folder above the one that holds the file the link leads
    # to, the link's image folder is that folder.
    local above parent climb=links
    above=$(dirname "$linked")
    parent=$above
    while [ "$parent" != . ]; do climb=../$climb parent=$(dirname "$parent"); done
    same GET links '*.*' "$above"
    same DELGET links '*.*' "new/../$above"
    [ "$above" = . ] || from=$above
    same GET "$climb" '*.*'
    from=""
  fi
  setup=""
}

# The folder the script makes, from the discs named.
made=$work/made
made_arc=$made/arc
# Its images are the discs named as images where there are any.
images=()
for disc in "${discs[@]}"; do
  case ${disc,,} in *.dsk | *.img | *.raw) images+=("$disc") ;; esac
done
[ "${#images[@]}" -gt 0 ] || images=("${discs[@]}")
pick() { echo "${images[$(($1 % ${#images[@]}))]}"; }
mkdir -p "$made_arc"/{A/deep,Sides,empty,locked,GAMES,two} "$made/outside/raw" "$made/in"
cp "$(pick 0)" "$made_arc/A.DSK"
cp "$(pick 1)" "$made_arc/A.IMG"
cp "$(pick 2)" "$made_arc/A/deep/Side1.Img"
cp "$(pick 3)" "$made_arc/A/inner.dsk"
cp "$(pick 4)" "$made_arc/Sides/Side2.dsk"
cp "$(pick 5)" "$made_arc/Sides/Side2.raw"
cp "$(pick 6)" "$made_arc/locked/hidden.dsk"
cp "$(pick 7)" "$made/outside/raw/OTHER.img"
printf 'not a disc' >"$made_arc/garbage.RAW"
printf '\377\330\377\340' >"$made_arc/Sides/photo.jpg"
printf 'hi\n' >"$made_arc/notes.txt"
ln -s A "$made_arc/folder_link"
ln -s A/inner.dsk "$made_arc/zlink.dsk"
ln -s nowhere.dsk "$made_arc/dangling.dsk"
ln -s . "$made_arc/loop"
ln -s ../arc "$made_arc/A/back"
ln -s ../outside/raw/OTHER.img "$made_arc/OTHER.DSK"
ln -s ../outside "$made_arc/outside"
# GAMES.DSK holds a file OTHER.DSK; two/ has files GET finds hard links at.
(
  cd "$made/in"
  printf 'hello' >hello.com
  printf 'other' >other.dsk
  printf 'note' >note.txt
  printf 'new' >new.bas
  printf 'one' >one.txt
  "$old" PUT "$refuse/blank.dsk" hello.com hello.dsk
  "$old" PUT hello.dsk other.dsk "$made_arc/GAMES/GAMES.DSK"
  "$old" PUT hello.dsk note.txt note.dsk
  "$old" PUT note.dsk new.bas "$made_arc/two/A.DSK"
  "$old" PUT "$refuse/blank.dsk" one.txt "$made_arc/two/B.DSK"
) >/dev/null
chmod 000 "$made_arc/locked"

named_count=0
# A folder whose files have no image's name (the fuzz corpora's) holds no
# image for an archive run: it is run again as a copy whose files have
# the name ".dsk" added.
for folder in ${folders[@]+"${folders[@]}"}; do
  folder_runs "$folder"
  archive=$folder
  find_linked
  if [ -z "$linked" ]; then
    renamed=$work/named/$((++named_count))-$(basename "$folder")
    mkdir -p "$renamed"
    while IFS= read -r -d '' file; do
      mkdir -p "$renamed/$(dirname "$file")"
      cp "$folder/$file" "$renamed/$file.dsk"
    done < <(cd "$folder" && find . -type f -print0 | sort -z)
    folder_runs "$renamed"
  fi
done
as_user=(${unprivileged[@]+"${unprivileged[@]}"})
folder_runs "$made_arc"
# An archive of no images, and one that cannot be read, named themselves.
same DIR "$made_arc/empty"
same GET "$made_arc/empty" '*.*' out
same CHECK "$made_arc/empty"
same DIR "$made_arc/locked"
same GET "$made_arc/locked" '*.*' out
setup=with_copy
same GET arc/A '*.*' arc/A/deep/..
same GET arc/GAMES '*.*' arc
same DELGET arc/GAMES '*.*' arc/GAMES/..
from=arc
same GET GAMES '*.*'
from=""
setup=with_hard_links
same GET arc/two '*.*' out
same GET arc/two hello.com out
setup=""
as_user=()

same
same -?
same all
same nonsense
for command in MAP COMP COMPARE DIR GET DELDIR DELGET CHECK NEW PUT COPY MERGE DRAW; do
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

echo "same_output: $lines command lines over $count discs and $archives archives, $differing differ"
[ "$differing" -eq 0 ]
