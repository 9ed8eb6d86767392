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
