#!/usr/bin/env bash
# Every C and C++ source file of the tree is named in a CMakeLists.txt:
# the build lists its sources rather than finding them by pattern, so a
# new file that is not listed would silently not be built (a test file not
# listed is a test that never runs). Fails naming every such file.
set -euo pipefail
cd "$(dirname "$0")/.."

# The benchmark's floor is a C program its script compiles on its own, so
# that it shares no code or flags with korlix.
lists=$(git ls-files -- 'CMakeLists.txt' '*/CMakeLists.txt' '*.cmake' 'bench/run.sh')
missing=0
while IFS= read -r file; do
  name=$(basename "$file")
  # A source is listed by its file name, with its folder or without.
  if ! grep -q -w -F -- "$name" $lists; then
    echo "sources: $file is named in no CMakeLists.txt"
    missing=$((missing + 1))
  fi
done < <(git ls-files --cached --others --exclude-standard -- '*.cc' '*.c')

if [ "$missing" -ne 0 ]; then
  echo "sources: $missing file(s) are not built"
  exit 1
fi
echo "sources: every source file is listed in the build"
