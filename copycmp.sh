#!/bin/bash
# usage: copycmp.sh OLD NEW DISC...
old=$1 new=$2; shift 2; bad=0
for d in "$@"; do for raw in "" "-raw"; do
  for k in old new; do rm -rf /tmp/pw/cc-$k; mkdir /tmp/pw/cc-$k; b=${!k}
    (cd /tmp/pw/cc-$k && $b $raw COPY "$d" out.img > stdout 2>stderr; echo $? > rc; $b PUT "$d" /tmp/pw/putsrc put.img > pstdout 2>pstderr; echo $? > prc); done
  diff -r /tmp/pw/cc-old /tmp/pw/cc-new >/dev/null || { echo "DIFF $raw $d"; bad=1; }
done; done; exit $bad
