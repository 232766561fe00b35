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
# The model wrapper counts what happened: "started" the model programs
# started, "finished" the runs that got past the delay (runs ended early do
# not), "distinct" the different inputs among them. The fit needs the same
# results whatever N (the output is compared): the distinct inputs of the
# run with N = 1 (the first N given must be 1 for these two columns), so
# "wasted" is the runs started beyond those (runs ahead of need that were
# not needed, ended or left to finish) and "reused" the results taken again
# for an input seen before instead of running the model. With N = 1 every
# run is made in place: reused is then the repeated inputs, run again.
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
echo started >> "\$VOXA_BENCH_RUNS.started"
sleep $delay
cksum < INPUT >> "\$VOXA_BENCH_RUNS"
exec "$build/standins/kelvor"
WRAPPER
chmod +x "$work/bin/kelvor"

now() { date +%s.%N; }
echo "demo fit, model run delay ${delay} s, load: $(uptime | sed 's/.*load/load/')"
printf '%4s %9s %7s %8s %9s %9s %7s %7s  %s\n' N wall_s ratio started finished distinct reused wasted output
first_wall=
first_dir=
for n in $jobs; do
  d="$work/fit$n"
  mkdir "$d"
  cp "$demo/input_voxa" "$demo"/*.tmpl "$demo"/*.dat "$d"
  t0=$(now)
  (cd "$d" && VOXA_BENCH_RUNS="$work/runs$n" \
     PATH="$work/bin:$build/standins:$PATH" "$build/bin/voxa" --jobs "$n" > "$work/out$n" 2> "$work/err$n")
  t1=$(now)
  wall=$(echo "$t1 - $t0" | bc -l)
  [ -z "$first_wall" ] && first_wall=$wall
  finished=$(wc -l < "$work/runs$n")
  distinct=$(sort -u "$work/runs$n" | wc -l)
  started=$(wc -l < "$work/runs$n.started")
  if [ "$n" = 1 ]; then
    needed=$finished
    used=$distinct
  fi
  if [ -n "${used:-}" ]; then
    reused=$((needed - used))
    wasted=$((started - used))
    [ "$n" = 1 ] && wasted=0
  else
    reused=-
    wasted=-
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
  printf '%4s %9.2f %7.3f %8s %9s %9s %7s %7s  %s\n' "$n" "$wall" "$(echo "$wall / $first_wall" | bc -l)" \
    "$started" "$finished" "$distinct" "$reused" "$wasted" "$same"
done
