#!/bin/sh
# Runs the bundled example fit in a fresh temporary directory with the
# stand-in model program, plotter and viewer on PATH.
set -e
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$build" && pwd)
if [ -x "$here/demo/run.sh" ]; then
  exec "$here/demo/run.sh" "$build"
fi
exec "$here/constant/run.sh" "$build"
