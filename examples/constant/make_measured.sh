#!/bin/sh
# Regenerates the measured spectra fe_xas.dat and fe_xmcd.dat with the kelvor
# stand-in: the model of fe_l3.tmpl at values a little off the constants of
# input_voxa, with a small ripple standing in for noise.
# Usage: make_measured.sh [build directory]   (default: build)
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/voxa_measured.XXXXXX")
trap 'rm -rf "$work"' EXIT
cat > "$work/INPUT" <<'END'
peak  707.60  1.05  0.85  0.28
peak  709.10  0.40  1.30 -0.22
edge  707.60  0.27  1.40
background 0.03 0.0012
spect_emin  700.000
spect_emax  720.000
spect_numpts     81
END
(cd "$work" && "$build/standins/kelvor" > /dev/null)
# XAS: the sum of both polarisations; XMCD: their difference.
awk '{ printf "%8.2f %12.6f\n", $1, $5 * (1 + 0.01 * sin(7.3 * NR)) }' \
  "$work/spect_out" > "$here/fe_xas.dat"
awk '{ printf "%8.2f %12.6f\n", $1, $4 + 0.004 * sin(5.1 * NR) }' \
  "$work/spect_out" > "$here/fe_xmcd.dat"
