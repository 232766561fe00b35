#!/bin/sh
# Runs fit_cost and gn_straight_bench three times each (or RUNS times) and
# prints every run and the median of each figure, with the machine's load
# before and after, so that one command gives the whole table:
#
#   bench/medians.sh [build folder]...        (default: build)
#
# With several build folders (a build of an earlier commit beside the
# current one, say), each round runs every folder's programs in turn, so
# that a change in the machine's load falls on all of them alike, and the
# medians are given per folder.
# Each build folder must have been configured with -DVOXA_BENCH=ON; the
# programs are built first.
set -eu
[ "$#" -gt 0 ] || set -- build
runs=${RUNS:-3}
for build in "$@"; do
  cmake --build "$build" -j2 --target fit_cost gn_straight_bench >/dev/null
done
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
echo "load before: $(uptime)"
i=1
while [ "$i" -le "$runs" ]; do
  n=0
  for build in "$@"; do
    n=$((n + 1))
    echo "[$build]"
    "$build/bin/fit_cost" | tee -a "$logs/$n"
    "$build/bin/gn_straight_bench" | tee -a "$logs/$n"
  done
  i=$((i + 1))
done
echo "load after: $(uptime)"
# median of the values in column $3 of the lines of log $1 matching $2
median() {
  grep -- "$2" "$1" | sed -n "s|$3|\1|p" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'
}
n=0
for build in "$@"; do
  n=$((n + 1))
  log="$logs/$n"
  echo "[$build]"
  for points in 200 20000; do
    m=" *$points points"
    echo "median of $runs, fit_cost $points points:" \
      "$(median "$log" "^$m" '.*voxa.s own CPU [ 0-9.]* s = *\([0-9.]*\)%.*')% of wall," \
      "$(median "$log" "^$m" '.*(\([0-9.]*\) ms per evaluation).*') ms of voxa per evaluation," \
      "$(median "$log" "^$m" '.*= *\([0-9.]*\) evaluations/s.*') evaluations/s"
  done
  echo "median of $runs, gn_straight_bench: $(median "$log" '^gn_straight' '.*: \([0-9.]*\) ms per call.*') ms per call"
done
