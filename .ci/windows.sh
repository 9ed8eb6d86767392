#!/usr/bin/env bash
# The Windows build: cross-compiles korlix.exe with mingw-w64 and runs the
# Linux end-to-end test executable against it under wine. The tests whose
# expectations hold on POSIX systems only skip themselves, saying why; those
# of Windows' own path rules (tests/e2e/windows_test.cc) run only here.
#
#   bash .ci/windows.sh [HOST_BUILD]
#
# HOST_BUILD is a Linux build folder whose tests/e2e_tests is used; without
# it the script builds its own (build-windows-host). korlix.exe is built in
# build-windows.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/lib.sh
step_prefix="windows: "
ensure_packages g++ cmake libgtest-dev file g++-mingw-w64-x86-64 wine64 nlohmann-json3-dev

host_build=${1:-build-windows-host}
win_build=build-windows

step "Linux end-to-end tests ($host_build)"
if [ $# -eq 0 ]; then
  cmake -S . -B "$host_build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$host_build" -j "$jobs" --target e2e_tests
e2e_tests=$host_build/tests/e2e_tests

step "cross build of korlix.exe ($win_build)"
cmake -S . -B "$win_build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
cmake --build "$win_build" -j "$jobs" --target korlix
exe=$PWD/$win_build/korlix.exe
file "$exe" | grep -q 'PE32+ executable (console) x86-64' || { file "$exe"; exit 1; }
# A single file: the C++ runtime is linked in, only system DLLs are imported.
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
echo "korlix.exe imports: $(echo $imports)"
if echo "$imports" | grep -qiE '^lib|stdc\+\+|gcc|pthread'; then
  echo "korlix.exe needs DLLs of the compiler's runtime" >&2
  exit 1
fi

step "wine"
wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
export WINEDEBUG=-all
# wine gives a program the command line and the Linux file names in the
# locale's character set; the tests name files in UTF-8.
export LC_ALL=C.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer
# A fresh prefix, and wine's server folder beside it (wine puts that in
# TMPDIR), both removed at the end.
wine_work=$(mktemp -d "${TMPDIR:-/tmp}/korlix-wine.XXXXXX")
export WINEPREFIX=$wine_work/prefix TMPDIR=$wine_work
mkdir "$WINEPREFIX"
unset DISPLAY WAYLAND_DISPLAY
stop_wine() {
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -w 2>/dev/null || true
  rm -rf "$wine_work"
}
trap stop_wine EXIT
# One persistent server for the whole run: without it every korlix.exe
# start would bring a new server up and take seconds instead of
# milliseconds.
"$wineserver" -p
timeout 300 "$wine" wineboot --init </dev/null >/dev/null 2>&1
banner=$(timeout 60 "$wine" "$exe" </dev/null | head -1 || true)
printf 'korlix.exe prints: %q\n' "$banner"
[ "$banner" = "KORLIX: Einstein Disc Image Manipulator V1.00" ] || {
  echo "korlix.exe does not start under wine, or ends its lines other than in \\n" >&2
  exit 1
}

step "end-to-end tests against korlix.exe"
KORLIX_BINARY=$exe KORLIX_WRAPPER=$wine "$e2e_tests" --gtest_brief=1 </dev/null
