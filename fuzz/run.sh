#!/bin/sh
# Runs libFuzzer targets one after another, each for SECS seconds, starting
# from the committed corpus (left untouched: new inputs go to a scratch
# folder). Stops at the first target that finds a fault; the reproducer is
# left in BUILD/fuzz/artifacts/. A unit may take up to a minute of wall time:
# at nice 19 on a busy machine the fuzzer can wait long for a core. With
# FUZZ_KEEP=DIR, the new inputs of each target are kept in DIR/<target> (to
# be merged into the corpus).
#   fuzz/run.sh BUILD SECS TARGET...
set -e
build=$1
secs=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
artifacts="$build/fuzz/artifacts"
mkdir -p "$artifacts"
for t in "$@"; do
  if [ -n "$FUZZ_KEEP" ]; then
    scratch="$FUZZ_KEEP/$t"
    mkdir -p "$scratch"
  else
    scratch=$(mktemp -d)
  fi
  echo "fuzz_$t: $secs s"
  # the targets' working folders go into a folder of this run (on the memory
  # file system where there is one), removed afterwards however the run ends
  if [ -d /dev/shm ] && [ -w /dev/shm ]; then base=/dev/shm; else base=${TMPDIR:-/tmp}; fi
  work=$(mktemp -d -p "$base")
  if ! TMPDIR="$work" nice -n 19 "$build/fuzz/fuzz_$t" -max_total_time="$secs" -timeout=60 -rss_limit_mb=2048 \
      -max_len=8192 -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$artifacts/$t-" \
      "$scratch" "$here/corpus/$t" > "$artifacts/$t.log" 2>&1; then
    tail -n 60 "$artifacts/$t.log"
    rm -rf "$work"
    [ -n "$FUZZ_KEEP" ] || rm -rf "$scratch"
    echo "fuzz_$t found a fault; reproducer in $artifacts/"
    exit 1
  fi
  grep -E "^stat::number_of_executed_units|^stat::new_units_added" "$artifacts/$t.log" | sed 's/^/  /'
  rm -rf "$work"
  [ -n "$FUZZ_KEEP" ] || rm -rf "$scratch"
done
