#!/usr/bin/env bash
# Every tracked file and folder at the top of the tree (dot-files aside) is
# named in README's section "How the code is laid out", as `name` for a
# file or `name/` for a folder: a newcomer finds there what each one holds,
# and a file committed by mistake (a scratch script, a folder of test
# output) fails here instead of staying unnoticed. Lists every one missing.
set -euo pipefail
cd "$(dirname "$0")/.."

heading='## How the code is laid out'
layout=$(awk -v heading="$heading" '
  $0 == heading { inside = 1; next }
  inside && /^## / { exit }
  inside { print }' README.md)
if [ -z "$layout" ]; then
  echo "README.md has no section \"$heading\"" >&2
  exit 1
fi

# Each top-level entry once: a folder as `name/`, a file as `name`.
missing=0
while IFS= read -r entry; do
  case $entry in .*) continue ;; esac
  if ! grep -qF -- "\`$entry\`" <<<"$layout"; then
    echo "README.md's layout section does not name \`$entry\`" >&2
    missing=1
  fi
done < <(git -c core.quotepath=off ls-files | sed 's|/.*|/|' | sort -u)
[ "$missing" -eq 0 ] || exit 1
echo "every file and folder at the top of the tree is named in README's layout"
