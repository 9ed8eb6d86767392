#!/usr/bin/env bash
# Installs the independent disc tools that the interop suite and the
# real-disc suite check KORLIX against: cpmtools (mkfs.cpm, cpmcp, cpmls,
# cpmrm, cpmchattr) and libdsk's dsktrans. Only what is missing is
# installed; without the tools those tests skip and say why.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/lib.sh
step_prefix="interop: "
ensure_packages cpmtools libdsk-utils

for tool in mkfs.cpm cpmcp cpmls cpmrm cpmchattr dsktrans; do
  command -v "$tool" >/dev/null 2>&1 || { echo "interop: $tool is still missing" >&2; exit 1; }
done
echo "interop tools: cpmtools $(dpkg-query -W -f='${Version}' cpmtools), libdsk-utils $(dpkg-query -W -f='${Version}' libdsk-utils)"
