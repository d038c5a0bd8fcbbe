#!/usr/bin/env bash
# The set-up's decisions, without real users or a real apt: each case sources setup.sh in a
# subshell with `id` reporting a chosen uid, a PATH whose apt-get (and sudo, where the case has
# one) only record how they were called, and a fixed list of missing packages.
#   setup_test.sh <path of scripts/setup.sh>
set -uo pipefail
setup=$1
[ -f "$setup" ] || { echo "no set-up script at '$setup'"; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# Makes $work/<name>/bin with recording apt-get and, if asked, sudo; env is the real one, since
# the set-up runs apt-get through it as root.
make_bin() {
  local bin=$work/$1/bin
  mkdir -p "$bin"
  ln -s "$(command -v env)" "$bin/env"
  printf '#!/bin/sh\necho "apt-get $*" >>"%s/calls"\n' "$work/$1" >"$bin/apt-get"
  chmod +x "$bin/apt-get"
  if [ "$2" = with-sudo ]; then
    # Records itself, then runs the command as env would, so apt-get records too.
    printf '#!/bin/sh\necho "sudo $*" >>"%s/calls"\nexec env "$@"\n' "$work/$1" >"$bin/sudo"
    chmod +x "$bin/sudo"
  fi
}

# run_case NAME UID with-sudo|no-sudo "MISSING PACKAGES": runs the set-up; leaves its status in
# $work/NAME/status, its output (both streams) in $work/NAME/out, and what it ran in
# $work/NAME/calls.
run_case() {
  local name=$1 uid=$2 sudo=$3 fake_missing=$4
  make_bin "$name" "$sudo"
  : >"$work/$name/calls"
  # shellcheck disable=SC2317  # id and caromel_missing_packages are called by the set-up
  (
    PATH=$work/$name/bin
    # shellcheck source=/dev/null
    source "$setup"
    id() { [ "$1" = -u ] && echo "$uid"; }
    caromel_missing_packages() {
      local p
      for p in $fake_missing; do echo "$p"; done
    }
    caromel_install_missing
  ) >"$work/$name/out" 2>&1
  echo $? >"$work/$name/status"
}

fail() {
  echo "FAIL $1: $2"
  echo "  output:"; sed 's/^/    /' "$work/$1/out"
  echo "  ran:"; sed 's/^/    /' "$work/$1/calls"
  failures=$((failures + 1))
}

expect_status() {  # NAME zero|nonzero
  local status
  status=$(cat "$work/$1/status")
  case $2 in
    zero) [ "$status" -eq 0 ] || fail "$1" "status $status, expected 0" ;;
    nonzero) [ "$status" -ne 0 ] || fail "$1" "status 0, expected a failure" ;;
  esac
}

expect_output() {  # NAME LINE: the output holds LINE as a whole line
  grep -qxF -- "$2" "$work/$1/out" || fail "$1" "no line '$2'"
}

expect_no_output() {
  [ ! -s "$work/$1/out" ] || fail "$1" "printed something"
}

expect_calls() {  # NAME EXPECTED-CALLS (one a line)
  [ "$(cat "$work/$1/calls")" = "$2" ] || fail "$1" "ran something else than: $2"
}

# Not root, no sudo (a minimal Debian): the line for root, and nothing tried.
run_case user-without-sudo 1000 no-sudo "cmake libgtest-dev xvfb"
expect_status user-without-sudo nonzero
expect_output user-without-sudo \
  "  apt-get update && apt-get install -y --no-install-recommends cmake libgtest-dev xvfb"
expect_calls user-without-sudo ""
[ "$(wc -l <"$work/user-without-sudo/out")" -eq 2 ] ||
  fail user-without-sudo "expected one line of explanation and the command"

# Nothing missing: silent and successful, whoever runs it.
for uid in 0 1000; do
  run_case "nothing-missing-uid-$uid" "$uid" no-sudo ""
  expect_status "nothing-missing-uid-$uid" zero
  expect_no_output "nothing-missing-uid-$uid"
  expect_calls "nothing-missing-uid-$uid" ""
done

# Root installs directly; a user with sudo through sudo; both exactly the missing packages.
run_case root 0 with-sudo "cmake xvfb"
expect_status root zero
expect_calls root "$(printf '%s\n%s' "apt-get update -q" \
  "apt-get install -y -q --no-install-recommends cmake xvfb")"

run_case user-with-sudo 1000 with-sudo "cmake xvfb"
expect_status user-with-sudo zero
expect_calls user-with-sudo "$(printf '%s\n%s\n%s\n%s' \
  "sudo DEBIAN_FRONTEND=noninteractive apt-get update -q" "apt-get update -q" \
  "sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends cmake xvfb" \
  "apt-get install -y -q --no-install-recommends cmake xvfb")"

[ "$failures" -eq 0 ] && echo "all set-up cases passed"
[ "$failures" -eq 0 ]
