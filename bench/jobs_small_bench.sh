#!/bin/sh
# Concurrent model runs with a fast model: random small fits (one or two
# spectra, one or two templates, one to three free variables, sometimes a
# grid scan first) run with the stand-in model program as it is (a few
# milliseconds a run), each with --jobs 1 and with --jobs N in turn.
# Reports the summed wall times, their ratio, the worst ratio of one fit, and
# whether every fit gave the same output and files with both. With
# "loaded", a second fit (the demo fit, one run after another, again and
# again) runs beside the measured ones all the time. A benchmark, not a
# test: report the machine's load with it.
#
#   bench/jobs_small_bench.sh [build directory] [fits] [N] [quiet|loaded] [seed]
#   (defaults: build 30 4 quiet 1)
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
fits=${2:-30}
n=${3:-4}
mode=${4:-quiet}
seed=${5:-1}
work=$(mktemp -d "${TMPDIR:-/tmp}/voxa_jobs_small.XXXXXX")
busy=
cleanup() {
  [ -n "$busy" ] && kill "$busy" 2> /dev/null && wait "$busy" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
PATH="$build/standins:$PATH"
export PATH

# fit k of the seed: input_voxa, templates and measured spectra in folder $1
make_fit() {
  mkdir -p "$1"
  awk -v seed="$seed" -v k="$2" -v dir="$1" '
    function lor(e, c, h, w) { return h / (1 + ((e - c) / w) ^ 2) }
    function pick(lo, hi) { return lo + (hi - lo) * rand() }
    BEGIN {
      srand(seed * 1000 + k)
      nspec = 1 + int(2 * rand())
      ntempl = 1 + int(2 * rand())
      print "# main line\npeak $E1  $H1  $W1 " > (dir "/t1.inp")
      print "# second line\npeak $E2  $H2  $W2 \nbackground 0.05" > (dir "/t2.inp")
      f = dir "/input_voxa"
      for (s = 1; s <= nspec; ++s) {
        printf "spectrum 2  0.0  0.0  XASR  exp%d.dat\n", s > f
        if (ntempl == 1 || s == 1 || rand() < 0.5) printf "model  1.0  t1.inp\n" > f
        if (ntempl == 2) printf "model  0.5  t2.inp\n" > f
        e0 = 694 + int(3 * rand())
        for (j = 0; j < 41; ++j) {
          e = e0 + 0.5 * j
          y = 0.1 + lor(e, 705.2, 1.0, 1.1) + (ntempl == 2 ? 0.5 * lor(e, 708.1, 0.45, 0.9) : 0)
          printf "%.3f %.6f\n", e, y * (1 + 0.01 * sin(7.3 * j + s)) > (dir "/exp" s ".dat")
        }
      }
      # the symbols with their soft and hard ranges and a true value
      split("W1 E1 H2 W2 H1 E2", name)
      split("0.5 703.5 0.1 0.4 0.5 707", lo)
      split("2.5 707 1.0 2.0 1.5 709.5", hi)
      split("0.1 702 0.05 0.1 0.1 706", lob)
      split("4.0 708 1.5 3.0 2.0 710", hib)
      split("1.2 705.0 0.4 1.0 1.0 708.0", val)
      nvar = 1 + int(3 * rand())
      scan = rand() < 0.25
      for (i = 1; i <= 6; ++i) {
        free = i <= nvar && (ntempl == 2 || name[i] !~ /2$/)
        if (free && i == 1 && scan) {
          printf "variable %-4s -4  %.2f  %.2f  %.2f  %.2f\n", name[i], lo[i], lob[i], hi[i], hib[i] > f
        } else if (free) {
          printf "variable %-4s %.3f  %.2f  %.2f  %.2f  %.2f\n", name[i], pick(lo[i], hi[i]),
                 lo[i], lob[i], hi[i], hib[i] > f
        } else {
          printf "constant %-4s %s\n", name[i], val[i] > f
        }
      }
    }'
}

now() { date +%s.%N; }

# runs the fit in folder $1 with --jobs $2; its wall time
run_fit() {
  t0=$(now)
  (cd "$1" && "$build/bin/voxa" --jobs "$2" > ../"$(basename "$1")".out 2> ../"$(basename "$1")".err) || true
  t1=$(now)
  echo "$t1 - $t0" | bc -l
}

if [ "$mode" = loaded ]; then
  mkdir "$work/beside"
  (
    while :; do
      rm -rf "$work/beside/fit"
      mkdir "$work/beside/fit"
      cp "$here/../examples/demo"/input_voxa "$here/../examples/demo"/*.tmpl \
         "$here/../examples/demo"/*.dat "$work/beside/fit"
      (cd "$work/beside/fit" && "$build/bin/voxa" > /dev/null 2>&1) || true
    done
  ) &
  busy=$!
fi

echo "random small fits: $fits, seed $seed, --jobs 1 against --jobs $n, $mode;" \
  "load before: $(uptime | sed 's/.*load/load/')"
total1=0
totaln=0
worst=0
worst_fit=
differ=0
k=0
while [ "$k" -lt "$fits" ]; do
  k=$((k + 1))
  make_fit "$work/a$k" "$k"
  cp -r "$work/a$k" "$work/b$k"
  # the order alternates, so that a change of load falls on both alike
  if [ $((k % 2)) = 1 ]; then
    w1=$(run_fit "$work/a$k" 1)
    wn=$(run_fit "$work/b$k" "$n")
  else
    wn=$(run_fit "$work/b$k" "$n")
    w1=$(run_fit "$work/a$k" 1)
  fi
  total1=$(echo "$total1 + $w1" | bc -l)
  totaln=$(echo "$totaln + $wn" | bc -l)
  r=$(echo "$wn / $w1" | bc -l)
  if [ "$(echo "$r > $worst" | bc -l)" = 1 ]; then
    worst=$r
    worst_fit=$k
  fi
  if ! cmp -s "$work/a$k.out" "$work/b$k.out" || ! cmp -s "$work/a$k.err" "$work/b$k.err" \
     || ! diff -r "$work/a$k" "$work/b$k" > /dev/null; then
    differ=$((differ + 1))
    echo "fit $k: output or files differ"
  fi
  rm -rf "$work/a$k" "$work/b$k"
done
printf 'wall --jobs 1: %.2f s, --jobs %s: %.2f s, ratio %.3f; worst fit %s: ratio %.3f; fits that differ: %s\n' \
  "$total1" "$n" "$totaln" "$(echo "$totaln / $total1" | bc -l)" "$worst_fit" "$worst" "$differ"
echo "load after: $(uptime | sed 's/.*load/load/')"
