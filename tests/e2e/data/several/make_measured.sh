#!/bin/sh
# Regenerates s1.dat, s2.dat and s3.dat with the kelvor stand-in (a model
# near that of the templates, with a small ripple).
# Usage: make_measured.sh [build directory]
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../../../build}" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/voxa_measured.XXXXXX")
trap 'rm -rf "$work"' EXIT
cat > "$work/INPUT" <<'END'
peak  707.55  1.02  0.85  0.28
peak  709.05  0.42  0.85 -0.28
edge  707.55  0.26  1.40 -0.06
background 0.03 0.0012
spect_emin  700.000
spect_emax  715.000
spect_numpts     61
END
(cd "$work" && "$build/standins/kelvor" > /dev/null)
awk '{ printf "%8.2f %12.6f\n", $1, $5 * (1 + 0.01 * sin(7.3 * NR)) }' "$work/spect_out" > "$here/s1.dat"
awk '{ printf "%8.2f %12.6f\n", $1, $2 - $3 + 0.003 * sin(5.1 * NR) }' "$work/spect_out" > "$here/s2.dat"
awk '{ printf "%8.2f %12.6f\n", $1, $2 / 2.9 - $3 / 2.2 }' "$work/spect_out" > "$here/s3.dat"
