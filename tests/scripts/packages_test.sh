#!/usr/bin/env bash
# Checks scripts/lib/packages.sh with stand-ins for apt-get and dpkg-query:
# what is installed, in which order, and what becomes of policy-rc.d, on a
# machine that has one and on a machine that has none.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Stand-ins: dpkg-query knows the packages listed in $work/installed;
# apt-get records its calls (with the policy-rc.d seen during an install)
# and fails an install when $work/install-fails exists.
mkdir -p "$work/bin"
cat >"$work/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
pkg=${*: -1}
grep -qx "$pkg" "$STUB_DIR/installed" 2>/dev/null && printf 'install ok installed' && exit 0
exit 1
STUB
cat >"$work/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "apt-get $*" >>"$STUB_DIR/calls"
if [ "${1:-}" != update ] && [[ " $* " == *" install "* ]]; then
  if [ -e "$FEEDBRIDGE_POLICY_RC" ]; then
    echo "policy: $(tail -n 1 "$FEEDBRIDGE_POLICY_RC")" >>"$STUB_DIR/calls"
  else
    echo "policy: none" >>"$STUB_DIR/calls"
  fi
  [ -e "$STUB_DIR/install-fails" ] && exit 100
fi
exit 0
STUB
chmod +x "$work/bin/"*

# Runs install_packages in a fresh shell as a script of ours would, under
# set -euo pipefail with an EXIT trap of its own; prints its exit status.
run() {
  rm -f "$work/calls"
  PATH="$work/bin:$PATH" STUB_DIR="$work" FEEDBRIDGE_POLICY_RC="$work/policy-rc.d" \
    bash -c 'set -euo pipefail
      trap "echo own-trap >>\"$STUB_DIR/calls\"" EXIT
      . "$1/scripts/lib/packages.sh"
      install_packages "${@:2}"
      install_packages "${@:2}"' _ "$root" "$@" >/dev/null 2>&1
  echo $?
}

calls() { cat "$work/calls" 2>/dev/null; }

# Everything installed: no apt-get at all.
printf 'cmake\nvalgrind\n' >"$work/installed"
[ "$(run cmake valgrind)" = 0 ] || fail "installed packages: non-zero status"
[ "$(calls)" = own-trap ] || fail "installed packages: unexpected calls: $(calls)"

# A machine without policy-rc.d: the lists are updated once per script,
# before the first install; only the missing packages are installed, with a
# policy that refuses service starts; it is gone afterwards, and the script's
# own trap still runs.
rm -f "$work/policy-rc.d"
[ "$(run --no-install-recommends cmake wine64 valgrind)" = 0 ] || fail "no policy-rc.d: non-zero status"
expected="apt-get update -qq
apt-get install -y -qq --no-install-recommends wine64
policy: exit 101
apt-get install -y -qq --no-install-recommends wine64
policy: exit 101
own-trap"
# (the stand-in never marks wine64 installed, so the second call installs
# again; a real second call finds it installed)
[ "$(calls)" = "$expected" ] || fail "no policy-rc.d: calls were: $(calls)"
[ ! -e "$work/policy-rc.d" ] || fail "no policy-rc.d: the one put in place was left behind"

# A machine that has one (as fresh images do): kept, unchanged.
printf '#!/bin/sh\nexit 0\n' >"$work/policy-rc.d"
[ "$(run wine64)" = 0 ] || fail "existing policy-rc.d: non-zero status"
[ "$(calls | grep -c '^policy: exit 0$')" = 2 ] || fail "existing policy-rc.d: not the machine's during install: $(calls)"
[ "$(cat "$work/policy-rc.d")" = "$(printf '#!/bin/sh\nexit 0')" ] ||
  fail "existing policy-rc.d: changed or removed"

# A failed install fails the script and still removes what it added.
rm -f "$work/policy-rc.d"
touch "$work/install-fails"
[ "$(run wine64)" != 0 ] || fail "failed install: zero status"
[ ! -e "$work/policy-rc.d" ] || fail "failed install: policy-rc.d left behind"
calls | grep -q own-trap || fail "failed install: the script's own trap did not run"
rm -f "$work/install-fails"

if [ "$failures" -eq 0 ]; then
  echo "packages_test: all cases passed"
else
  exit 1
fi
