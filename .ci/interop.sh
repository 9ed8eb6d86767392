#!/usr/bin/env bash
# Installs the independent disc tools that the interop suite and the
# real-disc suite check KORLIX against: cpmtools (mkfs.cpm, cpmcp, cpmls,
# cpmrm, cpmchattr) and libdsk's dsktrans. Only what is missing is
# installed; without the tools those tests skip and say why.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive

missing=()
command -v mkfs.cpm >/dev/null 2>&1 && command -v cpmchattr >/dev/null 2>&1 || missing+=(cpmtools)
command -v dsktrans >/dev/null 2>&1 || missing+=(libdsk-utils)

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing ${missing[*]}"
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
fi

for tool in mkfs.cpm cpmcp cpmls cpmrm cpmchattr dsktrans; do
  command -v "$tool" >/dev/null 2>&1 || { echo "interop: $tool is still missing" >&2; exit 1; }
done
echo "interop tools: cpmtools $(dpkg-query -W -f='${Version}' cpmtools 2>/dev/null || echo '?'), libdsk-utils $(dpkg-query -W -f='${Version}' libdsk-utils 2>/dev/null || echo '?')"
