# Package installation for the project's scripts (Debian 12, as root).
# Source it, then: install_packages [apt-get option ...] package ...
#
# Only packages that are not installed yet are fetched; the package lists are
# refreshed once per script before the first install. Server packages must not
# start their own services here (scripts/localdb runs its own server in a
# scratch directory), so a policy-rc.d that refuses every start is put in
# place for the install when the machine has none, and only that one is
# removed again, whether the install succeeds or not. A policy-rc.d the
# machine already had is left as it is.

packages_policy_rc=${FEEDBRIDGE_POLICY_RC:-/usr/sbin/policy-rc.d}
packages_updated=

# Prints the packages among the arguments that are not installed.
missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

install_packages() {
  local options=() missing=() p
  while [ $# -gt 0 ] && [ "${1#-}" != "$1" ]; do
    options+=("$1")
    shift
  done
  while read -r p; do
    [ -n "$p" ] && missing+=("$p")
  done < <(missing_packages "$@")
  [ ${#missing[@]} -eq 0 ] && return 0

  printf 'installing %s\n' "${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  if [ -z "$packages_updated" ]; then
    apt-get update -qq || return
    packages_updated=1
  fi
  local added= status=0 previous_trap
  previous_trap=$(trap -p EXIT)
  if [ ! -e "$packages_policy_rc" ]; then
    printf '#!/bin/sh\nexit 101\n' >"$packages_policy_rc" && chmod +x "$packages_policy_rc" || return
    added=1
    # Also when the script is interrupted during the install.
    trap 'rm -f "$packages_policy_rc"' EXIT
  fi
  apt-get install -y -qq "${options[@]}" "${missing[@]}" >/dev/null || status=$?
  if [ -n "$added" ]; then
    rm -f "$packages_policy_rc"
    if [ -n "$previous_trap" ]; then eval "$previous_trap"; else trap - EXIT; fi
  fi
  return "$status"
}
