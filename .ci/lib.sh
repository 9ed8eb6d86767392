# Shared by the CI scripts (sourced, from the repository's top folder):
# step headings, and installing the Debian packages a step needs.
export DEBIAN_FRONTEND=noninteractive
jobs=$(nproc)

# A heading for each step; a script sets step_prefix to name itself.
step() { printf '\n=== %s%s (%s)\n' "${step_prefix:-}" "$1" "$(date +%H:%M:%S)"; }

# Installs the named packages that are not installed yet.
ensure_packages() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    step "installing ${missing[*]}"
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}

# Prints the set-up command that README.md keeps between the markers
# <!-- setup:NAME --> and <!-- /setup:NAME -->: the lines of the fenced
# block there, without the fence. Fails when the markers or the command are
# missing, so that CI never runs a copy of its own.
readme_command() {
  local name=$1 text
  text=$(awk -v first="<!-- setup:$name -->" -v last="<!-- /setup:$name -->" '
    $0 == first { inside = 1; next }
    $0 == last { inside = 0; next }
    inside && !/^```/ { print }' README.md)
  if [ -z "$text" ]; then
    echo "README.md has no set-up command between <!-- setup:$name --> and <!-- /setup:$name -->" >&2
    return 1
  fi
  printf '%s\n' "$text"
}
