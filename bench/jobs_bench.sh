#!/bin/sh
# Concurrent model runs on the demo fit: the same fit with --jobs N for each
# N given, against a model program that waits before it computes (a wrapper
# around the stand-in, as a slow real model would), reporting wall time,
# model runs made, distinct inputs among them, results reused and runs
# wasted by work ahead of need, and whether the output equals that of the
# first N. A benchmark, not a test: run it on a quiet machine.
#
#   bench/jobs_bench.sh [build directory] [seconds per model run] [N ...]
#   (defaults: build 0.2 1 2 4 8)
#
# Model runs are counted by the wrapper; reused and wasted come from the
# counts that voxa appends to the file named by VOXA_JOBS_REPORT at the end
# of a run with N above 1 (with N = 1 every repeated input is run again, so
# reused is runs made minus distinct inputs).
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
delay=${2:-0.2}
[ $# -ge 2 ] && shift 2 || shift $#
jobs=${*:-1 2 4 8}
demo=$here/../examples/demo
work=$(mktemp -d "${TMPDIR:-/tmp}/voxa_jobs_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir "$work/bin"
cat > "$work/bin/kelvor" <<WRAPPER
#!/bin/sh
sleep $delay
cksum < INPUT >> "\$VOXA_BENCH_RUNS"
exec "$build/standins/kelvor"
WRAPPER
chmod +x "$work/bin/kelvor"

now() { date +%s.%N; }
echo "demo fit, model run delay ${delay} s, load: $(uptime | sed 's/.*load/load/')"
printf '%4s %9s %7s %6s %9s %7s %7s  %s\n' N wall_s ratio runs distinct reused wasted output
first_wall=
first_dir=
for n in $jobs; do
  d="$work/fit$n"
  mkdir "$d"
  cp "$demo/input_voxa" "$demo"/*.tmpl "$demo"/*.dat "$d"
  t0=$(now)
  (cd "$d" && VOXA_BENCH_RUNS="$work/runs$n" VOXA_JOBS_REPORT="$work/report$n" \
     PATH="$work/bin:$build/standins:$PATH" "$build/bin/voxa" --jobs "$n" > "$work/out$n" 2> "$work/err$n")
  t1=$(now)
  wall=$(echo "$t1 - $t0" | bc -l)
  [ -z "$first_wall" ] && first_wall=$wall
  runs=$(wc -l < "$work/runs$n")
  distinct=$(sort -u "$work/runs$n" | wc -l)
  if [ -s "$work/report$n" ]; then
    reused=$(awk '{ print $8 }' "$work/report$n")
    wasted=$(awk '{ print $10 }' "$work/report$n")
  else
    reused=$((runs - distinct))
    wasted=0
  fi
  if [ -z "$first_dir" ]; then
    first_dir=$n
    same=reference
  elif cmp -s "$work/out$first_dir" "$work/out$n" && cmp -s "$work/err$first_dir" "$work/err$n" \
       && diff -r "$work/fit$first_dir" "$d" > /dev/null; then
    same=identical
  else
    same=DIFFERS
  fi
  printf '%4s %9.2f %7.3f %6s %9s %7s %7s  %s\n' "$n" "$wall" "$(echo "$wall / $first_wall" | bc -l)" \
    "$runs" "$distinct" "$reused" "$wasted" "$same"
done
