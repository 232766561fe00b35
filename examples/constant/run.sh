#!/bin/sh
# Runs the all-constant example in a fresh temporary directory, with the
# stand-in programs of the build on PATH, and tells where its output is.
# Usage: run.sh [build directory]   (default: build)
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/voxa_constant.XXXXXX")
cp "$here/input_voxa" "$here/fe_l3.tmpl" "$here/fe_xas.dat" "$here/fe_xmcd.dat" "$work"
cd "$work"
PATH="$build/standins:$PATH" "$build/bin/voxa"
echo "Output of the example: $work"
