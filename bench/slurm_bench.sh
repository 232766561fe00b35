#!/bin/sh
# Model runs through Slurm: the demo fit with a model program that takes
# 0.2 s per run, in place and through a one-node Slurm on this machine
# (scripts/local-slurm.sh, a cluster of its own for the benchmark) with the
# shipped wrapper examples/cluster/kelvor, for each --jobs N given. Reports
# wall times, model runs started, and what srun adds per run (the wall time
# through Slurm less the wall time in place, per run started, at the same
# N; runs: those that got past the delay). Then times how long srun takes, after a SIGTERM, to cancel a running
# step and give its CPU back: the grace that a model run through a bare
# `exec srun` needs before SIGKILL. A benchmark, not a test; needs root
# (slurmd runs as root) and takes some minutes.
#
#   bench/slurm_bench.sh [build directory] [seconds per model run] [N ...]
#   (defaults: build 0.2 1 4)
set -e
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/.." && pwd)
build=$(cd "${1:-$source_dir/build}" && pwd)
delay=${2:-0.2}
[ $# -ge 2 ] && shift 2 || shift $#
jobs=${*:-1 4}
demo=$source_dir/examples/demo
work=$(mktemp -d "${TMPDIR:-/tmp}/voxa_slurm_bench.XXXXXX")

LOCAL_SLURM_DIR=$work/slurm
LOCAL_SLURM_PORT=${LOCAL_SLURM_PORT:-18817}
SLURM_CONF=$work/slurm/slurm.conf
export LOCAL_SLURM_DIR LOCAL_SLURM_PORT SLURM_CONF
trap '"$source_dir/scripts/local-slurm.sh" stop; rm -rf "$work"' EXIT
"$source_dir/scripts/local-slurm.sh" start

# the slow model program, as kelvor in place and as VOXA_MODEL through srun
mkdir "$work/bin"
cat > "$work/model" << MODEL
#!/bin/sh
sleep $delay
cksum < INPUT >> "\$VOXA_BENCH_RUNS"
exec "$build/standins/kelvor"
MODEL
chmod +x "$work/model"
ln -s "$work/model" "$work/bin/kelvor"

now() { date +%s.%N; }

# run_fit NAME N PATH-FRONT: the demo fit in $work/NAME, wall time in $wall
run_fit() {
  d="$work/$1"
  mkdir "$d"
  cp "$demo/input_voxa" "$demo"/*.tmpl "$demo"/*.dat "$d"
  t0=$(now)
  (cd "$d" && VOXA_BENCH_RUNS="$work/runs_$1" VOXA_MODEL="$work/model" \
    PATH="$3:$build/bin:$build/standins:$PATH" "$build/bin/voxa" --jobs "$2" > "$work/out_$1" 2> "$work/err_$1")
  t1=$(now)
  wall=$(echo "$t1 - $t0" | bc -l)
  started=$(wc -l < "$work/runs_$1")
}

echo "demo fit, model run ${delay} s, load: $(uptime | sed 's/.*load/load/')"
printf '%4s %10s %10s %9s %9s %14s  %s\n' N local_s slurm_s runs ratio srun_s_per_run output
for n in $jobs; do
  run_fit "local$n" "$n" "$work/bin"
  local_wall=$wall
  run_fit "slurm$n" "$n" "$source_dir/examples/cluster"
  left=$(squeue -h | wc -l)
  if cmp -s "$work/out_local$n" "$work/out_slurm$n" && cmp -s "$work/err_local$n" "$work/err_slurm$n" &&
    diff -r "$work/local$n" "$work/slurm$n" > /dev/null; then
    same=identical
  else
    same=DIFFERS
  fi
  [ "$left" -eq 0 ] || same="$same, $left jobs left"
  printf '%4s %10.2f %10.2f %9s %9.3f %14.3f  %s\n' "$n" "$local_wall" "$wall" "$started" \
    "$(echo "$wall / $local_wall" | bc -l)" "$(echo "($wall - $local_wall) / $started" | bc -l)" "$same"
done

# srun and SIGTERM: a step that runs (sleep), then SIGTERM to srun; the
# time until srun has exited and until its job has left the queue
echo "srun after SIGTERM, load: $(uptime | sed 's/.*load/load/')"
printf '%6s %14s %14s\n' trial srun_exit_s job_gone_s
for k in 1 2 3 4 5 6 7 8 9 10; do
  srun --ntasks=1 --cpus-per-task=1 --quiet --job-name="cancel$k" sleep 60 2> /dev/null &
  pid=$!
  while [ -z "$(squeue -h -t R -n "cancel$k")" ]; do sleep 0.05; done
  sleep 0.3
  t0=$(now)
  kill -TERM "$pid"
  wait "$pid" || true
  t1=$(now)
  while [ -n "$(squeue -h -n "cancel$k")" ]; do sleep 0.01; done
  t2=$(now)
  printf '%6s %14.3f %14.3f\n' "$k" "$(echo "$t1 - $t0" | bc -l)" "$(echo "$t2 - $t0" | bc -l)"
done
