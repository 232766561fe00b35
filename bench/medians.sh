#!/bin/sh
# Runs fit_cost and gn_straight_bench three times each (or RUNS times) and
# prints every run and the median of each figure, with the machine's load
# before and after, so that one command gives the whole table:
#
#   bench/medians.sh [build folder]        (default: build)
#
# The build folder must have been configured with -DVOXA_BENCH=ON; the
# programs are built first.
set -eu
build=${1:-build}
runs=${RUNS:-3}
cmake --build "$build" -j2 --target fit_cost gn_straight_bench >/dev/null
log=$(mktemp)
trap 'rm -f "$log"' EXIT
echo "load before: $(uptime)"
i=1
while [ "$i" -le "$runs" ]; do
  "$build/bin/fit_cost" | tee -a "$log"
  "$build/bin/gn_straight_bench" | tee -a "$log"
  i=$((i + 1))
done
echo "load after: $(uptime)"
# median of the values in column $2 of the lines matching $1
median() {
  grep -- "$1" "$log" | sed -n "s|$2|\1|p" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'
}
for points in 200 20000; do
  m=" *$points points"
  echo "median of $runs, fit_cost $points points:" \
    "$(median "^$m" '.*voxa.s own CPU [ 0-9.]* s = *\([0-9.]*\)%.*')% of wall," \
    "$(median "^$m" '.*(\([0-9.]*\) ms per evaluation).*') ms of voxa per evaluation," \
    "$(median "^$m" '.*= *\([0-9.]*\) evaluations/s.*') evaluations/s"
done
echo "median of $runs, gn_straight_bench: $(median '^gn_straight' '.*: \([0-9.]*\) ms per call.*') ms per call"
