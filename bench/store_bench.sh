#!/bin/sh
# The store of model results on the demo fit, against a model program that
# waits before it computes (a wrapper around the stand-in, as a slow real
# model would): a first run that fills a fresh store, a refit with that
# store, and a run killed with SIGKILL when half of its model runs are made
# followed by the rerun that resumes it, with --jobs N. Reports wall times,
# model runs made, and whether each output equals that of a run without a
# store. A benchmark, not a test: run it on a quiet machine.
#
#   bench/store_bench.sh [build directory] [seconds per model run] [N]
#   (defaults: build 0.2 1)
#
# Targets: the refit takes at most 5 % of the first run's wall time; the
# resume makes the runs that the killed run had not made, plus at most N.
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
delay=${2:-0.2}
jobs=${3:-1}
demo=$here/../examples/demo
work=$(mktemp -d "${TMPDIR:-/tmp}/voxa_store_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir "$work/bin"
cat > "$work/bin/kelvor" <<WRAPPER
#!/bin/sh
echo started >> "\$VOXA_BENCH_RUNS"
sleep $delay
exec "$build/standins/kelvor"
WRAPPER
chmod +x "$work/bin/kelvor"

now() { date +%s.%N; }
runs() { if [ -f "$work/runs" ]; then wc -l < "$work/runs"; else echo 0; fi; }
fresh() {
  rm -rf "$work/fit" "$work/runs"
  mkdir "$work/fit"
  cp "$demo/input_voxa" "$demo"/*.tmpl "$demo"/*.dat "$work/fit"
}
# voxa in the fit folder with the given options, in the background; its pid
# in $pid
start() {
  (cd "$work/fit" && VOXA_BENCH_RUNS="$work/runs" PATH="$work/bin:$build/standins:$PATH" \
     exec "$build/bin/voxa" --jobs "$jobs" "$@" > "$work/out" 2> "$work/err") &
  pid=$!
}
same_as_plain() {
  if cmp -s "$work/out" "$work/plain.out" && cmp -s "$work/err" "$work/plain.err" \
     && diff -r "$work/fit" "$work/plain" > /dev/null; then
    echo identical
  else
    echo DIFFERS
  fi
}
report() { # name wall runs output
  printf '%-22s %9.2f %7.3f %6s  %s\n' "$1" "$2" "$(echo "$2 / $first" | bc -l)" "$3" "$4"
}

echo "demo fit, model run delay ${delay} s, --jobs $jobs, load: $(uptime | sed 's/.*load/load/')"
printf '%-22s %9s %7s %6s  %s\n' run wall_s ratio runs output

# without a store, for the output to compare with
fresh
t0=$(now); start; wait $pid; t1=$(now)
plain_runs=$(runs)
cp "$work/out" "$work/plain.out"; cp "$work/err" "$work/plain.err"; cp -r "$work/fit" "$work/plain"
first=$(echo "$t1 - $t0" | bc -l)
report "without store" "$first" "$plain_runs" reference

fresh
t0=$(now); start --store "$work/store"; wait $pid; t1=$(now)
all=$(runs)
first=$(echo "$t1 - $t0" | bc -l)
report "first run, store" "$first" "$all" "$(same_as_plain)"

rm -f "$work/runs"
t0=$(now); start --store "$work/store"; wait $pid; t1=$(now)
report "refit, same store" "$(echo "$t1 - $t0" | bc -l)" "$(runs)" "$(same_as_plain)"

fresh
t0=$(now); start --store "$work/store2"
while kill -0 $pid 2> /dev/null && [ "$(runs)" -lt $((all / 2)) ]; do sleep 0.02; done
kill -9 $pid 2> /dev/null || true
wait $pid 2> /dev/null || true
t1=$(now)
sleep 0.5  # the model programs it left are ended by then
before=$(runs)
report "killed at half" "$(echo "$t1 - $t0" | bc -l)" "$before" "-"
rm -f "$work/runs"
t0=$(now); start --store "$work/store2"; wait $pid; t1=$(now)
after=$(runs)
report "resumed" "$(echo "$t1 - $t0" | bc -l)" "$after" "$(same_as_plain)"
echo "runs of a whole run with a store: $all; killed run: $before; resume: $after" \
  "(target: at most $((all - before + jobs)))"
echo "load at the end: $(uptime | sed 's/.*load/load/')"
