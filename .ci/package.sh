#!/usr/bin/env bash
# The Debian package: checks the man page, builds korlix_<version>_<arch>.deb
# with CPack, checks it with lintian (no error, no warning), installs it with
# dpkg, runs korlix and man from the installed package and removes the
# package again.
#
#   bash .ci/package.sh [BUILD]
#
# BUILD is a configured build folder to package; without it the script
# makes its own release build in build-package.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/lib.sh
step_prefix="package: "
# dpkg-dev and file: dpkg-shlibdeps, which works out the package's Depends.
ensure_packages g++ cmake nlohmann-json3-dev dpkg-dev file man-db mandoc groff-base lintian

step "man page lint"
lint=$(mandoc -Tlint docs/korlix.1 2>&1 || true)
lint+=$(groff -ww -z -man docs/korlix.1 2>&1 || true)
if [ -n "$lint" ]; then
  printf '%s\n' "$lint"
  exit 1
fi
echo "mandoc -Tlint and groff -ww: no messages"

build=$(realpath -m "${1:-build-package}")
if [ $# -eq 0 ]; then
  step "release build ($build)"
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORLIX_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j "$jobs" --target korlix

step "cpack"
out=$build/package
rm -rf "$out"
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb=$out/korlix_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "no $deb; cpack made: $(ls "$out")" >&2; exit 1; }
dpkg-deb --field "$deb" Package Version Architecture Maintainer Depends
contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
for file in ./usr/bin/korlix ./usr/share/man/man1/korlix.1.gz \
            ./usr/share/doc/korlix/copyright ./usr/share/doc/korlix/changelog.gz \
            ./usr/share/doc/korlix/json.md ./usr/share/doc/korlix/korlix.schema.json; do
  grep -qx "$file" <<<"$contents" || { echo "the package lacks $file" >&2; exit 1; }
done

# Debian's own checks of a package: any error (E:) or warning (W:) fails
# the step; an override must say in the package why it is there. Info tags
# and the overridden tags (O:, which count towards lintian's own status) are
# printed too. The line on standard error about running as root is not a
# finding.
step "lintian"
status=0
findings=$(lintian --display-info --show-overrides "$deb" 2>&1) || status=$?
printf '%s\n' "$findings"
if [ "$status" -ne 0 ] && [ "$status" -ne 2 ]; then
  echo "lintian could not check the package (status $status)" >&2
  exit 1
fi
if grep -q '^[EW]: ' <<<"$findings"; then
  echo "lintian: errors or warnings above" >&2
  exit 1
fi
echo "lintian: no errors, no warnings"

step "dpkg -i"
remove_package() { dpkg -r korlix >/dev/null 2>&1 || true; }
trap remove_package EXIT
# Some minimal images keep dpkg from installing man pages; this one is the
# package's point.
dpkg --path-include='/usr/share/man/man1/korlix.1*' -i "$deb"

step "installed korlix"
[ "$(dpkg -S /usr/bin/korlix)" = "korlix: /usr/bin/korlix" ]
status=0
help=$(/usr/bin/korlix all </dev/null) || status=$?
# The full help ends with a status of 1, as every help screen does.
[ "$status" -eq 1 ] || { echo "korlix all: status $status" >&2; exit 1; }
[ "$(head -1 <<<"$help")" = "KORLIX: Einstein Disc Image Manipulator V1.00" ]
grep -q '^Below is detailed help information for all the commands available' <<<"$help"
echo "korlix all: $(wc -l <<<"$help") lines, status 1"
page=$(man -w korlix)
echo "man -w korlix: $page"
[ "$page" = /usr/share/man/man1/korlix.1.gz ]
rendered=$(MANWIDTH=80 man korlix)
grep -q '^EXIT STATUS' <<<"$rendered"

step "dpkg -r"
dpkg -r korlix
trap - EXIT
for file in /usr/bin/korlix /usr/share/man/man1/korlix.1.gz /usr/share/doc/korlix \
            /usr/share/lintian/overrides/korlix; do
  [ ! -e "$file" ] || { echo "$file left behind after dpkg -r" >&2; exit 1; }
done
echo "package built, installed, run and removed: $(basename "$deb")"
