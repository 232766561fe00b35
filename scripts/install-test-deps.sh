#!/bin/sh
# Installs the Debian packages that the test suite needs and that this
# machine lacks: the build tools, GoogleTest, muParser (the expressions of
# derived entries), Ghostscript (the summary sheet is rendered), clang with
# its libFuzzer runtime (the fuzz runs), GNU
# parallel and clang-format (the layout check), Slurm and munge (the cluster
# tests run a one-node Slurm, scripts/local-slurm.sh). Runs apt-get as root, or
# through sudo; where it cannot install, it names the missing packages and
# exits 1. `make test` and `.ci/run` run it first, so that no test is ever
# skipped for a missing tool.
#   scripts/install-test-deps.sh          install what is missing
#   scripts/install-test-deps.sh --list   print the packages, one a line
set -e

packages="cmake g++ make libgtest-dev libmuparser-dev ghostscript clang libclang-rt-14-dev parallel clang-format slurm-wlm munge"

if [ "$1" = "--list" ]; then
  printf '%s\n' $packages
  exit 0
fi

if ! command -v dpkg-query > /dev/null 2>&1; then
  echo "install-test-deps: no dpkg here, so nothing is checked; the tests need the Debian packages:" >&2
  echo "  $packages" >&2
  exit 0
fi

missing=""
for pkg in $packages; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2> /dev/null || true)
  [ "$status" = "install ok installed" ] || missing="$missing $pkg"
done
[ -n "$missing" ] || exit 0

cannot() {
  echo "install-test-deps: $1; install these packages and run again:" >&2
  echo " $missing" >&2
  exit 1
}

if [ "$(id -u)" = 0 ]; then
  as_root=""
elif command -v sudo > /dev/null 2>&1; then
  # without a terminal to ask for a password, sudo must not wait for one
  if [ -t 0 ]; then as_root="sudo"; else as_root="sudo -n"; fi
else
  cannot "not root and no sudo"
fi
command -v apt-get > /dev/null 2>&1 || cannot "no apt-get"

echo "install-test-deps: installing$missing"
$as_root apt-get update -q || cannot "apt-get update failed"
# shellcheck disable=SC2086 # one word per package
$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing ||
  cannot "apt-get install failed"
